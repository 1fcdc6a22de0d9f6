#include "game/map/CMapScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/field/CMapButtons.h"
#include "game/hud/CCockpit.h"
#include "game/map/CListenWindow.h"
#include "game/map/COrderWindow.h"
#include "game/map/CShareBonusPop.h"
#include "game/map/CShrineWindow.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"
#include "game/talk/CTalkWindow.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CProgressBar.h"

#include "game/menu/CItemMenu.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CQuestWindow.h"
#include "game/menu/CShopMenu.h"
#include "game/menu/CUpgradeMenu.h"

#include <memory>
#include <new>
#include <utility>

namespace
{

constexpr int kClickSound = 0;
constexpr int kMapMusic = 4;
constexpr int kMissionSound = 5;
constexpr int kHealSound = 6;
constexpr int kChargeSound = 7;
constexpr int kGreenSound = 9;
constexpr int kFireworksSound = 14;
constexpr int kCompletionSound = 17;
constexpr int kQuestFailSound = 18;

constexpr unsigned kGuideCharacter = 303;
constexpr unsigned kShrineCost = 20;
constexpr unsigned kOrderOpen = 2;
constexpr unsigned kQuestRightTalk = 32;
constexpr float kListenFlashIn = 0.3f;
constexpr float kListenFlashHold = 0.2f;
constexpr float kListenFlashOut = 0.3f;
constexpr unsigned kQuestWrongTalk = 33;

// Upgrade kinds the map reads.
constexpr unsigned kAbilityCharge = 1;
constexpr unsigned kAbilityPowerSpot = 3;
constexpr unsigned kAbilityShrine = 4;
constexpr unsigned kAbilityStrengthened = 22;

// Tutorial flags and talks.
constexpr unsigned kFlagBasicTutorial = 9;
constexpr unsigned kLastTutorialStep = 10;

const char* const kNeedAbility = "要去除这个障碍，需要新的能力。";
const char* const kOutOfReach = "现在似乎\n还够不到……";
const char* const kUpgradeButton = "能力解放";
const char* const kOk = "OK";

CSavedataUtility* save()
{
    return CSavedataUtility::sharedInstance();
}

CSavedataUser* user()
{
    return CSavedataUtility::sharedSavedataUser();
}

const CDatabaseMap* currentMap()
{
    return CDatabase::sharedCurrentDatabaseMap();
}

bool basicTutorialDone()
{
    return user()->isTutorialFlag(kFlagBasicTutorial);
}

unsigned chargeLevel()
{
    return CSavedataUtility::sharedSavedataUpgrade()->getLevel(kAbilityCharge);
}

bool strengthenedSearch(bool goddess)
{
    return goddess || CSavedataUtility::sharedSavedataUpgrade()->getLevel(kAbilityStrengthened) > 0;
}

std::vector<CMapData> desertAround(const CMapData& cell, unsigned radius, bool goddess)
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr)
    {
        return {};
    }
    return map->getDesertLandDataAroundGridPoint(cell.gridPoint, radius, strengthenedSearch(goddess),
                                                 CSavedataUtility::sharedCurrentSavedataMap(),
                                                 CSavedataUtility::sharedSavedataUpgrade());
}

// The ability that breaks each gimmick type 2 to 6 (type 1, the rock, always offers the upgrade menu).
unsigned gimmickAbility(unsigned gimmickType)
{
    switch (gimmickType)
    {
    case 2:
        return 6;
    case 3:
        return 9;
    case 4:
        return 10;
    case 5:
        return 7;
    case 6:
        return 8;
    default:
        return 0;
    }
}

void countClearedGimmick(unsigned gimmickType)
{
    CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    switch (gimmickType)
    {
    case 1:
    case 2:
        log->addRock(1);
        checkAchievementsByKind(12);
        break;
    case 3:
    case 4:
        log->addIce(1);
        checkAchievementsByKind(14);
        break;
    case 5:
    case 6:
        log->addMagma(1);
        checkAchievementsByKind(13);
        break;
    case 7:
        log->addTreasure(1);
        checkAchievementsByKind(16);
        break;
    default:
        break;
    }
}

bool hasWestNeighbour(unsigned m)
{
    return m != 1 && m != 4 && m != 7;
}

bool hasEastNeighbour(unsigned m)
{
    return m != 3 && m != 6 && m != 9;
}

} // namespace

CMapScene* CMapScene::create()
{
    auto* scene = new (std::nothrow) CMapScene();
    if (scene != nullptr && scene->init())
    {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

CMapScene::CMapScene() = default;
CMapScene::~CMapScene() = default;

bool CMapScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    setHasCockpit(true);
    setUpdatesTimeOnEnter(true);
    setShowsAdBanner(true);
    mTimeTimer.setDuration(1.0f);
    sendAnalyticsScreenView("地图界面");

    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::EventKeyboard::KeyCode code, engine::Event*)
    {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK)
        {
            onBackKeyPressed();
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void CMapScene::onEnter()
{
    CBaseScene::onEnter();
    setupMapNodes();

    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->setMode(CCockpit::kModeMap);
        cockpit->showTopNode();
        cockpit->updateExp(false);
        cockpit->updatePopulation();
        cockpit->updateGoddessPoint(false);
        cockpit->setButtonsEnabled(basicTutorialDone());
    }
    receiveBackgroundPopulation();
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->createMapCharacters();
    }
    mRankCheckRequested = true;
    playBGM(kMapMusic);
}

void CMapScene::setupMapNodes()
{
    // Entered once per object: a second entry keeps the nodes of the first.
    if (mpFieldMap != nullptr)
    {
        return;
    }
    mpFieldMap = CFieldMap::create();
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->setMapScene(this);
        mpFieldMap->updateField();
        addChild(mpFieldMap);
    }
    mpChargeTimer = CChargeTimer::create();
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->setMapScene(this);
        addChild(mpChargeTimer);
    }
    mpChargeBar = CProgressBar::create();
    if (mpChargeBar != nullptr)
    {
        mpChargeBar->setWidth(200.0f);
        mpChargeBar->setBackColor(engine::Color3B(0, 0, 0));
        mpChargeBar->setBarColor(engine::Color3B(255, 255, 0));
        mpChargeBar->setVisible(false);
        addChild(mpChargeBar);
    }
    auto place = [this](CMapButtonBase* button)
    {
        if (button != nullptr)
        {
            button->setMapScene(this);
            button->hide();
            addChild(button);
        }
    };
    place(mpStaminaHealButton = CStaminaHealButton::create());
    place(mpListenButton = CListenButton::create());
    place(mpMissionButton = CMissionButton::create());
    place(mpMapScaleButton = CMapScaleButton::create());
    mpShareBonusPop = CShareBonusPop::create();
    if (mpShareBonusPop != nullptr)
    {
        mpShareBonusPop->setMapScene(this);
        mpShareBonusPop->hide();
        addChild(mpShareBonusPop);
    }
}

void CMapScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    scheduleUpdate();
    hideMapButtons();
    // Pre-expired: the first frame brings the buttons.
    mButtonTimer.setDuration(1.0f);
    mButtonTimer.update(1.0f);
    runAction(engine::CallFunc::create(
        [this]
        {
            checkAchievementsByKind(1);
            checkAchievementsByKind(19);
            checkTutorial();
            checkSpecialReward();
        }));
    setShareMessageDelegate(this);
}

void CMapScene::onExit()
{
    CBaseScene::onExit();
    setShareMessageDelegate(nullptr);
}

void CMapScene::checkSpecialReward()
{
    if (!basicTutorialDone() || user()->getUrawaza() != 1)
    {
        return;
    }
    user()->setUrawaza(2);
    user()->addWing(100);
    CMessageWindow::showMessage("特别奖励！\n女神大人\n送来了100枚天使之羽！");
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateWing();
    }
}

void CMapScene::update(float dt)
{
    mTimeTimer.update(dt);
    CCockpit* cockpit = getCockpit();
    if (!mTimeTimer.isFinished())
    {
        const bool ended = save()->updateFestivalTimes(dt);
        save()->updatePopulation(dt);
        if (cockpit != nullptr)
        {
            cockpit->updatePopulation();
        }
        updateMission();
        if (ended)
        {
            updateShrineSprite();
        }
    }
    else
    {
        mTimeTimer.setElapsed(0.0f);
        save()->updateTime();
        if (cockpit != nullptr)
        {
            cockpit->updateStamina();
            cockpit->updateRummyMissionBadge();
        }
    }

    mButtonTimer.update(dt);
    if (mButtonTimer.getDuration() > 0.0f && mButtonTimer.isFinished())
    {
        hideMapButtons();
        const CDatabaseMap* map = currentMap();
        if (basicTutorialDone())
        {
            if (user()->getStamina() < user()->getStaminaMax() && mpStaminaHealButton != nullptr)
            {
                mpStaminaHealButton->show();
            }
            if (save()->isMissionUnlocked() && mpMissionButton != nullptr)
            {
                mpMissionButton->show();
            }
            if (save()->canListenOrders() && mpListenButton != nullptr)
            {
                mpListenButton->show();
            }
            if (mpFieldMap != nullptr && map != nullptr)
            {
                mpFieldMap->showGreenHelperEffects(
                    map->getRecoverableLandMapData(CSavedataUtility::sharedCurrentSavedataMap()));
            }
            if (save()->canShowShareBonus() &&
                CSavedataUtility::sharedSavedataTime()->getTwitterInvisible() == 0 &&
                mpShareBonusPop != nullptr)
            {
                mpShareBonusPop->show();
            }
        }
        else if (user()->isTutorialFlag(7) && mpFieldMap != nullptr && map != nullptr)
        {
            mpFieldMap->showGreenHelperEffects(
                map->getRecoverableLandMapData(CSavedataUtility::sharedCurrentSavedataMap()));
        }
    }
    checkRankUp();
}

bool CMapScene::updateMission()
{
    CSavedataMission* mission = CSavedataUtility::sharedSavedataMission();
    if (!mission->isChallenging())
    {
        return false;
    }
    const std::string label = mission->getLevel() > 1 ? "超难" : "普通";
    if (mission->isAchieved())
    {
        const unsigned n = save()->completeMission();
        if (CCockpit* cockpit = getCockpit())
        {
            cockpit->updateGoddessPoint(true);
        }
        CMessageWindow::showMessage(engine::StringUtils::format("女神能量可以\n使用%u次了！", n));
        CInstantMessageWindow::show("完成女神的考验！", 0.0f, 2.0f);
        playSE(kMissionSound);
        CSavedataUtility::sharedSavedataLog()->addMission(1);
        checkAchievementsByKind(15);
        sendAnalyticsEvent("女神的考验", label, "成功", 0);
        return true;
    }
    if (mission->isTimeUp())
    {
        save()->failMission();
        CInstantMessageWindow::show("女神的考验失败…", 0.0f, 2.0f);
        sendAnalyticsEvent("女神的考验", label, "失败", 0);
        return true;
    }
    return false;
}

void CMapScene::updateShrineSprite()
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr || mpFieldMap == nullptr)
    {
        return;
    }
    const std::vector<CMapData> shrines = map->getObjectMapData(3, 0, true);
    if (!shrines.empty())
    {
        mpFieldMap->updateShrine(shrines.front());
    }
}

void CMapScene::hideMapButtons()
{
    mButtonTimer = CTimer();
    for (CMapButtonBase* button :
         {static_cast<CMapButtonBase*>(mpStaminaHealButton), static_cast<CMapButtonBase*>(mpMissionButton),
          static_cast<CMapButtonBase*>(mpListenButton), static_cast<CMapButtonBase*>(mpMapScaleButton)})
    {
        if (button != nullptr)
        {
            button->hide();
        }
    }
    if (mpShareBonusPop != nullptr)
    {
        mpShareBonusPop->hide();
    }
}

void CMapScene::armButtonTimer()
{
    hideMapButtons();
    mButtonTimer.setDuration(1.0f);
}

void CMapScene::receiveBackgroundPopulation()
{
    const unsigned n = save()->collectBackgroundPopulation();
    if (n > 0)
    {
        user()->addPopulation(n);
        user()->addPopulationDaily(n);
        if (CCockpit* cockpit = getCockpit())
        {
            cockpit->updatePopulation();
        }
    }
    updateShrineSprite();
}

void CMapScene::onAppDidEnterBackground()
{
    CBaseScene::onAppDidEnterBackground();
    save()->startBackgroundPopulation();
}

void CMapScene::onAppWillEnterForeground()
{
    CBaseScene::onAppWillEnterForeground();
    receiveBackgroundPopulation();
    playBGM(kMapMusic);
}

void CMapScene::onCockpitMenuOpened()
{
    CCockpit* cockpit = getCockpit();
    if (cockpit == nullptr || isTallScreen())
    {
        return;
    }
    if (CSavedataUtility::sharedSavedataConfig()->isAd())
    {
        cockpit->hideTopNode();
        cockpit->hideSnapButton();
        cockpit->hideRummyButton();
    }
    else
    {
        cockpit->hideGoddessNode();
    }
}

void CMapScene::onCockpitMenuClosed(unsigned /*kind*/)
{
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->showTopNode();
        cockpit->showSnapButton();
        cockpit->showRummyButton();
        cockpit->showGoddessNode();
    }
}

void CMapScene::onSnapshot()
{
    CBaseScene::onSnapshot();
    if (mpShareBonusPop != nullptr)
    {
        mpShareBonusPop->hide();
    }
}

void CMapScene::onShareMessageSucceeded()
{
    if (!save()->canShowShareBonus())
    {
        return;
    }
    user()->addGoddess(1);
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateGoddessPoint(true);
    }
    CMessageWindow::showMessage(engine::StringUtils::format("女神能量可以\n使用%u次了！", 1u));
    CSavedataUtility::sharedSavedataTime()->setTwitter(CSavedataUtility::kTwitterCooldown);
    save()->save(false);
}

void CMapScene::runAfter(float seconds, std::function<void()> callback)
{
    runAction(engine::Sequence::create(engine::DelayTime::create(seconds),
                                       engine::CallFunc::create(std::move(callback)), nullptr));
}

// ---------------------------------------------------------------------------------------------------------------
// Touches and selection

void CMapScene::onFieldTouchBegan(const CMapData& cell, const engine::Vec2& location)
{
    if (cell.isLand && !save()->isGimmickActive(cell) && save()->canGreen(cell) && mpChargeTimer != nullptr)
    {
        mpChargeTimer->start();
        if (mpChargeBar != nullptr)
        {
            mpChargeBar->setPosition(location + engine::Vec2(0.0f, kChargeBarOffset));
        }
    }
    mSelectedData = cell;
}

void CMapScene::onFieldDragged()
{
    hideMapButtons();
}

void CMapScene::onFieldTouchCancelled()
{
    if (mSelectedData.id == 0)
    {
        return;
    }
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->stop();
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->removeChargeMarkers();
        mpFieldMap->removeGreenHelperEffects();
        mpFieldMap->hidePops();
    }
    clearSelection();
}

void CMapScene::clearSelection()
{
    mSelectedData = CMapData();
    mLastSelectedData = CMapData();
}

void CMapScene::onFieldTapped()
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->hidePops();
    }
    if (mSelectedData.id != 0)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->removeEffects();
        }
        // The handlers may clear the selection (or replace the scene's state): work on a copy.
        const CMapData cell = mSelectedData;
        if (cell.isLand)
        {
            onLandTouched(cell);
        }
        else if (cell.objectType != 0 && save()->canRecoverObject(cell))
        {
            onObjectTouched(cell);
        }
        else if (cell.objectType != 0)
        {
            refuseTap(cell);
        }
        mLastSelectedData = mSelectedData;
        mSelectedData = CMapData();
    }
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->stop();
    }
}

void CMapScene::onFieldTouchEnded()
{
    hideMapButtons();
    mButtonTimer.setDuration(1.0f);
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->stop();
    }
}

void CMapScene::onLandTouched(const CMapData& cell)
{
    if (save()->isGimmickActive(cell))
    {
        onGimmickTouched(cell);
        return;
    }
    const CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map == nullptr || !map->getUnit(cell.id).green)
    {
        onDesertTouched(cell);
        return;
    }
    if (cell.flagType == 3 && mpFieldMap != nullptr)
    {
        mpFieldMap->showBoardPop(cell);
    }
}

void CMapScene::onObjectTouched(const CMapData& cell)
{
    switch (cell.objectType)
    {
    case 1:
        onVillageTouched(cell);
        break;
    case 2:
        onPowerSpotTouched(cell);
        break;
    case 3:
        onShrineTouched(cell);
        break;
    default:
        break;
    }
}

bool CMapScene::isSameObject(const CMapData& cell) const
{
    return mLastSelectedData.id != 0 && mLastSelectedData.objectType == cell.objectType &&
           mLastSelectedData.objectId == cell.objectId;
}

bool CMapScene::isSameGimmick(const CMapData& cell) const
{
    return mLastSelectedData.anchor != nullptr && cell.anchor != nullptr &&
           mLastSelectedData.anchor->id == cell.anchor->id;
}

void CMapScene::openUpgradeMenu()
{
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->showItem(CUpgradeMenu::create(), true);
    }
}

void CMapScene::showAbilityMessage(const std::string& text, bool withUpgrade)
{
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return;
    }
    window->setMessage(text, kOk, nullptr);
    if (withUpgrade)
    {
        window->setAddedButton(kUpgradeButton, [this] { openUpgradeMenu(); });
    }
    window->show(true);
}

void CMapScene::onGimmickTouched(const CMapData& cell)
{
    if (!save()->canRecoverGimmick(cell))
    {
        refuseTap(cell);
        return;
    }
    if (isSameGimmick(cell) || cell.gimmickType == 7)
    {
        onActiveGimmickActivated(cell, false);
        clearSelection();
        return;
    }
    if (save()->canBreakGimmick(cell))
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(4, cell);
        }
        return;
    }
    const bool upgrade =
        cell.gimmickType == 1 || save()->hasAvailableUpgrade(gimmickAbility(cell.gimmickType));
    clearSelection();
    showAbilityMessage(upgrade ? kNeedAbility : kOutOfReach, upgrade);
}

void CMapScene::onVillageTouched(const CMapData& cell)
{
    const unsigned v = static_cast<unsigned>(cell.objectId);
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    if (villages->isRevived(v))
    {
        const bool town = CDatabase::sharedDatabaseVillage()->getData(v).isTown();
        if (!town)
        {
            if (mpFieldMap != nullptr)
            {
                mpFieldMap->showVillagePop(v);
            }
            return;
        }
        if (villages->getEventTime(v) > 0)
        {
            if (isSameObject(cell) && save()->hasQuest(v))
            {
                showListenWindow();
            }
            else if (mpFieldMap != nullptr)
            {
                mpFieldMap->showVillagePop(v);
            }
            return;
        }
        clearSelection();
        if (save()->hasQuest(v))
        {
            onQuestSelected(v);
        }
        else if (save()->canGreet())
        {
            receiveVillageFeather(cell);
        }
        else if (mpFieldMap != nullptr)
        {
            mpFieldMap->showVillagePop(v);
        }
        return;
    }
    if (isSameObject(cell))
    {
        onObjectRecoverSelected(cell);
        clearSelection();
        return;
    }
    if (save()->canReviveVillage())
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(1, cell);
        }
        return;
    }
    clearSelection();
    showAbilityMessage("再生村子需要新的能力。", true);
}

void CMapScene::onPowerSpotTouched(const CMapData& cell)
{
    const unsigned s = static_cast<unsigned>(cell.objectId);
    const bool same = isSameObject(cell);
    if (CSavedataUtility::sharedSavedataPowerSpot()->isEnabled(s))
    {
        if (!same)
        {
            if (mpFieldMap != nullptr)
            {
                mpFieldMap->showPowerSpotPop(s);
            }
            return;
        }
        clearSelection();
        openUpgradeMenu();
        return;
    }
    if (same)
    {
        onObjectRecoverSelected(cell);
        clearSelection();
        return;
    }
    if (CSavedataUtility::sharedSavedataUpgrade()->getLevel(kAbilityPowerSpot) > 0)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(2, cell);
        }
        return;
    }
    clearSelection();
    showAbilityMessage("再生遗迹需要新的能力。", true);
}

void CMapScene::onShrineTouched(const CMapData& cell)
{
    const unsigned h = static_cast<unsigned>(cell.objectId);
    if (CSavedataUtility::sharedSavedataShrine()->isEnabled(h))
    {
        showShrineWindow(cell);
        return;
    }
    if (isSameObject(cell))
    {
        onObjectRecoverSelected(cell);
        clearSelection();
        return;
    }
    if (CSavedataUtility::sharedSavedataUpgrade()->getLevel(kAbilityShrine) > 0)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(3, cell);
        }
        return;
    }
    clearSelection();
    if (save()->hasAvailableUpgrade(kAbilityShrine))
    {
        showAbilityMessage("再生神社需要新的能力。", true);
    }
    else
    {
        showAbilityMessage("现在还不能再生……", false);
    }
}

void CMapScene::onStaminaCostPopPushed(unsigned kind)
{
    const CMapData last = mLastSelectedData;
    if (kind >= 1 && kind <= 3 && last.objectType == kind)
    {
        onObjectRecoverSelected(last);
    }
    else if (kind == 4 && last.gimmickType != 0)
    {
        onActiveGimmickActivated(last, false);
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->hidePops();
    }
    clearSelection();
}

void CMapScene::onIconPopPushed(unsigned kind, const CMapData& cell)
{
    if (cell.objectType != 1)
    {
        return;
    }
    if (kind == 1)
    {
        receiveVillageFeather(cell);
    }
    else if (kind == 0)
    {
        onQuestSelected(static_cast<unsigned>(cell.objectId));
    }
}

void CMapScene::onOrderPopPushed(unsigned orderId, CCharacter* character)
{
    onOrderSelected(orderId, character);
}

void CMapScene::updateMapCharacters()
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->updateMapCharacters();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Charge and greening

void CMapScene::setChargeRatio(float ratio)
{
    if (mpChargeBar != nullptr)
    {
        mpChargeBar->setRatio(ratio);
    }
}

void CMapScene::onChargeChanged(unsigned charges, bool goddess)
{
    const bool hide = user()->getGoddess() > 0 ? false : chargeLevel() < 2;
    CCockpit* cockpit = getCockpit();
    if (charges == 0 || hide)
    {
        if (mpChargeBar != nullptr)
        {
            mpChargeBar->setVisible(false);
        }
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->removeChargeMarkers();
        }
        if (cockpit != nullptr)
        {
            cockpit->stopGoddessChargeMotion();
        }
        return;
    }
    if (mpChargeBar != nullptr)
    {
        mpChargeBar->setVisible(true);
    }
    const std::vector<CMapData> cells = desertAround(mSelectedData, goddess ? 7u : charges, goddess);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->removeChargeMarkers();
        if (goddess)
        {
            mpFieldMap->showGoddessChargeMarkers(cells);
        }
        else
        {
            mpFieldMap->showChargeMarkers(cells);
        }
        mpFieldMap->hidePops();
    }
    if (goddess && cockpit != nullptr)
    {
        cockpit->startGoddessChargeMotion();
    }
    hideMapButtons();
    if (user()->getStamina() > 0)
    {
        playSEWithPitch(kChargeSound, 1.0f + 0.3f * static_cast<float>(charges - 1));
    }
    else
    {
        onFieldTouchCancelled();
        onStaminaShortage(1);
    }
}

void CMapScene::refuseTap(const CMapData& cell)
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->playRefusedEffect(cell);
    }
}

void CMapScene::onDesertTouched(const CMapData& cell)
{
    if (!save()->canGreen(cell))
    {
        refuseTap(cell);
        return;
    }
    if (user()->getStamina() == 0)
    {
        onStaminaShortage(1);
        return;
    }
    unsigned charges = mpChargeTimer != nullptr ? mpChargeTimer->getChargeCount() : 0;
    if (charges < 1)
    {
        charges = 1;
    }
    const bool goddess = charges > chargeLevel();
    onChargeFreed(desertAround(cell, goddess ? 7u : charges, goddess), goddess);
    if (goddess)
    {
        user()->subGoddess(1);
        if (CCockpit* cockpit = getCockpit())
        {
            cockpit->updateGoddessPoint(true);
        }
    }
}

void CMapScene::onChargeFreed(const std::vector<CMapData>& cells, bool goddess)
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->removeEffects();
    }
    mSpringActivated = false;
    if (!basicTutorialDone())
    {
        const unsigned step = user()->getStep();
        if (step <= kLastTutorialStep)
        {
            if (cells.size() != 1 || cells.front().flagType != 5 ||
                cells.front().flagNo != static_cast<int32_t>(step + 1))
            {
                // The nearest cell first: the one the finger was on.
                if (!cells.empty())
                {
                    refuseTap(cells.front());
                }
                return;
            }
        }
        else
        {
            if (!user()->isTutorialFlag(7))
            {
                if (!cells.empty())
                {
                    refuseTap(cells.front());
                }
                return;
            }
            if (!goddess && user()->getGoddess() >= 5)
            {
                user()->setTutorialFlag(8, false);
                save()->showTutorialTalk(8);
                return;
            }
        }
    }
    const CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    unsigned k = 0;
    for (const CMapData& cell : cells)
    {
        if (map != nullptr && map->getUnit(cell.id).green)
        {
            continue;
        }
        runAfter(kGreenStepDelay * static_cast<float>(k),
                 [this, cell, goddess] { greenStep(cell, goddess); });
        ++k;
    }
}

void CMapScene::requestRankCheck(bool levelUp, bool thenTutorial)
{
    if (levelUp)
    {
        onLevelUpped(
            [this, thenTutorial]
            {
                mRankCheckRequested = true;
                if (thenTutorial)
                {
                    checkTutorial();
                }
            });
        return;
    }
    mRankCheckRequested = true;
}

void CMapScene::redrawAround(const CMapData& cell)
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr || mpFieldMap == nullptr)
    {
        return;
    }
    const std::vector<CMapData> around = map->getDataAroundGridPoint(cell.gridPoint, 2);
    mpFieldMap->updateObjects(around);
    mpFieldMap->updateGimmicks(around);
}

void CMapScene::greenStep(const CMapData& cell, bool goddess)
{
    if (mSpringActivated && save()->isInactiveSpringOrBridge(cell))
    {
        return;
    }
    if (!goddess && user()->getStamina() == 0)
    {
        return;
    }
    if (!greenCell(cell))
    {
        return;
    }
    if (!goddess)
    {
        user()->subStamina(1);
    }
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGreenExp();
    const bool levelUp = save()->addExp(exp);
    CCockpit* cockpit = getCockpit();
    if (cockpit != nullptr)
    {
        cockpit->updateStamina();
        if (mpFieldMap != nullptr)
        {
            cockpit->popExpIcon(exp, mpFieldMap->getCellWorldPosition(cell));
        }
    }
    if (levelUp)
    {
        requestRankCheck(true, true);
    }
    else
    {
        mRankCheckRequested = true;
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->playGreenEffect(cell);
        mpFieldMap->updateDesertTiles({cell});
    }
    armButtonTimer();
    playSE(kGreenSound);
    redrawAround(cell);
    if (save()->isGimmickActive(cell))
    {
        onActiveGimmickActivated(cell, true);
    }
    if (save()->isInactiveSpringOrBridge(cell))
    {
        mSpringActivated = true;
        activateSpringOrBridge(cell);
    }
    const unsigned step = user()->getStep();
    if (step <= kLastTutorialStep)
    {
        if (cell.flagType == 5 && cell.flagNo == static_cast<int32_t>(step + 1))
        {
            user()->addStep(1);
            if (mpFieldMap != nullptr)
            {
                mpFieldMap->removeTutorialArrows();
            }
            if (!levelUp)
            {
                checkTutorial();
            }
        }
    }
    else if (!user()->isTutorialFlag(39) && user()->getStamina() == 0)
    {
        checkTutorial();
    }
}

bool CMapScene::greenCell(const CMapData& cell)
{
    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map == nullptr)
    {
        return false;
    }
    CSavedataMap::Unit unit = map->getUnit(cell.id);
    if (unit.id == 0 || unit.green)
    {
        return false;
    }
    unit.green = true;
    map->setUnit(unit);

    const unsigned m = user()->getMap();
    const float x = cell.gridPoint.x;
    const float y = cell.gridPoint.y;
    if (x == 0.0f && hasWestNeighbour(m))
    {
        greenNeighbourMapCell(m - 1, engine::Vec2(39.0f, y));
    }
    if (x == 39.0f && hasEastNeighbour(m))
    {
        greenNeighbourMapCell(m + 1, engine::Vec2(0.0f, y));
    }
    if (y == 0.0f && m <= 6)
    {
        greenNeighbourMapCell(m + 3, engine::Vec2(x, 29.0f));
    }
    if (y == 29.0f && m >= 4)
    {
        greenNeighbourMapCell(m - 3, engine::Vec2(x, 0.0f));
    }
    return true;
}

void CMapScene::greenNeighbourMapCell(unsigned mapNo, const engine::Vec2& gridPoint)
{
    CSavedataMap* map = CSavedataUtility::sharedSavedataMap(mapNo);
    if (map == nullptr)
    {
        return;
    }
    CSavedataMap::Unit unit = map->getUnitAtGridPoint(gridPoint);
    if (unit.id != 0 && unit.land && !unit.green)
    {
        unit.green = true;
        map->setUnit(unit);
    }
}

void CMapScene::activateSpringOrBridge(const CMapData& cell)
{
    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map != nullptr)
    {
        CSavedataMap::Unit unit = map->getUnit(cell.id);
        if (unit.id != 0)
        {
            unit.gimmick = true;
            map->setUnit(unit);
        }
    }
    if (cell.springBridgeType == 2)
    {
        activateBridge(cell);
    }
    else if (cell.springBridgeType == 1)
    {
        activateSpring(cell);
    }
}

void CMapScene::activateSpring(const CMapData& cell)
{
    if (const CDatabaseMap* data = currentMap())
    {
        waterRun(data->getSpringMapDataAroundGridPoint(cell.gridPoint), false);
    }
}

void CMapScene::activateBridge(const CMapData& cell)
{
    if (const CDatabaseMap* data = currentMap())
    {
        waterRun(data->getBridgeMapDataAroundGridPoint(cell.gridPoint), true);
    }
}

void CMapScene::waterRun(const std::vector<CMapData>& cells, bool bridge)
{
    const CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map == nullptr)
    {
        return;
    }
    unsigned k = 0;
    for (const CMapData& c : cells)
    {
        if (!map->getUnit(c.id).green)
        {
            runAfter(kSpringStepDelay * static_cast<float>(k), [this, c, bridge] { springStep(c, bridge); });
            ++k;
        }
    }
}

void CMapScene::springStep(const CMapData& cell, bool bridge)
{
    if (!greenCell(cell))
    {
        return;
    }
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGreenExp();
    const bool levelUp = save()->addExp(exp);
    if (CCockpit* cockpit = getCockpit(); cockpit != nullptr && mpFieldMap != nullptr)
    {
        cockpit->popExpIcon(exp, mpFieldMap->getCellWorldPosition(cell));
    }
    if (levelUp)
    {
        onLevelUpped(nullptr);
    }
    if (mpFieldMap != nullptr)
    {
        if (bridge)
        {
            mpFieldMap->playBridgeEffect(cell);
        }
        else
        {
            mpFieldMap->playSpringEffect(cell);
        }
        mpFieldMap->updateDesertTiles({cell});
    }
    playSE(kGreenSound);
    redrawAround(cell);
}

// ---------------------------------------------------------------------------------------------------------------
// Gimmicks and treasure

void CMapScene::onActiveGimmickActivated(const CMapData& cell, bool free)
{
    const CMapData anchor = cell.anchor != nullptr ? *cell.anchor : cell;
    const unsigned cost =
        free ? 0 : CDatabase::sharedDatabaseGameParameter()->getGimmickStaminaCost(anchor.gimmickType);
    if (user()->getStamina() < cost)
    {
        onStaminaShortage(cost);
        return;
    }
    user()->subStamina(cost);
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGimmickExp(cost);
    const bool levelUp = save()->addExp(exp);

    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map != nullptr)
    {
        CSavedataMap::Unit unit = map->getUnit(anchor.id);
        if (unit.id != 0)
        {
            unit.gimmick = true;
            map->setUnit(unit);
        }
    }
    const CDatabaseMap* data = currentMap();
    std::vector<CMapData> cells;
    if (data != nullptr)
    {
        cells = data->getGimmickMapData(anchor.groupNo, false);
    }
    for (const CMapData& c : cells)
    {
        if (greenCell(c) && mpFieldMap != nullptr)
        {
            mpFieldMap->playGreenEffect(c);
        }
    }
    CCockpit* cockpit = getCockpit();
    const engine::Vec2 position =
        mpFieldMap != nullptr ? mpFieldMap->getCellWorldPosition(cell) : engine::Vec2();
    if (cockpit != nullptr)
    {
        cockpit->updateStamina();
        cockpit->popExpIcon(exp, position);
        cockpit->updateRummyMissionBadge();
    }
    requestRankCheck(levelUp, false);

    if (mpFieldMap != nullptr)
    {
        mpFieldMap->updateGimmicks({anchor});
        mpFieldMap->updateDesertTiles(cells);
        redrawAround(cell);
        mpFieldMap->playGimmickBreakEffect(anchor);
    }
    if (anchor.flagType == 1)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->startMapCharacterEvent(static_cast<unsigned>(anchor.flagNo));
        }
        CSavedataUtility::sharedSavedataLog()->addEvent(1);
        checkAchievementsByKind(10);
    }
    if (anchor.gimmickType == 7)
    {
        const unsigned value = cell.treasureValue > 0 ? static_cast<unsigned>(cell.treasureValue) : 0u;
        user()->addWing(value);
        if (cockpit != nullptr)
        {
            cockpit->popWingIcon(value, position);
        }
        countClearedGimmick(anchor.gimmickType);
        CInstantMessageWindow::show(engine::StringUtils::format("发现了 %u枚 天使之羽！", value),
                                    getWindowHeight() - 80.0f - 200.0f, 2.0f);
        save()->saveIfBasicTutorialDone();
    }
    else
    {
        countClearedGimmick(anchor.gimmickType);
    }
    armButtonTimer();
    if (!user()->isTutorialFlag(39) && user()->getStamina() == 0)
    {
        checkTutorial();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Reviving

void CMapScene::onObjectRecoverSelected(const CMapData& cell)
{
    const unsigned id = static_cast<unsigned>(cell.objectId);
    unsigned cost = 0;
    std::string name;
    switch (cell.objectType)
    {
    case 1:
    {
        const CVillageData village = CDatabase::sharedDatabaseVillage()->getData(id);
        cost = village.cost;
        name = village.name;
        break;
    }
    case 2:
        cost = CDatabase::sharedDatabasePowerSpot()->getData(id).cost;
        name = "遗迹";
        break;
    case 3:
        cost = kShrineCost;
        name = "神社";
        break;
    default:
        return;
    }
    if (user()->getStamina() < cost)
    {
        onStaminaShortage(cost);
        return;
    }
    user()->subStamina(cost);
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getRecoverExp(cost);
    const bool levelUp = save()->addExp(exp);
    const std::string toast = engine::StringUtils::format("再生%s！", name.c_str());
    switch (cell.objectType)
    {
    case 1:
        save()->reviveVillage(id);
        break;
    case 2:
        CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(id, true);
        break;
    default:
        CSavedataUtility::sharedSavedataShrine()->setEnabled(id, true);
        break;
    }
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateStamina();
        if (mpFieldMap != nullptr)
        {
            cockpit->popExpIcon(exp, mpFieldMap->getCellWorldPosition(cell));
        }
        cockpit->updateRummyMissionBadge();
    }
    const CDatabaseMap* data = currentMap();
    if (data != nullptr && mpFieldMap != nullptr)
    {
        const std::vector<CMapData> cells = data->getObjectMapData(cell.objectType, id, false);
        mpFieldMap->updateDesertTiles(cells);
        for (const CMapData& c : cells)
        {
            if (c.isAnchor)
            {
                mpFieldMap->updateObjects({c});
                mpFieldMap->playObjectRecoverEffect(c);
            }
        }
    }
    if (levelUp)
    {
        requestRankCheck(true, true);
    }
    else
    {
        mRankCheckRequested = true;
        checkTutorial();
    }
    armButtonTimer();
    CInstantMessageWindow::show(toast, 0.0f, 2.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Towns, shrines (the windows they open come with the menus)

void CMapScene::onQuestSelected(unsigned villageId)
{
    playSE(kClickSound);
    const CQuestData quest = save()->getCurrentQuest(villageId);
    CCockpit* cockpit = getCockpit();
    if (quest.id == 0 || cockpit == nullptr)
    {
        return;
    }
    CQuestWindow* window = CQuestWindow::create();
    if (window == nullptr)
    {
        return;
    }
    onCockpitMenuOpened();
    window->setup(quest, CQuestWindow::kKindRequest);
    window->setActionCallback([this, window, quest] { chooseQuestItem(window, quest); });
    window->setCloseCallback([this] { onCockpitMenuClosed(0); });
    cockpit->getWindowNode()->addChild(window);
    window->show();
}

void CMapScene::chooseQuestItem(CQuestWindow* request, const CQuestData& quest)
{
    CCockpit* cockpit = getCockpit();
    CItemMenu* menu = CItemMenu::create();
    if (cockpit == nullptr || menu == nullptr)
    {
        return;
    }
    // The HUD stays hidden: the item book takes over from the request.
    request->setCloseCallback(nullptr);
    request->dismiss();
    menu->setMode(CItemMenu::kModeRequest);
    menu->setItemDecidedCallback([this, quest](const CItemData& item) { answerQuest(quest, item); });
    cockpit->showItem(menu, true);
}

void CMapScene::answerQuest(const CQuestData& quest, const CItemData& item)
{
    CCockpit* cockpit = getCockpit();
    if (cockpit == nullptr)
    {
        return;
    }
    cockpit->dismissItem(true);
    // The request may have been answered meanwhile (a second decide during the close): it is answered once.
    if (save()->getCurrentQuest(quest.villageId).id != quest.id)
    {
        return;
    }
    onCockpitMenuOpened();
    const bool right = item.id == quest.answerId;
    if (right)
    {
        save()->completeQuest(quest.id);
    }
    else
    {
        save()->failQuest(quest.id);
    }
    CQuestWindow* window = CQuestWindow::create();
    if (window == nullptr)
    {
        onQuestAnswerClosed(quest.villageId, right);
        return;
    }
    window->setup(quest, right ? CQuestWindow::kKindCorrect : CQuestWindow::kKindWrong);
    window->setCloseCallback([this, villageId = quest.villageId, right]
                             { onQuestAnswerClosed(villageId, right); });
    cockpit->getWindowNode()->addChild(window);
    window->show();
    playSE(right ? kMissionSound : kQuestFailSound);
}

void CMapScene::onQuestAnswerClosed(unsigned villageId, bool right)
{
    const CDatabaseMap* data = currentMap();
    const std::vector<CMapData> anchors =
        data != nullptr ? data->getObjectMapData(1, villageId, true) : std::vector<CMapData>();
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->updateObjects(anchors);
    }
    if (right)
    {
        if (mpFieldMap != nullptr && !anchors.empty())
        {
            mpFieldMap->playObjectRecoverEffect(anchors.front());
        }
        const std::string name = CDatabase::sharedDatabaseVillage()->getData(villageId).name;
        CInstantMessageWindow::show(engine::StringUtils::format("发展%s！", name.c_str()), 0.0f, 2.0f);
        save()->showTutorialTalk(kQuestRightTalk);
        mRankCheckRequested = true;
    }
    else
    {
        save()->showTutorialTalk(kQuestWrongTalk);
    }
    onCockpitMenuClosed(0);
}

void CMapScene::receiveVillageFeather(const CMapData& cell)
{
    user()->addWing(1);
    if (CCockpit* cockpit = getCockpit(); cockpit != nullptr && mpFieldMap != nullptr)
    {
        cockpit->popWingIcon(1, mpFieldMap->getCellWorldPosition(cell));
    }
    save()->restartVillageEventTime(static_cast<unsigned>(cell.objectId));
    if (mpFieldMap != nullptr && currentMap() != nullptr)
    {
        mpFieldMap->updateObjects(
            currentMap()->getObjectMapData(1, static_cast<unsigned>(cell.objectId), true));
        mpFieldMap->hidePops();
    }
    CInstantMessageWindow::show(engine::StringUtils::format("得到了 %u枚 天使之羽！", 1u),
                                getWindowHeight() - 80.0f - 200.0f, 2.0f);
    CSavedataUtility::sharedSavedataLog()->addHello(1);
    checkAchievementsByKind(17);
    playSE(kMissionSound);
}

void CMapScene::onOrderSelected(unsigned orderId, CCharacter* character)
{
    CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    CCockpit* cockpit = getCockpit();
    if (orders->getUnit(orderId).getState() != kOrderOpen || cockpit == nullptr)
    {
        return;
    }
    playSE(kClickSound);
    COrderWindow* window = COrderWindow::create();
    if (window == nullptr)
    {
        return;
    }
    window->setup(orderId);
    // The villager may leave the field while the window is open: hold it until the window goes.
    if (character != nullptr)
    {
        character->retain();
    }
    std::shared_ptr<CCharacter> villager(character,
                                         [](CCharacter* held)
                                         {
                                             if (held != nullptr)
                                             {
                                                 held->release();
                                             }
                                         });
    window->setGiveCallback([this, window, orderId, villager]
                            { giveOrder(window, orderId, villager.get()); });
    window->setPassCallback(
        [this, window, orderId]
        {
            if (CSavedataUtility::sharedSavedataOrder()->getUnit(orderId).getState() != kOrderOpen)
            {
                return;
            }
            save()->clearOrder(orderId);
            window->dismiss(nullptr);
            updateMapCharacters();
        });
    cockpit->getWindowNode()->addChild(window);
    window->show();
    orders->setActivated(orderId, true);
}

void CMapScene::giveOrder(COrderWindow* window, unsigned orderId, CCharacter* villager)
{
    // Checked again when taken: a slot that expired or was given meanwhile gives nothing.
    const CSavedataOrder::Unit slot = CSavedataUtility::sharedSavedataOrder()->getUnit(orderId);
    if (slot.getState() != kOrderOpen)
    {
        return;
    }
    bool delivered = false;
    const bool levelUp = save()->completeOrder(orderId, &delivered);
    if (!delivered)
    {
        return;
    }
    const unsigned hint = slot.hint;
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->popExpIcon(slot.exp, window->getWindowCenterPoint());
    }
    window->showClearEffect(
        [this, window, levelUp, hint]
        {
            window->dismiss(
                [this, levelUp, hint]
                {
                    if (levelUp)
                    {
                        onLevelUpped([this, hint] { tellFestivalRumour(hint); });
                    }
                    else
                    {
                        tellFestivalRumour(hint);
                    }
                });
        });
    if (villager != nullptr)
    {
        villager->setVisible(false);
    }
    updateMapCharacters();
    checkAchievementsByKind(9);
    CSavedataUtility::sharedSavedataUser()->save(false);
    CSavedataUtility::sharedSavedataOrder()->save(false);
    CSavedataUtility::sharedSavedataItem()->save(false);
    playSE(kCompletionSound);
}

void CMapScene::tellFestivalRumour(unsigned comboId)
{
    CSavedataCombo* combos = CSavedataUtility::sharedSavedataCombo();
    if (comboId == 0 || combos->getState(comboId) != 0)
    {
        return;
    }
    combos->setState(comboId, 1);
    CTalkWindow* talk = CTalkWindow::createOnRunningScene();
    if (talk == nullptr)
    {
        return;
    }
    const std::string name = CDatabase::sharedDatabaseCombo()->getData(comboId).name;
    talk->setup(kGuideCharacter,
                {CTalkWindow::CMessageUnit("拉米", "<username>大人！\n根据惑星居民的传闻，", nullptr),
                 CTalkWindow::CMessageUnit("拉米", "「" + name + "」\n有这样一个祭典拉米！", nullptr)},
                nullptr);
    talk->show(true);
}

void CMapScene::showShrineWindow(const CMapData& cell)
{
    CCockpit* cockpit = getCockpit();
    CShrineWindow* window = CShrineWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    window->setMapScene(this);
    window->setup(static_cast<unsigned>(cell.objectId));
    cockpit->getWindowNode()->addChild(window);
    window->show();
    playSE(kClickSound);
}

void CMapScene::startFestival(const std::vector<unsigned>& itemIds)
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr)
    {
        return;
    }
    const std::vector<CMapData> shrines = map->getObjectMapData(3, 0, true);
    if (shrines.empty())
    {
        return;
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->playOfferingEffect(shrines.front(), itemIds);
        mpFieldMap->updateShrine(shrines.front());
    }
    CSavedataUtility::sharedSavedataLog()->addShrine(1);
    checkAchievementsByKind(2);
    checkAchievementsByKind(3);
    playSE(kCompletionSound);
    CInstantMessageWindow::show("祭典开始了！", 0.0f, 2.0f);
}

void CMapScene::showListenWindow()
{
    CCockpit* cockpit = getCockpit();
    CListenWindow* window = CListenWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    cockpit->getWindowNode()->addChild(window);
    window->updateParameters();
    window->setListenCallback([this] { listenOrders(); });
    window->setBuyCallback([this] { openShop(); });
    window->show();
}

void CMapScene::listenOrders()
{
    // Taken only while still affordable and possible: a second press during the close finds nothing to pay
    // for.
    if (!save()->listenToVillagersForWings())
    {
        return;
    }
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateWing();
    }
    // The villagers and towns change behind a white flash.
    auto refresh = [this]
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->createMapCharacters();
            if (currentMap() != nullptr)
            {
                mpFieldMap->updateObjects(currentMap()->getObjectMapData(1, 0, true));
            }
        }
    };
    engine::ui::Scale9Sprite* flash = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
    if (flash == nullptr)
    {
        refresh();
    }
    else
    {
        flash->setPreferredSize(engine::Size(getDesignWidth(), getWindowHeight()));
        flash->setAnchorPoint(engine::Vec2::ZERO);
        flash->setPosition(engine::Vec2::ZERO);
        flash->setOpacity(0);
        addChild(flash);
        flash->runAction(engine::Sequence::create(
            engine::FadeTo::create(kListenFlashIn, 255), engine::CallFunc::create(refresh),
            engine::DelayTime::create(kListenFlashHold), engine::FadeTo::create(kListenFlashOut, 0),
            engine::RemoveSelf::create(), nullptr));
    }
    hideMapButtons();
}

// ---------------------------------------------------------------------------------------------------------------
// Stamina

void CMapScene::openShop()
{
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->showItem(CShopMenu::create(), false);
    }
}

void CMapScene::onStaminaShortage(unsigned needed)
{
    if (user()->getStaminaMax() >= needed)
    {
        showHealWindow(CStaminaHealWindow::KIND_SHORTAGE);
        return;
    }
    CMessageWindow::showMessage("体力不足。\n通过拉米的奖励，或者提高体力等能力增加获得的体力吧！");
}

void CMapScene::showHealWindow(CStaminaHealWindow::Kind kind)
{
    CCockpit* cockpit = getCockpit();
    CStaminaHealWindow* window = CStaminaHealWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    cockpit->getWindowNode()->addChild(window);
    window->setup(kind);
    window->setHealCallback([this] { healStamina(); });
    window->setBuyCallback([this] { openShop(); });
    window->show();
}

void CMapScene::healStamina()
{
    // The price is checked again here: the window may have been pressed twice while closing.
    if (!save()->healStamina())
    {
        return;
    }
    playSE(kHealSound);
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateWing();
        cockpit->updateStamina();
    }
    hideMapButtons();
}

void CMapScene::onStaminaHealButtonPushed()
{
    playSE(kClickSound);
    showHealWindow(CStaminaHealWindow::KIND_RECOVER);
}

void CMapScene::onListenButtonPushed()
{
    playSE(kClickSound);
    showListenWindow();
}

void CMapScene::onMissionButtonPushed()
{
    playSE(kClickSound);
    CMissionWindow* window = CMissionWindow::create();
    if (window == nullptr || getCockpit() == nullptr)
    {
        return;
    }
    window->setup();
    window->setMapScene(this);
    getCockpit()->getWindowNode()->addChild(window);
    window->show();
}

void CMapScene::onZoomInButtonPushed()
{
    playSE(kClickSound);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->zoomIn();
    }
}

void CMapScene::onZoomOutButtonPushed()
{
    playSE(kClickSound);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->zoomOut();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Area completion and rank-up

void CMapScene::checkRankUp()
{
    if (!mRankCheckRequested)
    {
        return;
    }
    const unsigned mapNo = user()->getMap();
    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map != nullptr && !map->isAllRecover() && save()->getMapRecoveryRate(mapNo) >= 1.0f)
    {
        map->setAllRecover(true);
        mAreaCompleting = true;
        CTalkWindow* talk = CTalkWindow::createOnRunningScene();
        if (talk != nullptr)
        {
            talk->setup(
                kGuideCharacter,
                {CTalkWindow::CMessageUnit("拉米", "<username>大人，\n这个地区完全再生了拉米！", nullptr),
                 CTalkWindow::CMessageUnit("拉米", "不愧是<username>大人拉米！", nullptr)},
                [this] { celebrateAreaCompletion(); });
            talk->show(true);
        }
        else
        {
            celebrateAreaCompletion();
        }
    }
    if (mAreaCompleting)
    {
        return;
    }
    mRankCheckRequested = false;
    const unsigned rank = user()->getRank();
    if (rank > 9)
    {
        return;
    }
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    if (user()->getPopulation() < parameters->getRankUpPopulation(rank))
    {
        return;
    }
    if (save()->getRankRecoveryRate().first < parameters->getRankUpRecoveryRate(rank))
    {
        return;
    }
    user()->addRank(1);
    unscheduleAll();
    stopAllActions();
    onRankUpped(rank + 1);
}

void CMapScene::celebrateAreaCompletion()
{
    playSE(kCompletionSound);
    const std::string area = CDatabase::sharedDatabaseGameParameter()->getAreaName(user()->getMap());
    CInstantMessageWindow::show(engine::StringUtils::format("%s 完全再生！", area.c_str()), 0.0f, 2.0f);
    const float half = getDesignHalfWidth();
    auto burst = [this](engine::Vec2 at)
    {
        return engine::CallFunc::create(
            [this, at]
            {
                playSE(kFireworksSound);
                showFireworks(at);
            });
    };
    runAction(
        engine::Sequence::create(engine::DelayTime::create(0.5f), burst(engine::Vec2(half - 200.0f, 400.0f)),
                                 engine::DelayTime::create(1.0f), burst(engine::Vec2(half + 200.0f, 600.0f)),
                                 engine::DelayTime::create(0.5f), burst(engine::Vec2(half - 100.0f, 800.0f)),
                                 engine::DelayTime::create(1.0f), burst(engine::Vec2(half + 100.0f, 700.0f)),
                                 engine::DelayTime::create(1.0f),
                                 engine::CallFunc::create([this] { mAreaCompleting = false; }), nullptr));
}

void CMapScene::showFireworks(const engine::Vec2& position)
{
    engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create("fireworks.plist");
    if (particles == nullptr)
    {
        return;
    }
    particles->setPosition(position);
    addChild(particles, 100);
    particles->runAction(
        engine::Sequence::create(engine::DelayTime::create(2.0f), engine::RemoveSelf::create(), nullptr));
}

// ---------------------------------------------------------------------------------------------------------------
// Map tutorial

void CMapScene::checkTutorial()
{
    CSavedataUtility* s = save();
    CSavedataUser* u = user();
    const unsigned m = u->getMap();
    if (m >= 2)
    {
        if (s->showTutorialTalk(m + 10))
        {
            return;
        }
    }
    else if (m == 1)
    {
        if (s->showTutorialTalk(2,
                                [this]
                                {
                                    CInstantMessageWindow::show("点击沙漠进行绿化！", 0.0f, 5.0f);
                                    checkTutorial();
                                }))
        {
            return;
        }
    }

    const unsigned level = s->getLevelInfo().level;
    if (level >= 3)
    {
        if (!u->isTutorialFlag(kFlagBasicTutorial))
        {
            s->showTutorialTalk(kFlagBasicTutorial,
                                [this]
                                {
                                    checkSpecialReward();
                                    if (CCockpit* cockpit = getCockpit())
                                    {
                                        cockpit->setButtonsEnabled(true);
                                    }
                                    sendAnalyticsEvent("游戏行进", "教程结束", "", 0);
                                });
            return;
        }
    }
    else if (level == 2 && !u->isTutorialFlag(4))
    {
        s->showTutorialTalk(4);
    }

    if (u->isTutorialFlag(2) && u->getStep() <= kLastTutorialStep)
    {
        if (u->getStep() == 6 && !u->isTutorialFlag(3))
        {
            s->showTutorialTalk(3, [this] { checkTutorial(); });
        }
        else if (mpFieldMap != nullptr && currentMap() != nullptr)
        {
            mpFieldMap->showTutorialArrows(currentMap()->getLandMapData());
        }
        return;
    }
    if (!u->isTutorialFlag(5))
    {
        s->showTutorialTalk(5, [] { CInstantMessageWindow::show("双击废墟！", 0.0f, 3.0f); });
        return;
    }
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    if (!u->isTutorialFlag(6) && villages->hasRevivedVillage())
    {
        runAfter(3.0f,
                 [this]
                 {
                     save()->showTutorialTalk(6,
                                              [this]
                                              {
                                                  user()->addGoddess(5);
                                                  if (CCockpit* cockpit = getCockpit())
                                                  {
                                                      cockpit->updateGoddessPoint(true);
                                                  }
                                                  checkTutorial();
                                              });
                 });
        return;
    }
    if (u->isTutorialFlag(6) && !u->isTutorialFlag(7))
    {
        s->showTutorialTalk(7, [] { CInstantMessageWindow::show("长按沙漠！", 0.0f, 3.0f); });
        return;
    }
    if (!u->isTutorialFlag(kFlagBasicTutorial))
    {
        return;
    }
    if (u->getRank() >= 9 && s->showTutorialTalk(11))
    {
        return;
    }
    if (u->getRank() > 0 && s->showTutorialTalk(10))
    {
        return;
    }
    if (CSavedataUtility::sharedSavedataOrder()->hasOpenOrder() && s->showTutorialTalk(29))
    {
        return;
    }
    if (!u->isTutorialFlag(36) && villages->hasRevivedTown())
    {
        s->showTutorialTalk(36);
        return;
    }
    if (!u->isTutorialFlag(38) && !CSavedataUtility::sharedSavedataShrine()->getEnabledUnits().empty())
    {
        s->showTutorialTalk(38);
        return;
    }
    if (!u->isTutorialFlag(37) && !CSavedataUtility::sharedSavedataPowerSpot()->getEnabledUnits().empty())
    {
        s->showTutorialTalk(37);
        return;
    }
    if (!s->isMissionUnlocked() && u->getRank() > 0 && s->showTutorialTalk(35))
    {
        return;
    }
    if (u->isTutorialFlag(21) && s->showTutorialTalk(20))
    {
        return;
    }
    if (!u->isTutorialFlag(39) && u->getStamina() == 0)
    {
        s->showTutorialTalk(39,
                            [this]
                            {
                                user()->addWing(50);
                                if (CCockpit* cockpit = getCockpit())
                                {
                                    cockpit->updateWing();
                                }
                                CMessageWindow* box = CMessageWindow::createOnRunningScene();
                                if (box != nullptr)
                                {
                                    box->setMessage("从拉米\n得到了50枚天使之羽！", kOk,
                                                    [this] { checkTutorial(); });
                                    box->show(true);
                                }
                            });
        return;
    }
    if (u->isTutorialFlag(39) && !u->isTutorialFlag(40))
    {
        s->showTutorialTalk(40);
    }
}
