#pragma once

#include "game/common/CTimer.h"
#include "game/data/CMapData.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/map/CMapSceneGimmicks.h"
#include "game/map/CMapSceneGreening.h"
#include "game/map/CMapSceneRankUp.h"
#include "game/map/CMapSceneReviving.h"
#include "game/map/CMapSceneStamina.h"
#include "game/map/CMapSceneTouches.h"
#include "game/map/CMapSceneTowns.h"
#include "game/map/CMapSceneTutorial.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CBaseScene.h"

#include <array>
#include <functional>
#include <vector>

class CChargeTimer;
class CFieldMap;
class CListenButton;
class CMapButtonBase;
class CMapScaleButton;
class CMissionButton;
class CProgressBar;
class CShareBonusPop;
class CStaminaHealButton;

// The main play scene: owns the field, the charge timer and bar, the map buttons and the share-bonus pop;
// takes every touch the field reports, decides what it means, spends stamina, feathers and goddess energy,
// writes the result to the save data and tells the field and the HUD what to redraw. A scene object is
// entered once.
// Its jobs are classes of their own, each in the file named after it (CMapScene.cpp lists them); the scene
// builds them, hands them its nodes and hands on the reports of the field, the charge timer, the buttons and
// the pops.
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
    void collectMapButtonBoxes(std::vector<engine::Rect>& boxes) const override;

    // Pops.
    void onStaminaCostPopPushed(CostPopKind kind) override;
    void onIconPopPushed(IconPopKind kind, const CMapData& cell) override;
    void onOrderPopPushed(unsigned orderId, CCharacter* character) override;
    void updateMapCharacters() override;

    // The jobs' entries, for the windows the scene opens (the shrine window's festival) and for tests.
    void onChargeFreed(const std::vector<CMapData>& cells, bool goddess);
    // Greens the cell through the save data (with what greens with it on the neighbouring maps) for
    // `stamina` points, and redraws what turned green on this map; false when nothing did.
    bool greenCell(const CMapData& cell, unsigned stamina = 0);
    void onActiveGimmickActivated(const CMapData& cell, bool free);
    void onQuestSelected(unsigned villageId);
    void showShrineWindow(const CMapData& cell);
    void startFestival(const std::vector<unsigned>& itemIds);
    void onStaminaShortage(unsigned needed);
    void healStamina();
    void checkTutorial();

    // What the jobs reach of the scene itself.
    void hideMapButtons();
    // Hides the map buttons; they come back a second later.
    void armButtonTimer();
    void runAfter(float seconds, std::function<void()> callback);
    void checkSpecialReward();
    void receiveBackgroundPopulation();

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
    const CMapData& getLastSelectedData() const { return mTouches.getLastSelectedData(); }
    bool isRankCheckRequested() const { return mRankUp.isRankCheckRequested(); }

    static constexpr float kGreenStepDelay = CMapSceneGreening::kGreenStepDelay;
    static constexpr float kSpringStepDelay = CMapSceneGreening::kSpringStepDelay;
    static constexpr float kChargeBarOffset = CMapSceneTouches::kChargeBarOffset;

private:
    void updateShrineSprite();
    // The map buttons the rules bring out beside the field now (null for one they keep away).
    std::array<CMapButtonBase*, 3> dueMapButtons() const;
    bool updateMission();

    // The nodes, built on the first entry; the jobs hold references to these pointers.
    CFieldMap* mpFieldMap = nullptr;
    CChargeTimer* mpChargeTimer = nullptr;
    CProgressBar* mpChargeBar = nullptr;
    CStaminaHealButton* mpStaminaHealButton = nullptr;
    CListenButton* mpListenButton = nullptr;
    CMissionButton* mpMissionButton = nullptr;
    CMapScaleButton* mpMapScaleButton = nullptr;
    CShareBonusPop* mpShareBonusPop = nullptr;
    CTimer mTimeTimer;
    CTimer mButtonTimer;
    // Entered once at least (the screen view is sent then).
    bool mShown = false;

    // The jobs, each holding the ones it moves on (built together: none reaches another while being built).
    CMapSceneTouches mTouches;
    CMapSceneGreening mGreening;
    CMapSceneGimmicks mGimmicks;
    CMapSceneReviving mReviving;
    CMapSceneTowns mTowns;
    CMapSceneStamina mStamina;
    CMapSceneRankUp mRankUp;
    CMapSceneTutorial mTutorial;
};
