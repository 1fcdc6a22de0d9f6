#pragma once

#include "game/ui/CBaseScene.h"
#include "game/ui/CLayoutLayer.h"

class CTitleLayer;

// The title: start continues a saved game in the temple or begins a new one with the name entry; restart
// (offered once the game has been cleared) asks twice, then resets the world for a new play-through.
class CTitleScene : public CBaseScene
{
public:
    // Presses of the hidden button within one visit that reveal the secret.
    static constexpr int kSecretPresses = 7;

    static CTitleScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    void onStartButtonPushed();
    void onRestartButtonPushed();
    void onSecretButtonPushed();

    CTitleLayer* getLayout() const { return mpLayout; }

private:
    // The new game's first scene.
    void startNewGame();

    CTitleLayer* mpLayout = nullptr;
    int mSecretPresses = 0;
};

// The title screen's layout: backdrop (tag 1), floating logo (tag 2, its image tag 1), falling feathers,
// start and restart buttons and a hidden button over the logo.
class CTitleLayer : public CLayoutLayer<CTitleLayer>
{
public:
    CTitleScene* getScene() const override { return mpScene; }
    void setScene(CTitleScene* scene) { mpScene = scene; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    void onStartButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onRestartButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onSecretButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    // One feather drifting down from above the top edge.
    void popWing(float dt);
    // The logo's silhouette flashes once.
    void showUrawazaEffect();

    engine::Node* getStartButton() const { return mpStartButton; }
    engine::Node* getRestartButton() const { return mpRestartButton; }

private:
    CTitleScene* mpScene = nullptr;
    engine::Node* mpStartButton = nullptr;
    engine::Node* mpRestartButton = nullptr;
};
