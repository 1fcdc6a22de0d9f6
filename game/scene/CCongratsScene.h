#pragma once

#include "game/ui/CBaseScene.h"
#include "game/ui/CLayoutLayer.h"

#include <string>

class CCongratsLayer;

// Shown after the ending: review, share, and next to the replay screen.
class CCongratsScene : public CBaseScene
{
public:
    // The player's figure.
    static constexpr unsigned kCharacterId = 301;

    static CCongratsScene* create();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    void onNextButtonPushed();
    void onReviewButtonPushed();
    void onShareButtonPushed();

    bool isReviewed() const { return mReviewed; }
    // The text shared from this screen (made on first use, then kept).
    static const std::string& getShareMessage();

private:
    CCongratsLayer* mpLayout = nullptr;
    bool mReviewed = false;
};

// The game-clear screen's layout: the player's figure stands where mpCharacterNode is.
class CCongratsLayer : public CLayoutLayer<CCongratsLayer>
{
public:
    CCongratsScene* getScene() const override { return mpScene; }
    void setScene(CCongratsScene* scene) { mpScene = scene; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    void onNextButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onReviewButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onShareButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

private:
    CCongratsScene* mpScene = nullptr;
    engine::Node* mpCharacterNode = nullptr;
};
