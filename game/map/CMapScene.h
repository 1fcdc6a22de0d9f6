#pragma once

#include "game/common/CTimer.h"
#include "game/data/CMapData.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/map/CMapTutorial.h"
#include "game/map/CStaminaHealWindow.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CBaseScene.h"

#include <functional>
#include <vector>

class CChargeTimer;
class CItemData;
class CFieldMap;
class CListenButton;
class CMapScaleButton;
class CMissionButton;
class COrderWindow;
class CProgressBar;
class CQuestData;
class CQuestWindow;
class CShareBonusPop;
class CStaminaHealButton;

// The main play scene: owns the field, the charge timer and bar, the map buttons and the share-bonus pop;
// takes every touch the field reports, decides what it means, spends stamina, feathers and goddess energy,
// writes the result to the save data and tells the field and the HUD what to redraw. A scene object is
// entered once.
class CMapScene : public CBaseScene, public CMapSceneCallbacks, public CShareMessageDelegate
{
public:
    static CMapScene* create();

    CMapScene();
    ~CMapScene() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void update(float dt) override;
    bool init() override;

    void onAppDidEnterBackground() override;
    void onAppWillEnterForeground() override;
    void onCockpitButtonPushed(unsigned /*kind*/) override {}
    void onCockpitMenuOpened() override;
    void onCockpitMenuClosed(unsigned kind) override;
    void onSnapshot() override;
    void onShareMessageSucceeded() override;

    // Field.
    void onFieldTouchDown() override {}
    void onFieldTouchBegan(const CMapData& cell, const engine::Vec2& location) override;
    void onFieldDragged() override;
    void onFieldTouchCancelled() override;
    void onFieldTapped() override;
    void onFieldTouchEnded() override;
    void onOrderSelected(unsigned orderId, CCharacter* character) override;

    // Charge timer.
    void onChargeChanged(unsigned charges, bool goddess) override;
    void setChargeRatio(float ratio) override;

    // Map buttons.
    void onMissionButtonPushed() override;
    void onStaminaHealButtonPushed() override;
    void onListenButtonPushed() override;
    void onZoomInButtonPushed() override;
    void onZoomOutButtonPushed() override;

    // Pops.
    void onStaminaCostPopPushed(CostPopKind kind) override;
    void onIconPopPushed(IconPopKind kind, const CMapData& cell) override;
    void onOrderPopPushed(unsigned orderId, CCharacter* character) override;
    void updateMapCharacters() override;

    // Tap rules.
    void clearSelection();
    void onLandTouched(const CMapData& cell);
    void onObjectTouched(const CMapData& cell);
    void onGimmickTouched(const CMapData& cell);
    void onVillageTouched(const CMapData& cell);
    void onPowerSpotTouched(const CMapData& cell);
    void onShrineTouched(const CMapData& cell);

    // Greening.
    // A tap the rules turn down still answers on its cell.
    void refuseTap(const CMapData& cell);
    void onDesertTouched(const CMapData& cell);
    void onChargeFreed(const std::vector<CMapData>& cells, bool goddess);
    // Greens the cell through the save data (with what greens with it on the neighbouring maps) for
    // `stamina` points, and redraws what turned green on this map; false when nothing did.
    bool greenCell(const CMapData& cell, unsigned stamina = 0);
    void activateSpringOrBridge(const CMapData& cell);
    void activateSpring(const CMapData& cell);
    void activateBridge(const CMapData& cell);

    // Gimmicks, reviving, towns.
    void onActiveGimmickActivated(const CMapData& cell, bool free);
    void onObjectRecoverSelected(const CMapData& cell);
    void onQuestSelected(unsigned villageId);
    void receiveVillageFeather(const CMapData& cell);
    void showListenWindow();
    void listenOrders();
    void showShrineWindow(const CMapData& cell);
    void startFestival(const std::vector<unsigned>& itemIds);
    void tellFestivalRumour(unsigned comboId);

    // Stamina.
    void onStaminaShortage(unsigned needed);
    void showHealWindow(CStaminaHealWindow::Kind kind);
    void healStamina();

    void hideMapButtons();
    void checkRankUp();
    void checkTutorial();
    void checkSpecialReward();
    void receiveBackgroundPopulation();
    void showFireworks(const engine::Vec2& position);

    // The field, timer, bar and buttons, built now rather than on the first entry (once either way).
    void setupMapNodes();

    CFieldMap* getFieldMap() const { return mpFieldMap; }
    CChargeTimer* getChargeTimer() const { return mpChargeTimer; }
    CProgressBar* getChargeBar() const { return mpChargeBar; }
    CStaminaHealButton* getStaminaHealButton() const { return mpStaminaHealButton; }
    CListenButton* getListenButton() const { return mpListenButton; }
    CMissionButton* getMissionButton() const { return mpMissionButton; }
    CMapScaleButton* getMapScaleButton() const { return mpMapScaleButton; }
    CShareBonusPop* getShareBonusPop() const { return mpShareBonusPop; }
    const CMapData& getSelectedData() const { return mSelectedData; }
    const CMapData& getLastSelectedData() const { return mLastSelectedData; }
    bool isRankCheckRequested() const { return mRankCheckRequested; }
    bool isAreaCompleting() const { return mAreaCompleting; }

    // Seconds between the cells of one release, and between the cells a spring or bridge reaches.
    static constexpr float kGreenStepDelay = 0.02f;
    static constexpr float kSpringStepDelay = 0.2f;
    static constexpr float kChargeBarOffset = 128.0f;

private:
    void updateShrineSprite();
    void greenStep(const CMapData& cell, bool goddess);
    void springStep(const CMapData& cell, bool bridge);
    void redrawAround(const CMapData& cell);
    void armButtonTimer();
    void requestRankCheck(bool levelUp, bool thenTutorial);
    void showAbilityMessage(const std::string& text, bool withUpgrade);
    void openUpgradeMenu();
    void openShop();
    void waterRun(const std::vector<CMapData>& cells, bool bridge);
    void celebrateAreaCompletion();
    void runAfter(float seconds, std::function<void()> callback);
    CMapTutorialState readTutorialState() const;
    void runTutorialRow(const CMapTutorial::Row& row, unsigned talk);
    std::function<void()> tutorialClosing(CMapTutorial::Closing closing);
    bool isSameObject(const CMapData& cell) const;
    bool isSameGimmick(const CMapData& cell) const;
    bool updateMission();
    void giveOrder(COrderWindow* window, unsigned orderId, CCharacter* villager);
    void chooseQuestItem(CQuestWindow* request, const CQuestData& quest);
    void answerQuest(const CQuestData& quest, const CItemData& item);
    void onQuestAnswerClosed(unsigned villageId, bool right);

    CFieldMap* mpFieldMap = nullptr;
    CChargeTimer* mpChargeTimer = nullptr;
    CProgressBar* mpChargeBar = nullptr;
    CStaminaHealButton* mpStaminaHealButton = nullptr;
    CListenButton* mpListenButton = nullptr;
    CMissionButton* mpMissionButton = nullptr;
    CMapScaleButton* mpMapScaleButton = nullptr;
    CShareBonusPop* mpShareBonusPop = nullptr;
    CMapData mSelectedData;
    CMapData mLastSelectedData;
    CTimer mTimeTimer;
    CTimer mButtonTimer;
    bool mSpringActivated = false;
    // Entered once at least (the screen view is sent then).
    bool mShown = false;
    bool mRankCheckRequested = false;
    bool mAreaCompleting = false;
};
