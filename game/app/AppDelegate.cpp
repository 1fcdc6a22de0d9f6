#include "game/app/AppDelegate.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CSplashScene.h"
#include "game/services/AdBridge.h"
#include "game/services/Analytics.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/CRankingManager.h"
#include "game/services/CVideoAdManager.h"
#include "game/services/PlatformBridge.h"
#include "game/talk/TutorialMessages.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"

bool AppDelegate::applicationDidFinishLaunching()
{
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    if (!view)
    {
        // The shell always hands the director its view before the application runs.
        engine::log("AppDelegate: no view to run on");
        return false;
    }
    // A launch starts in the foreground with no background pass behind it.
    mInBackground = false;
    mHasBeenInBackground = false;
    setUpView(view);
    setUpLinks();
    // The save data's tutorial steps open their talks through the talk window from here on.
    CTutorialTalkPresenter::install();
    // A save that cannot be written is told to the player.
    CInstantMessageWindow::installSaveFailureNotice();

    CSplashScene* splash = CSplashScene::create();
    if (!splash)
    {
        engine::log("AppDelegate: the splash scene could not be made");
        return false;
    }
    director->runWithScene(splash);

    startAnalytics();
    // Nothing scheduled by an earlier run may fire while the game is being played.
    cancelAllLocalNotifications();
    clearApplicationBadge();
    CRankingManager::getInstance()->setup();
    CKizunaManager::getInstance()->setup();
    CKizunaManager::getInstance()->refresh();
    CVideoAdManager::getInstance()->setup();
    return true;
}

void AppDelegate::setUpView(engine::GLView* view)
{
    engine::Director* director = engine::Director::getInstance();
    director->setProjection(engine::Director::Projection::_2D);
    view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    director->setAnimationInterval(1.0 / 60);
}

void AppDelegate::applicationDidEnterBackground()
{
    mInBackground = true;
    engine::Director::getInstance()->stopAnimation();
    if (CPurchaseManager::getInstance()->isBusy())
    {
        return;
    }
    CQuoraxSound* sound = CQuoraxSound::getInstance();
    sound->pauseBGM();
    sound->pauseAllSE();
    if (CBaseScene* scene = CBaseScene::getRunningScene())
    {
        scene->onAppDidEnterBackground();
    }
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    if (save->isBasicTutorialDone())
    {
        save->save(false);
        save->scheduleLocalNotifications();
        const bool saved = save->save(true);
        engine::log("AppDelegate: entered the background; progress %s", saved ? "saved" : "NOT saved");
    }
    else
    {
        engine::log("AppDelegate: entered the background; nothing to save before the basic tutorial");
    }
    CKizunaManager::getInstance()->onEnterBackground();
    mHasBeenInBackground = true;
}

void AppDelegate::applicationWillEnterForeground()
{
    mInBackground = false;
    engine::Director::getInstance()->startAnimation();
    if (!mHasBeenInBackground || CPurchaseManager::getInstance()->isBusy())
    {
        return;
    }
    CQuoraxSound* sound = CQuoraxSound::getInstance();
    sound->resumeBGM();
    sound->resumeAllSE();
    if (CBaseScene* scene = CBaseScene::getRunningScene())
    {
        scene->onAppWillEnterForeground();
    }
    CQuoraxServerSystem::getInstance()->login();
    CSavedataUtility::sharedInstance()->cancelLocalNotifications();
    clearApplicationBadge();
    resetInterstitialAd();
    applyAdSetting(CSavedataUtility::sharedSavedataConfig()->isAd());
    CKizunaManager::getInstance()->refresh();
}

void AppDelegate::applicationWillTerminate()
{
    if (!mInBackground)
    {
        applicationDidEnterBackground();
    }
    // The audio device is closed on the way out: left open, the audio library complains at exit.
    audio::SimpleAudioEngine::end();
}
