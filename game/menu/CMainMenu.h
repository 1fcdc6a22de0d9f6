/*
 * Splits the main menu into a layer that receives button presses and a menu that decides what they
 * do. The layer keeps a plain pointer back to its menu, and the menu keeps one to its layer;
 * CMainMenu::init connects them. Each handler of the layer reduces its event to one of the menu's
 * kind constants, which is all that crosses between the two classes.
 */
#pragma once

#include "engine/controls/Control.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"

// The layer comes first and needs only a pointer to the menu, so the name is enough here.
class CMainMenu;

// The main menu's layout ("CMainMenuLayer"): ten buttons on one window and the marks that point at something
// new behind them.
class CMainMenuLayer : public CLayoutLayer<CMainMenuLayer>
{
public:
    virtual CMainMenu* getMainMenu() const { return mpMainMenu; }
    virtual void setMainMenu(CMainMenu* menu) { mpMainMenu = menu; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void onUpgradeButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onShopButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onItemButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onVillageButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onAchievementButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onStatusButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onConfigButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onInformationButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onTwitterButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onRankingButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Node* getWindow() const { return mpWindow; }
    engine::Node* getUpgradeNewNode() const { return mpUpgradeNewNode; }
    engine::Node* getVillageNewNode() const { return mpVillageNewNode; }
    engine::Node* getItemNewNode() const { return mpItemNewNode; }
    engine::Node* getItemProgressNode() const { return mpItemProgressNode; }

private:
    void push(unsigned kind);

    // Not retained, and null until CMainMenu::init sets it; push does nothing while it is null.
    CMainMenu* mpMainMenu = nullptr;
    // This and the marks below are filled by member name while the layout loads, so renaming one
    // means renaming it in the layout too.
    engine::Node* mpWindow = nullptr;
    // The four marks may stay null if the layout lacks them; code using them has to check, as
    // onNodeLoaded does.
    engine::Node* mpUpgradeNewNode = nullptr;
    engine::Node* mpVillageNewNode = nullptr;
    engine::Node* mpItemNewNode = nullptr;
    engine::Node* mpItemProgressNode = nullptr;
};

// The hub the HUD's menu button opens: each button replaces it by another HUD menu; the ranking button
// reports the population and opens the leaderboard.
class CMainMenu : public CCockpitItem
{
public:
    // The kinds are case labels of the switch in onButtonPushed, so each value must stay distinct.
    static constexpr unsigned kUpgrade = 0;
    static constexpr unsigned kShop = 1;
    static constexpr unsigned kItem = 2;
    static constexpr unsigned kVillage = 3;
    static constexpr unsigned kAchievement = 4;
    static constexpr unsigned kStatus = 5;
    static constexpr unsigned kConfig = 6;
    static constexpr unsigned kInformation = 7;
    static constexpr unsigned kTwitter = 8;
    static constexpr unsigned kRanking = 9;

    static CMainMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }

    // Public because the layer calls it from push.
    void onButtonPushed(unsigned kind);

    CMainMenuLayer* getLayer() const { return mpLayer; }

private:
    void showRanking();

    // A plain pointer: the layer is kept alive as a child of the content layer.
    CMainMenuLayer* mpLayer = nullptr;
};
