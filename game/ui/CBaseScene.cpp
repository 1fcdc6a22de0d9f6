/*
 * Gives the game's scenes their shared behaviour: key layer, HUD, ad banner, saving on entry,
 * level-up and rank-up celebrations, and faded scene changes. Entering builds the HUD and the ad
 * strip, brings the clock up to date and saves; only when the transition has finished may the
 * scene be replaced, and that permission ends as soon as it starts to leave. Level-ups are shown
 * one by one through a busy flag and a list of waiting follow-ups. A rank-up overrides them, runs
 * the waiting follow-ups and leads to the next scene.
 */
#include "game/ui/CBaseScene.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/AdBridge.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/CVideoAdManager.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CLevelUpEffect.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CRankUpEffect.h"
#include "game/ui/CSceneLinks.h"
#include "game/ui/ISceneHud.h"

namespace
{

const float kChangeSceneSeconds = 0.2f;
const int kCockpitZOrder = 1;
const int kBannerBackgroundZOrder = 255;
const unsigned kEndingRank = 10;
const float kStorySeconds = 2.0f;

bool adsOn()
{
    return CSavedataUtility::sharedSavedataConfig()->isAd();
}

// The rewarded video's notice: the HUD's stamina follows, and after a moment the reward sound and a toast.
void presentVideoReward(int amount)
{
    // With no scene of this family running there is no HUD or toast, only the sound, played at
    // once.
    CBaseScene* scene = CBaseScene::getRunningScene();
    if (scene == nullptr)
    {
        playSE(SoundEffect::kUpgrade);
        return;
    }
    if (ISceneHud* hud = scene->getSceneHud())
    {
        hud->updateStamina();
    }
    // The action belongs to the scene, so sound and toast are dropped if the scene goes within the
    // 0.1 s. The lambda captures only the amount and so holds no pointer to the scene.
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.1f),
        engine::CallFunc::create(
            [amount]
            {
                playSE(SoundEffect::kUpgrade);
                CInstantMessageWindow::show(CVideoAdManager::getRewardMessage(amount), 0.0f, 2.0f);
            }),
        nullptr));
}

} // namespace

CBaseScene::CBaseScene() = default;

CBaseScene::~CBaseScene() = default;

bool CBaseScene::init()
{
    if (!engine::Scene::init())
    {
        return false;
    }
    CKeyLayer* keyLayer = CKeyLayer::create();
    if (keyLayer != nullptr)
    {
        keyLayer->setScene(this);
        addChild(keyLayer);
    }
    // Both hooks are global rather than per scene; each new scene installs the same two again.
    CVideoAdManager::setRewardPresenter(presentVideoReward);
    CSavedataUtility::setAchievementChecker(CAchievementChecker::getInstance());
    return true;
}

void CBaseScene::prepareCockpit()
{
    const CSceneLinks& links = CSceneLinks::get();
    // onEnter runs again whenever the scene is re-entered; the null test keeps the first HUD
    // instead of building a second.
    if (mHasCockpit && mpCockpit == nullptr)
    {
        if (!links.newSceneHud)
        {
            engine::log("Scene: no HUD is linked in");
            return;
        }
        mpCockpit = links.newSceneHud();
        if (mpCockpit != nullptr)
        {
            mpCockpit->setScene(this);
            // A subclass can name another node to carry the HUD; the z order applies only when the
            // scene itself is the parent.
            if (engine::Node* parent = getCockpitParent())
            {
                parent->addChild(mpCockpit->asNode());
            }
            else
            {
                addChild(mpCockpit->asNode(), kCockpitZOrder);
            }
            mpCockpit->updateExp(false);
        }
    }
}

void CBaseScene::onEnter()
{
    engine::Scene::onEnter();
    prepareCockpit();
    // The flag was taken when the scene was built (the map ahead of time, while the temple runs) or entered
    // before; a purchase or a gift may have switched the ads off since.
    if (mShowsAdBanner && !adsOn())
    {
        mShowsAdBanner = false;
    }
    if (!mShowsAdBanner)
    {
        // The call below names the base class, so it removes just the strip and bypasses any
        // override in a subclass.
        dismissBannerAd();
        // A strip left from an entry with the ads goes with them.
        CBaseScene::onAdRemoved();
    }
    else if (mpBannerBackground == nullptr)
    {
        mpBannerBackground = engine::Sprite::createWithSpriteFrameName("ad_bg.png");
        if (mpBannerBackground != nullptr)
        {
            // Hung by its top left corner from the top left of the window. Its z order of 255 puts
            // it above the achievement banners at 128.
            mpBannerBackground->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
            mpBannerBackground->setPosition(0.0f, getWindowHeight());
            addChild(mpBannerBackground, kBannerBackgroundZOrder);
        }
    }
    // The splash enters before the save exists: with no clock step to run there is nothing to write, and
    // making the save here would read the whole master data before the first frame.
    if (!mUpdatesTimeOnEnter && TSingleton<CSavedataUtility>::mpInstance == nullptr)
    {
        return;
    }
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    // The clock step comes before the save so that the written data includes it.
    if (mUpdatesTimeOnEnter)
    {
        save->updateTime();
    }
    // Nothing is written on entry until the basic tutorial is done.
    if (save->isBasicTutorialDone())
    {
        save->save(false);
    }
}

void CBaseScene::onEnterTransitionDidFinish()
{
    engine::Scene::onEnterTransitionDidFinish();
    if (mShowsAdBanner)
    {
        showBannerIfEnabled();
    }
    // From here on replaceScene works; requests made during the fade in are ignored.
    mTransitionAllowed = true;
}

void CBaseScene::onExitTransitionDidStart()
{
    engine::Scene::onExitTransitionDidStart();
    // Closed at the start of the exit, so a second request during the fade out cannot replace the
    // scene again.
    mTransitionAllowed = false;
    dismissIconAd();
    dismissRectangleAd();
}

void CBaseScene::onExit()
{
    engine::Scene::onExit();
    mTransitionAllowed = false;
}

void CBaseScene::pauseScene()
{
    pause();
}

void CBaseScene::resumeScene()
{
    resume();
}

void CBaseScene::onLevelUpped(std::function<void()> done)
{
    // A celebration is an effect, then a window, then the caller's follow-up when that window
    // closes. Where the effect or the window cannot be created, the follow-up runs at once, so
    // game flow that waits for it does not stall.
    if (mCelebrationBusy)
    {
        // The rank-up replaces the scene: nothing more is shown here, but the caller's follow-up still runs.
        if (mRankingUp)
        {
            if (done)
            {
                done();
            }
            return;
        }
        // Shown after the running celebration's window closes, so no completion is lost.
        mPendingLevelUps.push_back(std::move(done));
        return;
    }
    mCelebrationBusy = true;
    // The effect goes into the HUD when there is one, otherwise directly into the scene.
    engine::Node* holder = getCockpitNode() != nullptr ? getCockpitNode() : this;
    CLevelUpEffect* effect = CLevelUpEffect::create();
    if (effect == nullptr)
    {
        mCelebrationBusy = false;
        if (done)
        {
            done();
        }
        return;
    }
    holder->addChild(effect);
    // The effect and the window live under this scene, so the scene outlives their callbacks.
    effect->play(
        [this, done]
        {
            // A rank-up began meanwhile: the scene is about to go, so only the follow-up runs.
            if (mRankingUp)
            {
                if (done)
                {
                    done();
                }
                return;
            }
            // The window is made only after the effect has played. If that fails, this path must
            // do what closing would have done: clear the flag, run the follow-up and start the
            // next waiting level-up.
            CLevelUpWindow* window = CLevelUpWindow::create();
            if (window == nullptr)
            {
                mCelebrationBusy = false;
                if (done)
                {
                    done();
                }
                runNextLevelUp();
                return;
            }
            // Read when the window opens, not when the level-up was reported, so after two quick
            // level-ups the first window can already show the later level.
            window->setLevel(CSavedataUtility::sharedInstance()->getLevelInfo().level);
            getWindowParent()->addChild(window);
            window->setCloseCallback(
                [this, done]
                {
                    // The caller's follow-up runs before the next celebration starts.
                    if (done)
                    {
                        done();
                    }
                    runNextLevelUp();
                });
            window->show();
            // Cleared once the window is up, because runNextLevelUp, called when it closes, does
            // nothing while the flag is set.
            mCelebrationBusy = false;
        });
}

void CBaseScene::runNextLevelUp()
{
    if (mPendingLevelUps.empty() || mCelebrationBusy)
    {
        return;
    }
    // Taken out of the list before the call, since onLevelUpped may append to the same list. Only
    // one entry is started here; the closing of its window starts the one after.
    std::function<void()> next = std::move(mPendingLevelUps.front());
    mPendingLevelUps.erase(mPendingLevelUps.begin());
    onLevelUpped(std::move(next));
}

void CBaseScene::onRankUpped(unsigned rank)
{
    // Neither flag is reset in this method, as the scene is on its way out. mRankingUp makes later
    // level-ups run just their follow-ups.
    mCelebrationBusy = true;
    mRankingUp = true;
    // Level-ups waiting for their window will not get one: their follow-ups run now.
    std::vector<std::function<void()>> pending;
    // Swapped into a local list so that a follow-up reporting another level-up cannot change the
    // list being walked.
    pending.swap(mPendingLevelUps);
    for (const std::function<void()>& done : pending)
    {
        if (done)
        {
            done();
        }
    }
    engine::Node* holder = getCockpitNode() != nullptr ? getCockpitNode() : this;
    CRankUpEffect* effect = CRankUpEffect::create();
    if (effect != nullptr)
    {
        holder->addChild(effect);
        // The next scene is built when the effect ends, not before, and comes in through a
        // 2-second white fade instead of the usual short black one.
        effect->play(rank, [this, rank]
                     { replaceScene(nextSceneAfterRankUp(rank), engine::Color3B::WHITE, kStorySeconds); });
    }
    playBGMWithLoop(Music::kRankUpJingle, false);
}

engine::Scene* CBaseScene::nextSceneAfterRankUp(unsigned rank)
{
    const CSceneLinks& links = CSceneLinks::get();
    // Rank 9 still leads to a story scene, rank 10 and above to the ending. An unset link gives
    // null, which replaceScene ignores, so the current scene stays.
    if (rank >= kEndingRank)
    {
        return links.newEndingScene ? links.newEndingScene() : nullptr;
    }
    return links.newStoryScene ? links.newStoryScene(rank) : nullptr;
}

void CBaseScene::onAdRemoved()
{
    if (mpBannerBackground != nullptr)
    {
        // The pointer is cleared with the removal because onEnter takes a null pointer as the sign
        // to build a new strip.
        mpBannerBackground->removeFromParent();
        mpBannerBackground = nullptr;
    }
}

CCockpit* CBaseScene::getCockpit() const
{
    return mpCockpit != nullptr ? mpCockpit->asCockpit() : nullptr;
}

engine::Node* CBaseScene::getCockpitNode() const
{
    return mpCockpit != nullptr ? mpCockpit->asNode() : nullptr;
}

engine::Node* CBaseScene::getWindowParent()
{
    // Windows go into the HUD's window node if it offers one; the scene itself is the fallback, so
    // the result is never null.
    if (mpCockpit != nullptr && mpCockpit->getWindowNode() != nullptr)
    {
        return mpCockpit->getWindowNode();
    }
    return this;
}

void CBaseScene::setShowsAdBanner(bool showsAdBanner)
{
    // With the ads off the request is ignored whatever its value; a flag set earlier is cleared by
    // onEnter.
    if (adsOn())
    {
        mShowsAdBanner = showsAdBanner;
    }
}

void CBaseScene::changeScene(engine::Scene* next)
{
    replaceScene(next, engine::Color3B::BLACK, kChangeSceneSeconds);
}

void CBaseScene::replaceScene(engine::Scene* next, const engine::Color3B& color, float seconds)
{
    // A refused request is dropped, not queued: the caller has to ask again once the scene has
    // finished entering.
    if (!mTransitionAllowed || next == nullptr)
    {
        return;
    }
    engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(seconds, next, color));
}

void CBaseScene::showBannerIfEnabled()
{
    // Asked again here, because the setting may have changed since onEnter looked at it.
    if (adsOn())
    {
        showBannerAd();
    }
}

void CBaseScene::showIconAdIfTallScreen()
{
    if (adsOn() && isTallScreen())
    {
        showIconAd();
    }
}

void CBaseScene::hideIconAd()
{
    dismissIconAd();
}

void CBaseScene::showInterstitialIfDue()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    // Calls that fail one of these tests do not count towards the next ad, and a frequency of 0
    // turns the ads off.
    if (!save->isBasicTutorialDone() || !config->isAd() || !config->isPopEnable() ||
        config->getPopFreq() == 0)
    {
        return;
    }
    CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    log->addPopup(1);
    // With a frequency of 3 and a count starting at 0, the third call shows the ad and starts
    // over. Using >= also covers a frequency lowered below the stored count.
    if (log->getPopup() >= config->getPopFreq())
    {
        showInterstitialAd();
        log->setPopup(0);
    }
}

engine::Node* CBaseScene::getRunningHudOrScene()
{
    // For a running scene outside this family the plain scene is returned, which is null when none
    // runs.
    if (CBaseScene* scene = getRunningScene())
    {
        return scene->getCockpitNode() != nullptr ? scene->getCockpitNode() : scene;
    }
    return engine::Director::getInstance()->getRunningScene();
}

CBaseScene* CBaseScene::getRunningScene()
{
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // Null when no scene runs or when the running one is of another kind, such as the
    // TransitionFade used for scene changes, so callers have to test the result.
    return dynamic_cast<CBaseScene*>(running);
}

CKeyLayer* CKeyLayer::create()
{
    return createAutoreleased<CKeyLayer>();
}

bool CKeyLayer::init()
{
    return engine::LayerColor::init();
}
