#pragma once

#include "engine/controls/Control.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CModalWindow.h"
#include "game/ui/CWindowBase.h"

#include <string>

namespace engine
{
class Label;
}
class CStatsWindow;
class CStatusMenu;

// The status menu's layout ("CStatusMenuLayer"): the player's card, filled once when the menu opens.
class CStatusMenuLayer : public CLayoutLayer<CStatusMenuLayer>
{
public:
    virtual CStatusMenu* getStatusMenu() const { return mpStatusMenu; }
    virtual void setStatusMenu(CStatusMenu* menu) { mpStatusMenu = menu; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void onChangeNameButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onStatsButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    // The name of the last title earned in a row from the start of the first line of titles; empty when
    // the first is not earned.
    static std::string currentTitle();

    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getLevelLabel() const { return mpLevelLabel; }
    engine::Label* getStaminaLabel() const { return mpStaminaLabel; }
    engine::Label* getRankLabel() const { return mpRankLabel; }
    engine::Label* getPopulationLabel() const { return mpPopulationLabel; }
    engine::Label* getRecoverLabel() const { return mpRecoverLabel; }
    engine::Label* getAchievementLabel() const { return mpAchievementLabel; }

private:
    CStatusMenu* mpStatusMenu = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpLevelLabel = nullptr;
    engine::Label* mpStaminaLabel = nullptr;
    engine::Label* mpRankLabel = nullptr;
    engine::Label* mpPopulationLabel = nullptr;
    engine::Label* mpRecoverLabel = nullptr;
    engine::Label* mpAchievementLabel = nullptr;
};

// The player's card: level, stamina, rank, population, regeneration and title. Its statistics button opens
// the statistics window; the name cannot be changed here.
class CStatusMenu : public CCockpitItem
{
public:
    static constexpr unsigned kButtonStats = 1;

    static CStatusMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }

    void onButtonPushed(unsigned kind);

    CStatusMenuLayer* getLayer() const { return mpLayer; }

private:
    CStatusMenuLayer* mpLayer = nullptr;
};

// The statistics window's layout ("CStatsWindow"): a frame whose whole content is in the file, and its close
// button.
class CStatsWindowLayer : public CModalWindowLayer<CStatsWindowLayer, CStatsWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
};

// A modal window over the HUD; a tap outside its frame or on its close button closes it.
class CStatsWindow : public CModalWindow<CStatsWindowLayer>
{
public:
    static CStatsWindow* create();
    bool init() override { return initWithLayout("CStatsWindow"); }
};
