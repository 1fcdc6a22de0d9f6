/*
 * Checks how the ad calls made by the game reach CAdView, and how leaderboard calls reach
 * CGameCenter, without a real ad or score service. The game-side functions such as showBannerAd go
 * through the service registered with setAdService, and the tests then read the resulting state
 * back from the view. Time passes only through stepFrames, so loading and showing an interstitial
 * take an exact number of frames. The view and the ranking objects are shared instances that
 * outlive a test, so counts are compared with a starting value and services are unregistered at
 * the end.
 */
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/platform/PluginWindow.h"
#include "engine/scene/Scene.h"
#include "game/app/AppDelegate.h"
#include "game/services/AdBridge.h"
#include "game/services/CRankingManager.h"
#include "shell/platform/CAdView.h"
#include "shell/platform/CGameCenter.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

namespace
{

class AdViewTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ads = CAdView::sharedInstance();
        // An interstitial takes 1 s to load and then shows for 2 s. The frame counts in the tests
        // rest on these two times: 12 frames of 0.1 s outlast a load, and 25 outlast a showing.
        ads->setInterstitialTimes(1.0f, 2.0f);
        dismissBannerAd();
        dismissRectangleAd();
        dismissIconAd();
        setAdService(ads);
    }
    void TearDown() override
    {
        // Runs 20 simulated seconds, far beyond the 1 s load and 2 s showing, so an interstitial
        // left up by a test has ended before the service is taken away.
        app->stepFrames(200, 0.1);
        setAdService(nullptr);
        HeadlessAppTest::TearDown();
    }

    CAdView* ads = nullptr;
};

TEST_F(AdViewTest, TheViewStaysWhileABannerOrRectangleIsUpAndIconsRideOnIt)
{
    // Icons alone are enough to attach the view.
    showIconAd();
    EXPECT_TRUE(ads->isAttached());
    EXPECT_TRUE(ads->areIconsShown());
    // Shown twice but dismissed once below: the banner is a state, not a count, so a single
    // dismissal takes it down.
    showBannerAd();
    showBannerAd();
    EXPECT_TRUE(ads->isBannerShown());
    // Dismissing the banner with no rectangle takes the whole view, icons included.
    dismissBannerAd();
    EXPECT_FALSE(ads->isAttached());
    EXPECT_FALSE(ads->areIconsShown());
    showIconAd();
    EXPECT_TRUE(ads->areIconsShown());

    // The position arrives in design units and the view keeps half of it: 400 becomes 200 and 600
    // becomes 300.
    showRectangleAd(400.0f, 600.0f);
    EXPECT_EQ(ads->getRectX(), 200.0f);
    EXPECT_EQ(ads->getRectY(), 300.0f);
    showBannerAd();
    dismissBannerAd();
    EXPECT_TRUE(ads->isAttached()); // the rectangle still holds it
    dismissRectangleAd();
    EXPECT_FALSE(ads->isAttached());
}

TEST_F(AdViewTest, AnInterstitialShowsOnlyWhenReadyAndReloadsAfterwards)
{
    resetInterstitialAd();
    // The stand-in lives for the whole program: count from what earlier tests left.
    const int loads = ads->getPopupLoadCount();
    const int shows = ads->getPopupShowCount();
    showInterstitialAd(); // not ready yet: only reloads
    EXPECT_EQ(ads->getPopupShowCount(), shows);
    EXPECT_EQ(ads->getPopupLoadCount(), loads + 1);
    // 1.2 s, just past the 1 s load that the refused showing started.
    app->stepFrames(12, 0.1);
    ASSERT_TRUE(ads->isPopupReady());
    showInterstitialAd();
    EXPECT_EQ(ads->getPopupShowCount(), shows + 1);
    EXPECT_TRUE(ads->isPopupShowing());
    // While it shows, the interstitial's own window is the key window; the application's window
    // must get that role back when it closes.
    EXPECT_NE(engine::plugin::PluginWindow::getKeyWindow(),
              engine::plugin::PluginWindow::getApplicationWindow());
    // 2.5 s ends the 2 s showing. Closing starts the second load by itself, which is why the load
    // count is two above the start, and the next 1.2 s make that load ready.
    app->stepFrames(25, 0.1);
    EXPECT_FALSE(ads->isPopupShowing());
    EXPECT_EQ(engine::plugin::PluginWindow::getKeyWindow(),
              engine::plugin::PluginWindow::getApplicationWindow());
    EXPECT_EQ(ads->getPopupLoadCount(), loads + 2);
    app->stepFrames(12, 0.1);
    EXPECT_TRUE(ads->isPopupReady());
}

TEST_F(AdViewTest, TheRectangleStandInShowsAFramedAdSlotNotAFlatBlock)
{
    engine::PlatformSettings::setInteractive(true);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The search paths are shared by the whole process, so they are kept here and put back at the
    // end of the test.
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    files->setSearchPaths({QX_BUILT_ASSETS}); // the label's font
    AppDelegate::setUpView(&app->glView());
    engine::Director* director = engine::Director::getInstance();
    // A scene can only be replaced when one is running; the first one has to be started with
    // runWithScene.
    if (director->getRunningScene() == nullptr)
        director->runWithScene(engine::Scene::create());
    else
        director->replaceScene(engine::Scene::create());
    app->stepFrames(2);
    ASSERT_NE(director->getRunningScene(), nullptr);
    // Centred on (320, 480) design points: 360 x 300 of them.
    showRectangleAd(320.0f, 480.0f);
    app->stepFrames(2);
    // The slot spans x from 140 to 500 and y from 330 to 630. The first sample lies 2 points
    // inside the left edge, on the frame; the second lies 30 points in and away from the middle
    // row, where the text is.
    const engine::PlatformHost::Pixel rim = app->pixelAt(142, 480);
    const engine::PlatformHost::Pixel card = app->pixelAt(170, 400);
    EXPECT_FALSE(qxtest::PixelNear(rim, card, 30)) << "the slot has no frame";
    EXPECT_GT(int(card.r) + card.g + card.b, int(rim.r) + rim.g + rim.b) << "a pale card in a dark frame";
    // Something is written on the card: its middle row is not all card.
    int marked = 0;
    for (int x = 200; x < 440; ++x)
    {
        // Counts the pixels of the middle row that differ from the card by more than the
        // tolerance; of the 240 looked at, more than 10 must belong to the writing.
        marked += qxtest::PixelNear(app->pixelAt(x, 480), card, 30) ? 0 : 1;
    }
    EXPECT_GT(marked, 10);

    dismissRectangleAd();
    app->stepFrames(1);
    director->replaceScene(engine::Scene::create());
    app->stepFrames(2);
    files->setSearchPaths(savedPaths);
    engine::PlatformSettings::setInteractive(false);
}

TEST_F(AdViewTest, NothingHappensWithoutAnAdService)
{
    // A ready interstitial, so that only the missing service can keep it from showing.
    resetInterstitialAd();
    app->stepFrames(12, 0.1);
    ASSERT_TRUE(ads->isPopupReady());
    const int shows = ads->getPopupShowCount();
    setAdService(nullptr);
    showBannerAd();
    showInterstitialAd();
    EXPECT_FALSE(ads->isBannerShown());
    EXPECT_EQ(ads->getPopupShowCount(), shows);
    // Still being ready shows that the call did not use up the loaded interstitial.
    EXPECT_TRUE(ads->isPopupReady());
}

TEST(LeaderboardTest, ScoresAndTheBoardNeedASignedInPlayer)
{
    CGameCenter* gameCenter = CGameCenter::sharedInstance();
    gameCenter->reset();
    setLeaderboardService(gameCenter);
    CRankingManager* ranking = TSingleton<CRankingManager>::getInstance();
    ranking->setup();
    EXPECT_FALSE(ranking->isAvailable());
    ranking->reportScore(CRankingManager::kLeaderboardId, 12);
    ranking->showLeaderboard();
    EXPECT_TRUE(gameCenter->getReportedScores().empty());
    EXPECT_EQ(gameCenter->getShowCount(), 0);

    engine::PlatformSettings::setValue("GameCenterSignedIn", "1");
    // The setting takes effect in two steps: the script is read into the game centre, then setup
    // runs again so that the manager sees the signed-in player.
    gameCenter->loadScriptFromSettings();
    ranking->setup();
    ASSERT_TRUE(ranking->isAvailable());
    ranking->reportScore(CRankingManager::kLeaderboardId, 9999999999ull);
    ranking->showLeaderboard();
    // One entry means that the score of 12 reported before signing in was dropped, not kept for
    // later.
    ASSERT_EQ(gameCenter->getReportedScores().size(), 1u);
    EXPECT_EQ(gameCenter->getReportedScores()[0].first, "tarvilopeng.quorax.lb.01");
    EXPECT_EQ(gameCenter->getReportedScores()[0].second, 9999999999ull); // past 32 bits, whole
    EXPECT_EQ(gameCenter->getShowCount(), 1);

    // Without a service the ranking is unavailable even though the player is still signed in.
    setLeaderboardService(nullptr);
    EXPECT_FALSE(ranking->isAvailable());
    gameCenter->reset();
    engine::PlatformSettings::reset();
}

} // namespace
