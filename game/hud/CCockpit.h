#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/ISceneHud.h"

class CCockpitItem;
class CCockpitLayer;
class CTutorialArrow;

// The HUD of the temple and map scenes: counters, the two bottom buttons whose meaning follows the scene and
// the open menu, the snapshot and guide buttons, two badges and the node every window opens in. It opens and
// closes the menus (at most one at a time; they and the scenes its buttons lead to come through CHudLinks and
// CSceneLinks) and raises counters with flying icons. It never refreshes a counter on its own: whoever
// changes the save data calls the matching update.
class CCockpit : public engine::Node, public ISceneHud
{
public:
    // Bottom button kinds.
    static constexpr unsigned kButtonMainMenu = 1;
    static constexpr unsigned kButtonMap = 2;
    static constexpr unsigned kButtonTemple = 3;
    static constexpr unsigned kButtonWorldMap = 4;
    static constexpr unsigned kButtonClose = 5;
    // Modes the scenes set.
    static constexpr unsigned kModeTemple = 1;
    static constexpr unsigned kModeMap = 2;
    // The open menu's local z order: below the layout, so bars, buttons and windows stay above it.
    static constexpr int kItemZOrder = -1;

    CCockpit();
    ~CCockpit() override;

    static CCockpit* create();
    bool init() override;

    // The scene that made this HUD (set right after creation).
    CBaseScene* getScene() const override { return mpScene; }
    void setScene(CBaseScene* scene) override { mpScene = scene; }
    engine::Node* asNode() override { return this; }
    CCockpit* asCockpit() override { return this; }

    // Menus
    void showItem(CCockpitItem* item, bool animated);
    void dismissItem(bool animated);
    void onItemBackgroundTouched();
    void onItemShown(CCockpitItem* item);
    void onItemDismissed(CCockpitItem* item);
    CCockpitItem* getItem() const { return mpItem; }

    // Counters, read from the save data
    void updateExp(bool animated) override;
    void updateWing();
    void updateStamina() override;
    void updatePopulation();
    void updateGoddessPoint(bool animated);
    void startGoddessChargeMotion();
    void stopGoddessChargeMotion();
    // Gains flying to their counter from a point in HUD coordinates.
    void popExpIcon(unsigned amount, const engine::Vec2& position);
    void popWingIcon(unsigned count, const engine::Vec2& position);

    // Visibility and the rest
    void showTopNode();
    void hideTopNode();
    void showSnapButton();
    void hideSnapButton();
    void showRummyButton();
    void hideRummyButton();
    void showGoddessNode();
    void hideGoddessNode();
    void setupTopNodePosition();
    void setButtonsEnabled(bool enabled);
    engine::Node* getWindowNode() const override;
    void showTutorialArrow(const engine::Vec2& position);
    void updateButtonImages();
    void updateNewBadge();
    void updateRummyMissionBadge();

    void onButtonPushed(unsigned kind);
    void onSnapButtonPushed();
    // Captures the screen and shares it with the world's regeneration rate; where no share sheet opens, a
    // toast says so.
    void shareSnapshot();
    void onRummyButtonPushed();

    static constexpr const char* kNoShareMessage = "没有分享服务，截图已保存。";
    void setMode(unsigned mode);

    unsigned getLeftKind() const { return mLeftKind; }
    unsigned getRightKind() const { return mRightKind; }
    unsigned getMode() const { return mMode; }
    CCockpitLayer* getLayer() const { return mpLayer; }

    // The image name of a button kind ("button_menu", ...); null for another number.
    static const char* getButtonImageName(unsigned kind);

private:
    void openMenu(unsigned kind);
    void changeScene(unsigned kind);

    CBaseScene* mpScene = nullptr;
    CCockpitLayer* mpLayer = nullptr;
    CCockpitItem* mpItem = nullptr;
    CTutorialArrow* mpTutorialArrow = nullptr;
    unsigned mLeftKind = 0;
    unsigned mRightKind = 0;
    unsigned mMode = 0;
};
