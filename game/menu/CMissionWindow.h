#pragma once

#include "game/ui/CLayoutLayer.h"
#include "game/ui/CModalWindow.h"
#include "game/ui/CWindowBase.h"

class CMapScene;
class CMissionWindow;

// The trial window's layout ("CMissionWindow"): the goddess, the level choice and its conditions, or the
// running trial's time left and progress, and the start / give-up button.
class CMissionWindowLayer : public CModalWindowLayer<CMissionWindowLayer, CMissionWindow>
{
public:
    static constexpr float kDetailYRunning = 280.0f;
    static constexpr float kDetailYChoosing = 175.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void setup();
    // Selects a level: its button disabled, its conditions and difficulty marks shown.
    void changeLevel(unsigned level);
    // The running trial's time left and population gain against the target.
    void updateParameters();

    void onActionButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onLevelButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    unsigned getSelectedLevel() const { return mSelectedLevel; }
    engine::Node* getLevelNode() const { return mpLevelNode; }
    engine::Node* getDetailNode() const { return mpDetailNode; }
    engine::Node* getProgressNode() const { return mpProgressNode; }
    engine::extension::ControlButton* getActionButton() const { return mpActionButton; }

private:
    engine::Node* mpCharacterNode = nullptr;
    engine::Node* mpLevelNode = nullptr;
    engine::Node* mpDetailNode = nullptr;
    engine::Node* mpProgressNode = nullptr;
    engine::extension::ControlButton* mpActionButton = nullptr;
    unsigned mSelectedLevel = 0;
};

// The goddess's trial: choose a level and start it, or follow the running trial and give it up. An open
// window closes itself once the running trial is no longer below its target.
class CMissionWindow : public CModalWindow<CMissionWindowLayer>
{
public:
    static CMissionWindow* create();
    bool init() override;

    // Draws the levels' conditions when none are prepared, then fills the layout.
    virtual CMapScene* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(CMapScene* scene) { mpMapScene = scene; }

    void setup();
    void show();
    void update(float delta) override;
    // The scale-out and no more per-frame update.
    void dismiss() override;

    void onMissionStartButtonPushed(unsigned level);
    // Asks before giving the running trial up.
    void onMissionPassButtonPushed();

private:
    // The opener's scene, kept for the window's users; the window itself never reads it.
    CMapScene* mpMapScene = nullptr;
};
