// The map scene, the main play screen: creation, entry and exit, the frame update, the map buttons' timer,
// the background and sharing, and the reports of the field, the timer, the buttons and the pops handed on to
// its jobs. Each job is a class of its own in the file named after it:
//   CMapSceneTouches.cpp   touches and what a tapped cell opens (owns the selection)
//   CMapSceneGreening.cpp  the charge, greening, map borders, springs and bridges
//   CMapSceneGimmicks.cpp  clearing gimmicks and treasure
//   CMapSceneReviving.cpp  reviving villages, ruins and shrines
//   CMapSceneTowns.cpp     quests, villagers' orders, festivals, listening
//   CMapSceneStamina.cpp   stamina shortage and healing, the map buttons' presses
//   CMapSceneRankUp.cpp    rank-up and area completion (owns the check's request)
//   CMapSceneTutorial.cpp  the map tutorial (its ladder of talks: CMapTutorial)
// What they share (the save data, the map, the constants): CMapSceneShared.h.

#include "game/map/CMapScene.h"

#include "game/map/CMapSceneShared.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/StringUtils.h"
#include "engine/director/EventDispatcher.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabaseMap.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/field/CMapButtons.h"
#include "game/hud/CCockpit.h"
#include "game/map/CShareBonusPop.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CProgressBar.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

using namespace mapscene;

// Returns an autoreleased scene, so a caller that wants to keep it for later must retain it. If
// init fails, the object is deleted here and null comes back.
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

// The node pointers are still null here, and mTouches is handed mGreening before that member is
// constructed, so a job's constructor may store these references but must not use them. Because
// the pointers are passed by reference, the jobs see the nodes as soon as setupMapNodes fills
// them; a pointer passed by value would stay null in the job.
CMapScene::CMapScene()
    : mTouches(*this, mpFieldMap, mpChargeTimer, mpChargeBar, mGreening, mGimmicks, mReviving, mTowns),
      mGreening(*this, mpFieldMap, mpChargeTimer, mpChargeBar, mTouches, mGimmicks, mStamina, mRankUp,
                mTutorial),
      mGimmicks(*this, mpFieldMap, mGreening, mStamina, mRankUp, mTutorial),
      mReviving(*this, mpFieldMap, mStamina, mRankUp, mTutorial),
      mTowns(*this, mpFieldMap, mStamina, mRankUp), mStamina(*this, mpFieldMap, mTowns),
      mRankUp(*this, mTutorial), mTutorial(*this, mpFieldMap)
{
}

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
    // One second between the slower updates of the save data; update() resets the elapsed time
    // itself each time the second is full.
    mTimeTimer.setDuration(1.0f);

    auto* keys = engine::EventListenerKeyboard::create();
    // The lambda captures nothing, so it can call onBackKeyPressed but not reach this scene's
    // members; a reaction that needs the scene would have to capture it.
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
    // Sent when the scene is first shown, not when it is made: the temple builds one ahead, shown or not.
    if (!mShown)
    {
        mShown = true;
        sendAnalyticsScreenView("地图界面");
    }
    // Has to come before the rest of this method: receiveBackgroundPopulation redraws the shrine
    // on the field and the characters are created on it, and both are skipped while mpFieldMap is
    // null.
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
    // Leaves a request and shows nothing yet. It is taken up by checkRankUp in update(), which
    // does not run before the entry transition has finished and scheduled it.
    mRankUp.requestRankCheck(false, false);
    playBGM(Music::kMap);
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
    // Tolerates a button that could not be created and adds the others hidden; update() brings out
    // the ones that are due. The calls below pass an assignment, which stores the typed member and
    // hands the same pointer on as the base type.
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

// Frame updates start here and not in onEnter, so festival time, population and missions do not
// advance through this scene while the transition is still playing.
void CMapScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    scheduleUpdate();
    hideMapButtons();
    // Pre-expired: the first frame brings the buttons.
    mButtonTimer.setDuration(1.0f);
    // Must follow hideMapButtons, which replaces mButtonTimer with an empty one and would wipe the
    // duration. Elapsed 1.0 of 1.0 already counts as finished.
    mButtonTimer.update(1.0f);
    // Run as an action, so the windows these checks may open are not raised from inside the
    // transition callback. The two achievement checks come first, then the tutorial, then the
    // gift.
    runAction(engine::CallFunc::create(
        [this]
        {
            checkAchievementsByKind(AchievementCondition::kRank);
            checkAchievementsByKind(AchievementCondition::kPopulation);
            checkTutorial();
            checkSpecialReward();
        }));
    // Paired with onExit, which clears it again, so the result of a share is not reported to a
    // scene that has been left.
    setShareMessageDelegate(this);
}

void CMapScene::onExit()
{
    CBaseScene::onExit();
    setShareMessageDelegate(nullptr);
}

// The stored value works as a small state: 1 means the gift is waiting, and it becomes 2 before
// the 100 feathers are added, so a later call returns at the test. While the basic tutorial is
// unfinished the value stays 1 and the gift waits for a later call.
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

// Two rhythms share one timer. With dt 0.25, the frames at 0.25, 0.5 and 0.75 advance festivals
// and population by dt and check the mission; the frame that reaches 1.0 takes the other branch,
// which updates the save data's clock and redraws stamina and the badge. The map buttons and the
// rank check follow in either case.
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
        // The shrine is redrawn just on the frame a festival runs out, not on each frame of the
        // countdown.
        if (ended)
        {
            updateShrineSprite();
        }
    }
    else
    {
        // Time beyond the full second is dropped, not carried over: with dt 0.3 the fourth frame
        // stands at 1.2 and the count restarts from 0.
        mTimeTimer.setElapsed(0.0f);
        save()->updateTime();
        if (cockpit != nullptr)
        {
            cockpit->updateStamina();
            cockpit->updateRummyMissionBadge();
        }
    }

    mButtonTimer.update(dt);
    // A duration of 0 means the timer is not armed; without that test an empty timer could pass
    // for a finished one.
    if (mButtonTimer.getDuration() > 0.0f && mButtonTimer.isFinished())
    {
        // Comes before the buttons are shown, for two reasons: it disarms the timer, so this block
        // runs once per arming, and it removes buttons that were visible but are no longer due.
        hideMapButtons();
        const CDatabaseMap* map = currentMap();
        if (basicTutorialDone())
        {
            // The array has a null for each button the rules keep away. The scale button is not
            // among the three, so this loop does not bring it out.
            for (CMapButtonBase* button : dueMapButtons())
            {
                if (button != nullptr)
                {
                    button->show();
                }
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
        else if (user()->isTutorialFlag(TutorialTalk::kCharging) && mpFieldMap != nullptr && map != nullptr)
        {
            mpFieldMap->showGreenHelperEffects(
                map->getRecoverableLandMapData(CSavedataUtility::sharedCurrentSavedataMap()));
        }
    }
    mRankUp.checkRankUp();
}

// Returns true when the running mission ended in this call, by success or by failure, and false
// when there is none or it goes on. Success is tested before the time limit, so a goal reached on
// the very frame the time runs out still counts.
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
        playSE(SoundEffect::kUpgrade);
        // The mission is logged before the achievements for missions are checked, so that the
        // check comes after this one has been counted.
        CSavedataUtility::sharedSavedataLog()->addMission(1);
        checkAchievementsByKind(AchievementCondition::kMissions);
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

// Redraws the first shrine found on the current map. A map without one, or a call before the field
// is built, changes nothing.
void CMapScene::updateShrineSprite()
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr || mpFieldMap == nullptr)
    {
        return;
    }
    const std::vector<CMapData> shrines = map->getObjectMapData(ObjectKind::kShrine, 0, true);
    if (!shrines.empty())
    {
        mpFieldMap->updateShrine(shrines.front());
    }
}

// Also cancels a pending return, since the timer is replaced by an empty one. Buttons hidden this
// way stay away until something arms the timer again, as armButtonTimer does.
void CMapScene::hideMapButtons()
{
    mButtonTimer = CTimer();
    // The casts are needed because the pointers have four different types, and a braced list in a
    // range-for must have a single element type.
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

// The one place that decides which buttons are due, used both to show them and to reserve their
// space. With stamina 7 of 10 the heal button is due; at 10 of 10, or above the maximum, its place
// holds null. It changes nothing itself.
std::array<CMapButtonBase*, 3> CMapScene::dueMapButtons() const
{
    if (!basicTutorialDone())
    {
        return {};
    }
    return {user()->getStamina() < user()->getStaminaMax() ? mpStaminaHealButton : nullptr,
            save()->isMissionUnlocked() ? mpMissionButton : nullptr,
            save()->canListenOrders() ? mpListenButton : nullptr};
}

// Appends to boxes without clearing it. A button that is due counts even while hidden, so its area
// stays reserved during the second after armButtonTimer. The scale button is not in the due list
// and counts just while visible.
void CMapScene::collectMapButtonBoxes(std::vector<engine::Rect>& boxes) const
{
    const std::array<CMapButtonBase*, 3> due = dueMapButtons();
    for (CMapButtonBase* button :
         {static_cast<CMapButtonBase*>(mpStaminaHealButton), static_cast<CMapButtonBase*>(mpMissionButton),
          static_cast<CMapButtonBase*>(mpListenButton), static_cast<CMapButtonBase*>(mpMapScaleButton)})
    {
        // The null test must stay first: it guards isVisible, and a null button would otherwise
        // match one of the empty places in due.
        if (button != nullptr &&
            (button->isVisible() || std::find(due.begin(), due.end(), button) != due.end()))
        {
            button->addShownBoxes(boxes);
        }
    }
}

// The order matters, because hiding resets the timer. Each call starts the wait afresh: armed at
// 0.0 and again at 0.6, the buttons return at about 1.6.
void CMapScene::armButtonTimer()
{
    hideMapButtons();
    mButtonTimer.setDuration(1.0f);
}

// Pays in the people gathered while the app was in the background, into both the total and the
// daily count. It runs on entry and on return to the foreground; with nothing gathered the counts
// stay as they are, but the shrine is still redrawn.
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

// Opens the background count that receiveBackgroundPopulation collects when the app returns or the
// scene is entered.
void CMapScene::onAppDidEnterBackground()
{
    CBaseScene::onAppDidEnterBackground();
    save()->startBackgroundPopulation();
}

void CMapScene::onAppWillEnterForeground()
{
    CBaseScene::onAppWillEnterForeground();
    receiveBackgroundPopulation();
    playBGM(Music::kMap);
}

// Makes room for the open menu on screens that are not tall. With the ad setting on, the top node
// and the snap and rummy buttons give way; with it off, just the goddess node does.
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

// Shows all four parts whichever of them were hidden, so nothing has to be remembered from the
// opening and a changed ad setting cannot leave one hidden.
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

// The pop does not come back by itself after the snapshot; it returns when the button timer next
// runs out and the bonus is still on offer.
void CMapScene::onSnapshot()
{
    CBaseScene::onSnapshot();
    if (mpShareBonusPop != nullptr)
    {
        mpShareBonusPop->hide();
    }
}

// The bonus is tested again here, because a share can succeed when none is due. The goddess point
// and the cooldown are both set before the save, so one write holds the reward together with the
// wait for the next.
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

// Returns at once; the wait is an action of this scene, and several waits can run side by side.
// Whatever the callback captures must still exist when it runs. The nullptr ends the argument list
// of Sequence::create and must stay last.
void CMapScene::runAfter(float seconds, std::function<void()> callback)
{
    runAction(engine::Sequence::create(engine::DelayTime::create(seconds),
                                       engine::CallFunc::create(std::move(callback)), nullptr));
}

// --- The reports handed on to the jobs ---

void CMapScene::onFieldTouchBegan(const CMapData& cell, const engine::Vec2& location)
{
    mTouches.onFieldTouchBegan(cell, location);
}

void CMapScene::onFieldDragged()
{
    mTouches.onFieldDragged();
}

void CMapScene::onFieldTouchCancelled()
{
    mTouches.onFieldTouchCancelled();
}

void CMapScene::onFieldTapped()
{
    mTouches.onFieldTapped();
}

void CMapScene::onFieldTouchEnded()
{
    mTouches.onFieldTouchEnded();
}

void CMapScene::onOrderSelected(unsigned orderId, CCharacter* character)
{
    mTowns.onOrderSelected(orderId, character);
}

void CMapScene::onChargeChanged(unsigned charges, bool goddess)
{
    mGreening.onChargeChanged(charges, goddess);
}

void CMapScene::setChargeRatio(float ratio)
{
    mGreening.setChargeRatio(ratio);
}

void CMapScene::onMissionButtonPushed()
{
    mStamina.onMissionButtonPushed();
}

void CMapScene::onStaminaHealButtonPushed()
{
    mStamina.onStaminaHealButtonPushed();
}

void CMapScene::onListenButtonPushed()
{
    mStamina.onListenButtonPushed();
}

void CMapScene::onZoomInButtonPushed()
{
    mStamina.onZoomInButtonPushed();
}

void CMapScene::onZoomOutButtonPushed()
{
    mStamina.onZoomOutButtonPushed();
}

// This report carries a kind but no cell, so it goes to the job that owns the selection. An icon
// pop brings its cell along.
void CMapScene::onStaminaCostPopPushed(CostPopKind kind)
{
    mTouches.onStaminaCostPopPushed(kind);
}

void CMapScene::onIconPopPushed(IconPopKind kind, const CMapData& cell)
{
    mTouches.onIconPopPushed(kind, cell);
}

// Takes the same path as an order selected on the field, so both ways of choosing one behave
// alike.
void CMapScene::onOrderPopPushed(unsigned orderId, CCharacter* character)
{
    onOrderSelected(orderId, character);
}

// Answered by the scene itself, with no job between; before the field is built the call does
// nothing.
void CMapScene::updateMapCharacters()
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->updateMapCharacters();
    }
}

void CMapScene::onChargeFreed(const std::vector<CMapData>& cells, bool goddess)
{
    mGreening.onChargeFreed(cells, goddess);
}

bool CMapScene::greenCell(const CMapData& cell, unsigned stamina)
{
    return mGreening.greenCell(cell, stamina);
}

void CMapScene::onActiveGimmickActivated(const CMapData& cell, bool free)
{
    mGimmicks.onActiveGimmickActivated(cell, free);
}

void CMapScene::onQuestSelected(unsigned villageId)
{
    mTowns.onQuestSelected(villageId);
}

void CMapScene::showShrineWindow(const CMapData& cell)
{
    mTowns.showShrineWindow(cell);
}

void CMapScene::startFestival(const std::vector<unsigned>& itemIds)
{
    mTowns.startFestival(itemIds);
}

void CMapScene::onStaminaShortage(unsigned needed)
{
    mStamina.onStaminaShortage(needed);
}

void CMapScene::healStamina()
{
    mStamina.healStamina();
}

void CMapScene::checkTutorial()
{
    mTutorial.checkTutorial();
}
