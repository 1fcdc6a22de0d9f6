/*
 * Runs the temple: it wires the player, guide, visitors and offerings together and keeps what is
 * on screen in step with the save. init builds the parts, onEnter lays out the offerings, and the
 * updates start once the transition is over. A visitor's throw enters the save and then lands in
 * the item manager; a touch collects from there, and the flight's end comes back through
 * onGetItem. Fever lives in the save, while startFeverMode and endFeverMode change just the
 * presentation. Leaving the scene or the app starts background collection, whose yield
 * restoreItems adds on return.
 */
#include "game/temple/CTempleScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/common/CreateUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/CRankingManager.h"
#include "game/services/CVideoAdManager.h"
#include "game/services/PlatformBridge.h"
#include "game/talk/CTalkWindow.h"
#include "game/temple/CKizunaButton.h"
#include "game/temple/CRummyWindow.h"
#include "game/temple/CTempleBackground.h"
#include "game/temple/CTempleItem.h"
#include "game/temple/CTempleLayer.h"
#include "game/temple/CTemplePlayer.h"
#include "game/temple/CTempleRummy.h"
#include "game/temple/CTempleVisitor.h"
#include "game/temple/CTempleVisitorSelector.h"
#include "game/temple/TempleGeometry.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CSceneLinks.h"

#include <algorithm>

// The ability menu is built with the HUD's menus; until it is part of the build the player's touch only
// clicks.
#include "game/menu/CUpgradeMenu.h"

namespace
{
constexpr int kBackKey = 6;
constexpr unsigned kGuideCharacterId = 303;
// Given to visitors who come in while a fever runs.
constexpr float kVisitorFeverSpeed = 2.0f;
constexpr float kFrontScale = 4.0f;

CSavedataUser* user()
{
    return CSavedataUtility::sharedSavedataUser();
}

CSavedataTemple* templeSave()
{
    return CSavedataUtility::sharedSavedataTemple();
}

// The result steers checkTutorial: on true it stops there, on false it goes on to the next step.
bool showTalk(unsigned id, std::function<void()> done = nullptr)
{
    return CSavedataUtility::sharedInstance()->showTutorialTalk(id, std::move(done));
}
} // namespace

CTempleScene* CTempleScene::create()
{
    return createAutoreleased<CTempleScene>();
}

bool CTempleScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    setHasCockpit(true);
    setUpdatesTimeOnEnter(true);
    setShowsAdBanner(true);

    mpLayer = CTempleLayer::create();
    mpBackground = CTempleBackground::create();
    mpPlayer = CTemplePlayer::create();
    mpRummy = CTempleRummy::create();
    mpKizunaButton = CKizunaButton::create();
    mpVisitorManager = CTempleVisitorManager::create();
    mpVisitorSelector = CTempleVisitorSelector::create();
    mpItemManager = CTempleItemManager::create();
    // The rest of the class uses these parts without null checks, so one missing part fails the
    // whole scene.
    if (mpLayer == nullptr || mpBackground == nullptr || mpPlayer == nullptr || mpRummy == nullptr ||
        mpKizunaButton == nullptr || mpVisitorManager == nullptr || mpVisitorSelector == nullptr ||
        mpItemManager == nullptr)
    {
        return false;
    }
    addChild(mpLayer);
    // Loads the table level; before this getTableRect would answer for level 0.
    mpBackground->refresh();
    mpLayer->getBackgroundNode()->addChild(mpBackground);

    // Decoration alone, so unlike the parts above a missing picture does not fail init.
    if (engine::Sprite* front = engine::Sprite::createWithSpriteFrameName("temple_front.png"))
    {
        front->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        front->setScale(kFrontScale);
        mpLayer->getFrontNode()->addChild(front);
    }

    // Sets the base position that the walk after a recoil returns to.
    mpPlayer->refresh();
    mpPlayer->setDirection(CCharacter::kUp);
    mpPlayer->setScene(this);
    mpLayer->getCharacterNode()->addChild(mpPlayer);

    mpRummy->setScene(this);
    mpLayer->getFrontNode()->addChild(mpRummy);

    // Stays hidden until onEnter asks whether a video can be shown.
    mpKizunaButton->hide();
    mpLayer->getTopNode()->addChild(mpKizunaButton);

    // The managers and the selector draw nothing here; they are children so that their scheduled
    // updates run with the scene.
    addChild(mpVisitorManager);
    mpVisitorSelector->setScene(this);
    addChild(mpVisitorSelector);
    mpItemManager->setScene(this);
    addChild(mpItemManager);

    mClockTimer = CTimer(kClockStep, false);

    auto* touch = engine::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](engine::Touch* t, engine::Event*)
    {
        mpItemManager->collectItemsAt(t->getLocation());
        // Claiming the touch is what makes its moves arrive, so a finger drawn across the table
        // collects all along its path.
        return true;
    };
    touch->onTouchMoved = [this](engine::Touch* t, engine::Event*)
    { mpItemManager->collectItemsAt(t->getLocation()); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    auto* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyReleased = [](engine::EventKeyboard::KeyCode code, engine::Event*)
    {
        if (static_cast<int>(code) == kBackKey)
        {
            onBackKeyPressed();
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keyboard, this);

    sendAnalyticsScreenView(kScreenName);
    return true;
}

void CTempleScene::onEnter()
{
    CBaseScene::onEnter();
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    save->startBackgroundPopulation();
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->setMode(1);
        cockpit->hideRummyButton();
    }
    // Runs at each entry, so offerings thrown or gathered since the last layout appear on the
    // table.
    restoreItems();
    // A full charge that has not been used yet glows from the start; for a running fever
    // startFeverMode switches the glow on.
    if (templeSave()->getFeverCharge() >= CSavedataUtility::getFeverChargeMax())
    {
        mpRummy->showChargeEffect();
    }
    CRankingManager* ranking = TSingleton<CRankingManager>::getInstance();
    if (ranking->isAvailable())
    {
        ranking->reportScore(CRankingManager::kLeaderboardId, user()->getPopulation());
    }
    CKizunaManager* kizuna = TSingleton<CKizunaManager>::getInstance();
    // The manager is a singleton that outlives the scene, and both callbacks hold this; onExit
    // therefore puts empty ones in their place.
    kizuna->setRewardCallback([this] { grantKizunaRewards(); });
    kizuna->setStateCallback([this] { updateKizunaButton(); });
    // The state may have changed before the callback was set, so the button is brought up to date
    // once by hand.
    updateKizunaButton();
    setShareMessageDelegate(nullptr);
    playBGM(Music::kTemple);
}

void CTempleScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    // Nothing is scheduled before this point, so no fever time is used up while the transition
    // still covers the temple.
    scheduleUpdate();
    mpVisitorManager->scheduleUpdate();
    mpVisitorSelector->restart(true);
    mpVisitorSelector->scheduleUpdate();
    mpItemManager->scheduleUpdate();
    // The map is where the temple's HUD leads most: built a piece a frame while the temple runs.
    if (const auto& start = CSceneLinks::get().startMapSceneAhead)
    {
        start();
    }
    // A fever left running in the save gets its music and hopping back, without being started or
    // counted a second time.
    if (templeSave()->isFeverTime())
    {
        startFeverMode();
    }
    // Put off to an action so that a talk or message opens after this callback has returned.
    runAction(engine::CallFunc::create(
        [this]
        {
            checkAchievementsByKind(AchievementCondition::kRank);
            checkTutorial();
        }));
    showInterstitialIfDue();
}

void CTempleScene::onExit()
{
    CBaseScene::onExit();
    mpVisitorManager->unscheduleUpdate();
    mpVisitorSelector->unscheduleUpdate();
    mpItemManager->unscheduleUpdate();
    CKizunaManager* kizuna = TSingleton<CKizunaManager>::getInstance();
    // Replaced because the old callbacks point to this scene, which may be gone when the manager
    // next calls.
    kizuna->setRewardCallback([] {});
    kizuna->setStateCallback([] {});
    // From here offerings gather without the scene; restoreItems fetches them at the next entry.
    CSavedataUtility::sharedInstance()->startBackgroundItemCollection();
    // Taken already when the way out is the map; a scene built for any other way would go stale.
    if (const auto& drop = CSceneLinks::get().dropMapSceneAhead)
    {
        drop();
    }
}

void CTempleScene::update(float dt)
{
    if (const auto& step = CSceneLinks::get().stepMapSceneAhead)
    {
        step();
    }
    // Fever time falls by the real frame time, while the clock and the stamina display below wait
    // for the slower clock timer.
    updateFever(dt);
    mClockTimer.update(dt);
    if (mClockTimer.getDuration() > 0.0f && mClockTimer.getElapsed() / mClockTimer.getDuration() >= 1.0f)
    {
        mClockTimer.setElapsed(0.0f);
        CSavedataUtility::sharedInstance()->updateTime();
        if (CCockpit* cockpit = getCockpit())
        {
            cockpit->updateStamina();
        }
    }
}

void CTempleScene::updateFever(float dt)
{
    CSavedataTemple* temple = templeSave();
    if (!temple->isFeverTime())
    {
        return;
    }
    temple->subFeverTime(dt);
    // One frame can take more than was left, so the test is for zero or less, not for an exact
    // zero.
    if (temple->getFeverTime() <= 0.0f)
    {
        // The save is reset before the presentation, so whatever endFeverMode restarts finds the
        // fever already over.
        temple->resetFever();
        endFeverMode();
    }
}

void CTempleScene::restoreItems()
{
    // The manager lets go of its offerings before their nodes are removed, so it cannot send one
    // that has left the layer.
    mpItemManager->clear();
    mpLayer->getItemNode()->removeAllChildren();
    std::vector<unsigned> ids;
    // Copied before new ones are added to the save below; copying afterwards would put those on
    // the table twice.
    for (uint32_t id : templeSave()->getItems())
    {
        ids.push_back(id);
    }
    const unsigned count = CSavedataUtility::sharedInstance()->collectBackgroundItems();
    if (count > 0)
    {
        const std::vector<CSavedataVillage::Unit> units =
            CSavedataUtility::sharedSavedataVillage()->getRevivedUnits();
        const unsigned priority = templeSave()->getPriority();
        for (unsigned i = 0; i < count; ++i)
        {
            const CTempleVisitorSelector::tVillageItemSet set =
                mpVisitorSelector->selectVillageItem(units, priority);
            // An id of 0 stands for no item, so fewer offerings than count may turn up.
            if (set.item.id != 0)
            {
                ids.push_back(set.item.id);
                // Saved at once, because the background count has already been fetched and these
                // would otherwise be gone after leaving.
                templeSave()->addItem(set.item.id);
            }
        }
    }
    layoutItems(std::move(ids));
}

void CTempleScene::layoutItems(std::vector<unsigned> ids)
{
    // Sorting puts equal offerings side by side: 7, 3, 7 becomes 3, 7, 7 in cells 0, 1 and 2.
    std::sort(ids.begin(), ids.end());
    const engine::Rect rect = getTableRect();
    for (unsigned n = 0; n < ids.size(); ++n)
    {
        CTempleItem* item = CTempleItem::createWithID(ids[n]);
        if (item == nullptr)
        {
            // n still counts on, so an item that cannot be made leaves its cell empty and the
            // others keep theirs.
            continue;
        }
        item->setPosition(temple::getItemGridPosition(rect, n));
        // Added to the layer before addItem, which sets the drawing order through the parent.
        mpLayer->getItemNode()->addChild(item);
        mpItemManager->addItem(item);
    }
}

engine::Rect CTempleScene::getTableRect() const
{
    return mpBackground->getTableRect();
}

engine::Vec2 CTempleScene::getCatchPosition() const
{
    // Follows the recoil: a flight reads this once as it starts and aims at where the player
    // stands then.
    return mpPlayer->getBodyCenter();
}

void CTempleScene::addVisitor(CTempleVisitor* visitor)
{
    mpVisitorManager->addVisitor(visitor);
    mpLayer->getCharacterNode()->addChild(visitor);
    visitor->setScene(this);
    if (templeSave()->isFeverTime())
    {
        // Set before enterTemple, so that the walk in already has the fever speed.
        visitor->mSpeedRate = kVisitorFeverSpeed;
    }
    visitor->enterTemple();
}

void CTempleScene::onVisitorThrowsItem(CTempleVisitor* visitor, const engine::Vec2& target)
{
    const unsigned id = visitor->getItemId();
    CTempleItem* item = CTempleItem::createWithID(id);
    // Without a node the throw is not seen, but the id still goes into the save at the end.
    if (item != nullptr)
    {
        // Starts 8 below the visitor's middle: with a sprite 64 high that is 24 above the feet.
        item->setPosition(visitor->getPosition() +
                          engine::Vec2(0.0f, visitor->getSpriteHeight() * 0.5f - 8.0f));
        mpLayer->getItemNode()->addChild(item);
        // Rise, pause and jump take a second together. The item joins the manager on landing, so a
        // touch cannot collect it in the air.
        item->runAction(engine::Sequence::create(engine::MoveBy::create(0.2f, engine::Vec2(0.0f, 24.0f)),
                                                 engine::DelayTime::create(0.5f),
                                                 engine::JumpTo::create(0.3f, target, 64.0f, 1),
                                                 engine::CallFunc::create(
                                                     [this, item]
                                                     {
                                                         playSE(SoundEffect::kItem);
                                                         item->bounce();
                                                         mpItemManager->addItem(item);
                                                     }),
                                                 nullptr));
    }
    // In the save before it lands: leaving now keeps it on the table.
    templeSave()->addItem(id);
}

void CTempleScene::removeVisitor(CTempleVisitor* visitor)
{
    // Called from the visitor's own last walk: it must outlive that call.
    visitor->retain();
    // Balances the retain above: the extra reference goes when the autorelease pool is drained,
    // after the caller's own code has finished.
    visitor->autorelease();
    visitor->removeFromParentAndCleanup(true);
    mpVisitorManager->removeVisitor(visitor);
}

void CTempleScene::onItemCollected(CTempleItem* item)
{
    // The stock is settled here, at the touch. The later arrival in onGetItem is for show, so
    // leaving during the flight costs the player nothing.
    CSavedataUtility::sharedInstance()->receiveTempleItem(item->getItemId());
}

void CTempleScene::onGetItem(CTempleItem* /*item*/, float angle)
{
    mpPlayer->onGetItem(angle);
    // Each catch cancels the check left by the one before, so a run of offerings ends in a single
    // check kCatchCheckDelay after the last.
    stopActionByTag(kCatchCheckTag);
    auto* check =
        engine::Sequence::create(engine::DelayTime::create(kCatchCheckDelay),
                                 engine::CallFunc::create(
                                     [this]
                                     {
                                         checkAchievementsByKind(AchievementCondition::kItemCategory);
                                         if (CCockpit* cockpit = getCockpit())
                                         {
                                             cockpit->updateNewBadge();
                                         }
                                     }),
                                 nullptr);
    check->setTag(kCatchCheckTag);
    runAction(check);
}

void CTempleScene::startFever()
{
    // startHopping does not stop an earlier loop, so a second start during a fever would set two
    // loops moving the guide.
    if (templeSave()->isFeverTime())
    {
        return;
    }
    // The save comes first: startFeverMode does not touch it, and visitors added from now on look
    // there for their speed.
    CSavedataUtility::sharedInstance()->startFever();
    startFeverMode();
    CInstantMessageWindow::show("☆★FEVER时间！★☆", 0.0f, 2.0f);
    checkAchievementsByKind(AchievementCondition::kFevers);
}

void CTempleScene::startFeverMode()
{
    mpVisitorSelector->restart(true);
    mpRummy->startHopping();
    // A full charge may be glowing already; showChargeEffect replaces that glow instead of adding
    // another.
    mpRummy->showChargeEffect();
    playBGM(Music::kFever);
}

void CTempleScene::endFeverMode()
{
    mpVisitorSelector->restart(false);
    mpRummy->stopHopping();
    mpRummy->hideChargeEffect();
    playBGM(Music::kTemple);
}

bool CTempleScene::chargeFever()
{
    // The save decides whether the charge goes through; on refusal nothing changes and the wing
    // display is left alone.
    if (!CSavedataUtility::sharedInstance()->chargeFeverWithWings())
    {
        return false;
    }
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateWing();
    }
    return true;
}

void CTempleScene::onPriorityChanged()
{
    mpVisitorSelector->restart(false);
    // Changes the guide's figure; if it is hopping, the hops go on, because they belong to its
    // body node.
    mpRummy->refresh();
}

void CTempleScene::showSnapButton()
{
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->showSnapButton();
    }
}

void CTempleScene::openUpgradeMenu()
{
    playSE(SoundEffect::kClick);
    // The menu is created once there is a cockpit to hold it; otherwise the touch ends with the
    // click sound.
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->showItem(CUpgradeMenu::create(), true);
    }
}

void CTempleScene::hideSnapButtonForWindow()
{
    // On a tall screen, or with ads switched off, the button stays where it is.
    if (!isTallScreen() && CSavedataUtility::sharedSavedataConfig()->isAd())
    {
        if (CCockpit* cockpit = getCockpit())
        {
            cockpit->hideSnapButton();
        }
    }
}

void CTempleScene::openRummyWindow()
{
    playSE(SoundEffect::kClick);
    CRummyWindow* window = CRummyWindow::create();
    if (window == nullptr)
    {
        return;
    }
    window->setScene(this);
    // Without a cockpit the window hangs on the scene itself, so it opens either way.
    engine::Node* parent = getCockpit() != nullptr ? getCockpit()->getWindowNode() : nullptr;
    (parent != nullptr ? parent : this)->addChild(window);
    window->show();
    hideSnapButtonForWindow();
}

void CTempleScene::onCockpitMenuOpened()
{
    hideSnapButtonForWindow();
    showIconAdIfTallScreen();
}

void CTempleScene::onCockpitMenuClosed(unsigned /*kind*/)
{
    // Closing undoes both steps of opening without asking which of them took effect.
    showSnapButton();
    hideIconAd();
}

void CTempleScene::onAdRemoved()
{
    CBaseScene::onAdRemoved();
    // These three work out their places from the banner height again. Offerings hold nothing but
    // their own positions, so they are moved by a fixed step instead.
    mpPlayer->refresh();
    mpRummy->refresh();
    mpBackground->refresh();
    mpItemManager->shiftItems();
}

void CTempleScene::onUpgradeUnlocked(bool tableChanged)
{
    if (tableChanged)
    {
        // Redraws the table at its new level; offerings on it keep their places until restoreItems
        // next lays them out.
        updateBackground();
    }
    else
    {
        // Re-reads the recoil ability, and also puts the player straight back to the base
        // position.
        updatePlayer();
    }
}

engine::Node* CTempleScene::getCockpitParent()
{
    // mpLayer is null until init has created it, so an earlier call gets null rather than a crash.
    return mpLayer != nullptr ? mpLayer->getTopNode() : nullptr;
}

void CTempleScene::updateBackground()
{
    mpBackground->refresh();
}

void CTempleScene::updatePlayer()
{
    mpPlayer->refresh();
}

void CTempleScene::updateKizunaButton()
{
    if (TSingleton<CVideoAdManager>::getInstance()->canShow())
    {
        // An available video does not by itself show the button; the button settles that itself.
        mpKizunaButton->updateVisibility();
    }
    else
    {
        mpKizunaButton->hide();
    }
}

void CTempleScene::grantKizunaRewards()
{
    CKizunaManager* kizuna = TSingleton<CKizunaManager>::getInstance();
    const unsigned wing = kizuna->getRewardCount(CKizunaManager::kRewardWing);
    const unsigned staminaMax = kizuna->getRewardCount(CKizunaManager::kRewardStaminaMax);
    const unsigned gp = kizuna->getRewardCount(CKizunaManager::kRewardGp);
    const unsigned goddess = kizuna->getRewardCount(CKizunaManager::kRewardGoddess);
    // Called without a reward there is nothing to tell, and without this the message would name no
    // gift.
    if (wing == 0 && staminaMax == 0 && gp == 0 && goddess == 0)
    {
        return;
    }
    CSavedataUser* u = user();
    std::string text = "通过分数交换，\n";
    if (wing != 0)
    {
        u->addWing(wing);
        text += engine::StringUtils::format("天使之羽 %u枚\n", wing);
    }
    if (staminaMax != 0)
    {
        // The maximum and the current stamina grow by the same amount, so a reward of 5 turns a
        // full 50 of 50 into 55 of 55.
        u->addStaminaMax(staminaMax);
        u->addStamina(staminaMax);
        text += engine::StringUtils::format("最大体力 +%u\n", staminaMax);
    }
    if (gp != 0)
    {
        u->addGp(gp);
        text += engine::StringUtils::format("GP +%u\n", gp);
    }
    if (goddess != 0)
    {
        u->addGoddess(goddess);
        text += engine::StringUtils::format("女神能量 %u次\n", goddess);
    }
    text += "得到了！";
    CMessageWindow::showMessage(text);
    CSavedataUtility::sharedInstance()->save(false);
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateExp(false);
    }
    // Comes last, after the counts have been added and saved, so that the next callback does not
    // pay them out again.
    kizuna->clearRewards();
}

void CTempleScene::checkTutorial()
{
    CSavedataUser* u = user();
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    // The steps run in order of importance, and the function returns at the first that applies, so
    // that windows do not open over one another. A talk that is not shown lets the next step have
    // its turn.
    if (!u->isTutorialFlag(TutorialTalk::kWelcome))
    {
        if (showTalk(TutorialTalk::kWelcome,
                     [this]
                     {
                         if (CCockpit* cockpit = getCockpit())
                         {
                             cockpit->showTutorialArrow(engine::Vec2(getDesignWidth() - 72.0f, 130.0f));
                         }
                     }))
        {
            return;
        }
    }
    if (!u->isTutorialFlag(TutorialTalk::kOfferings) && villages->hasRevivedVillage())
    {
        // Runs the whole check again when the talk is done, so the next step follows without
        // leaving the temple.
        if (showTalk(TutorialTalk::kOfferings, [this] { checkTutorial(); }))
        {
            return;
        }
    }
    if (!u->isNotify())
    {
        // Marked before the question is put, so it is asked once whatever the answer.
        u->setNotify(true);
        askNotification();
        return;
    }
    // Notices wait until the offerings talk has been seen, so a new player meets the basics first.
    if (u->isTutorialFlag(TutorialTalk::kOfferings) &&
        TSingleton<CKizunaManager>::getInstance()->hasNewNotice())
    {
        if (CTalkWindow* talk = CTalkWindow::createOnRunningScene())
        {
            talk->setup(kGuideCharacterId,
                        CTalkWindow::CMessageUnit("拉米", "<username>大人，\n有新的通知拉米！", nullptr),
                        [] { TSingleton<CKizunaManager>::getInstance()->showNotice(); });
            talk->show(true);
        }
        return;
    }
    // No flag is tested for the guide's talk itself: showTalk has to answer false once it has been
    // seen, or the steps below would not be reached.
    if (u->isTutorialFlag(TutorialTalk::kOfferings) && showTalk(TutorialTalk::kGuideIntroduction))
    {
        return;
    }
    // showTalk stands last in the condition because it opens the talk; the two tests before it
    // must hold first.
    if (!u->isTutorialFlag(TutorialTalk::kTempleBook) && villages->hasRevivedVillage() &&
        showTalk(TutorialTalk::kTempleBook))
    {
        return;
    }
    if (!u->isReview() && u->getRank() >= 2)
    {
        // Set ahead of the request, so that declining or closing it does not bring it back at the
        // next visit.
        u->setReview(true);
        askReview();
        return;
    }
    if (u->isClear())
    {
        // The last step, so its result does not matter.
        showTalk(TutorialTalk::kReplay);
    }
}

void CTempleScene::askNotification()
{
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return;
    }
    // One answer sets all three notification switches. The lambda captures nothing and is copied
    // into both buttons, which are pressed long after this function has returned.
    auto answer = [](bool on)
    {
        CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
        config->setStamina(on);
        config->setItem(on);
        config->setShrine(on);
        CMessageWindow::showMessage("是否接收通知，在菜单的齿轮图标中可以更改。");
        sendAnalyticsEvent("通知", on ? "设定 ON" : "设定 OFF", "", 0);
        // Registration with the platform is left for a yes; a no just stores the switches as off.
        if (on)
        {
            registerNotificationSettings();
        }
    };
    window->setMessages({"【关于通知】\n关闭游戏的时候\n惑星的时间也会前进，\n一直收集贡品。",
                         "打开通知之后，在收集了贡品的时候，\n或者体力恢复了的时候，\n都会收到通知！",
                         "是否打开通知功能？"},
                        "放弃", [answer] { answer(false); });
    window->setAddedButton("打开", [answer] { answer(true); });
    window->show(true);
}

void CTempleScene::askReview()
{
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return;
    }
    // Neither button writes to the save; they record the choice, and the added one also opens the
    // store page.
    window->setMessages({"【评价的请求】\n非常感谢玩耍「再生！ Zembrilla」！",
                         "如果可以的话，能否请您在商店评价这个游戏呢？"},
                        "放弃", [] { sendAnalyticsEvent("评论", "委托 不写", "", 0); });
    window->setAddedButton("评价",
                           []
                           {
                               openReviewPage();
                               sendAnalyticsEvent("评论", "委托 写", "", 0);
                               CMessageWindow::showMessage("非常感谢！");
                           });
    window->show(true);
}

void CTempleScene::onAppDidEnterBackground()
{
    CBaseScene::onAppDidEnterBackground();
    // The same start as in onExit, since the app may be closed from here without the scene being
    // left.
    CSavedataUtility::sharedInstance()->startBackgroundItemCollection();
}

void CTempleScene::onAppWillEnterForeground()
{
    CBaseScene::onAppWillEnterForeground();
    // Time is brought up to date before the stamina display reads its result.
    CSavedataUtility::sharedInstance()->updateTime();
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateStamina();
    }
    // Rebuilds the table from the save, which also settles offerings caught in motion: a thrown
    // one is already saved and reappears on the table, a collected one has already gone to the
    // player and does not.
    restoreItems();
    // Picks the music by the saved state, because a fever may have been running when the app was
    // left.
    playBGM(templeSave()->isFeverTime() ? Music::kFever : Music::kTemple);
}
