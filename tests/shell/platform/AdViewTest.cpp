#include "engine/platform/linux/PlatformSettings.h"
#include "engine/plugin/platform/PluginWindow.h"
#include "game/app/AdBridge.h"
#include "game/app/CRankingManager.h"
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
        ads->setInterstitialTimes(1.0f, 2.0f);
        dismissBannerAd();
        dismissRectangleAd();
        dismissIconAd();
        setAdService(ads);
    }
    void TearDown() override
    {
        app->stepFrames(200, 0.1);
        setAdService(nullptr);
        HeadlessAppTest::TearDown();
    }

    CAdView* ads = nullptr;
};

TEST_F(AdViewTest, TheViewStaysWhileABannerOrRectangleIsUpAndIconsRideOnIt)
{
    showIconAd();
    EXPECT_TRUE(ads->isAttached());
    EXPECT_TRUE(ads->areIconsShown());
    showBannerAd();
    showBannerAd();
    EXPECT_TRUE(ads->isBannerShown());
    // Dismissing the banner with no rectangle takes the whole view, icons included.
    dismissBannerAd();
    EXPECT_FALSE(ads->isAttached());
    EXPECT_FALSE(ads->areIconsShown());
    showIconAd();
    EXPECT_TRUE(ads->areIconsShown());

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
    const int loads = ads->getPopupLoadCount();
    showInterstitialAd(); // not ready yet: only reloads
    EXPECT_EQ(ads->getPopupShowCount(), 0);
    EXPECT_EQ(ads->getPopupLoadCount(), loads + 1);
    app->stepFrames(12, 0.1);
    ASSERT_TRUE(ads->isPopupReady());
    showInterstitialAd();
    EXPECT_EQ(ads->getPopupShowCount(), 1);
    EXPECT_TRUE(ads->isPopupShowing());
    EXPECT_NE(engine::plugin::PluginWindow::getKeyWindow(),
              engine::plugin::PluginWindow::getApplicationWindow());
    app->stepFrames(25, 0.1);
    EXPECT_FALSE(ads->isPopupShowing());
    EXPECT_EQ(engine::plugin::PluginWindow::getKeyWindow(),
              engine::plugin::PluginWindow::getApplicationWindow());
    EXPECT_EQ(ads->getPopupLoadCount(), loads + 2);
    app->stepFrames(12, 0.1);
    EXPECT_TRUE(ads->isPopupReady());
}

TEST_F(AdViewTest, NothingHappensWithoutAnAdService)
{
    setAdService(nullptr);
    showBannerAd();
    showInterstitialAd();
    EXPECT_FALSE(ads->isBannerShown());
    EXPECT_EQ(ads->getPopupShowCount(), 0);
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
    gameCenter->loadScriptFromSettings();
    ranking->setup();
    ASSERT_TRUE(ranking->isAvailable());
    ranking->reportScore(CRankingManager::kLeaderboardId, 9999999999ull);
    ranking->showLeaderboard();
    ASSERT_EQ(gameCenter->getReportedScores().size(), 1u);
    EXPECT_EQ(gameCenter->getReportedScores()[0].first, "tarvilopeng.quorax.lb.01");
    EXPECT_EQ(gameCenter->getReportedScores()[0].second, 9999999999ull); // past 32 bits, whole
    EXPECT_EQ(gameCenter->getShowCount(), 1);

    setLeaderboardService(nullptr);
    EXPECT_FALSE(ranking->isAvailable());
    gameCenter->reset();
    engine::PlatformSettings::reset();
}

} // namespace
