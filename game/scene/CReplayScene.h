#pragma once

#include "game/ui/CBaseScene.h"
#include "game/ui/CLayoutLayer.h"

class CReplayLayer;

// After the congratulation: the guide tells of the new play-through; next returns to the title.
class CReplayScene : public CBaseScene
{
public:
    // The guide's figure.
    static constexpr unsigned kCharacterId = 303;

    static CReplayScene* create();

    bool init() override;

    void onNextButtonPushed();

private:
    CReplayLayer* mpLayout = nullptr;
};

// The replay screen's layout: the guide's figure stands where mpCharacterNode is.
class CReplayLayer : public CLayoutLayer<CReplayLayer>
{
public:
    CReplayScene* getScene() const override { return mpScene; }
    void setScene(CReplayScene* scene) { mpScene = scene; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    void onNextButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

private:
    CReplayScene* mpScene = nullptr;
    engine::Node* mpCharacterNode = nullptr;
};
