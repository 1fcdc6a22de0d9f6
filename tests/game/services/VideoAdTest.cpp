/*
 * Tests when a rewarded video is offered and what a finished one does to the save. The first two
 * fixture tests call the manager's callbacks directly, so each gate and each reward amount is
 * checked alone; the third runs setup, show and reward through the scripted VideoAdClient by
 * stepping frames. Time comes from the fixture's own clock, which frame stepping does not advance.
 * A last test, outside the fixture, checks that the kizuna manager reports zero for four reward
 * kinds.
 */
#include "game/services/CVideoAdManager.h"

#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "engine/plugin/AdColonyAdsManager.h"
#include "engine/plugin/platform/VideoAdClient.h"
#include "engine/plugin/protocols/PluginManager.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "support/GameSaveFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using engine::plugin::VideoAdClient;

constexpr uint32_t kNow = 1700000000;

class VideoAdTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the save is used.
        if (HasFatalFailure())
            return;
        resetPlugins();
        // The lambda reads the member on each call and holds this, so TearDown must remove it
        // before the fixture goes.
        CSavedataUtility::setTimeSource([this] { return now; });
        user()->setTutorialFlag(9, true);
        VideoAdClient::ZoneScript script;
        script.availableAfter = 0.5f;
        script.playSeconds = 1.0f;
        script.rewardAmount = 30;
        // Set after resetPlugins, which destroys the client instance, and before any test calls
        // setup().
        VideoAdClient::getInstance()->setDefaultScript(script);
        CVideoAdManager::setRewardPresenter([this](int amount) { presented.push_back(amount); });
        manager = TSingleton<CVideoAdManager>::getInstance();
        // The manager is a singleton that resetPlugins does not destroy, so availability left by
        // an earlier test is withdrawn here.
        manager->onAvailabilityChange(false, "", "");
    }

    void TearDown() override
    {
        CVideoAdManager::setRewardPresenter(nullptr);
        CSavedataUtility::setTimeSource(nullptr);
        resetPlugins();
        GameSaveTest::TearDown();
    }

    static void resetPlugins()
    {
        AdColonyAdsManager::destroyInstance();
        engine::plugin::PluginManager::destroyInstance();
        VideoAdClient::destroyInstance();
        engine::PlatformSettings::reset();
    }

    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }

    uint32_t now = kNow;
    std::vector<int> presented;
    CVideoAdManager* manager = nullptr;
};

TEST_F(VideoAdTest, OfferedOnlyAfterMoreThanTenMinutesSinceTheLastReward)
{
    manager->onAvailabilityChange(true, "vz1", "");
    // With the zone available and the tutorial flag set, only the stamp decides: 600 s ago is
    // still too soon, 601 s is enough.
    CSavedataUtility::sharedSavedataTime()->setVideo(kNow - 600);
    EXPECT_FALSE(manager->canShow());
    CSavedataUtility::sharedSavedataTime()->setVideo(kNow - 601);
    EXPECT_TRUE(manager->canShow());
    // A clock set back before the stamp counts as long ago.
    CSavedataUtility::sharedSavedataTime()->setVideo(kNow + 50);
    EXPECT_TRUE(manager->canShow());

    // The stamp is still one that allows a video, so the count alone decides: 9 passes, 10 is the
    // limit.
    CSavedataUtility::sharedSavedataLog()->setVideo(9);
    EXPECT_TRUE(manager->canShow());
    CSavedataUtility::sharedSavedataLog()->setVideo(10);
    EXPECT_FALSE(manager->canShow());
    CSavedataUtility::sharedSavedataLog()->setVideo(0);

    user()->setTutorialFlag(9, false);
    EXPECT_FALSE(manager->canShow());
    user()->setTutorialFlag(9, true);
    // The flag is back and the count is 0, so the refusal comes from availability alone. The zone
    // passed with false is not kept.
    manager->onAvailabilityChange(false, "vz1", "");
    EXPECT_FALSE(manager->canShow());
    EXPECT_EQ(manager->getZoneName(), "");
}

TEST_F(VideoAdTest, TheRewardAddsStaminaWithinTheCapAndIsRecorded)
{
    user()->setStaminaMax(40);
    user()->setStamina(10);
    CSavedataUtility::sharedSavedataLog()->setVideo(2);
    // 10 + 30 lands exactly on the cap of 40. The count goes from 2 to 3, and the clean dirty flag
    // shows the user data was saved.
    manager->onAdColonyV4VCReward(true, "Stamina", 30);
    EXPECT_EQ(user()->getStamina(), 40u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataTime()->getVideo(), kNow);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getVideo(), 3u);
    EXPECT_FALSE(user()->isDirty());
    EXPECT_EQ(presented, (std::vector<int>{30}));
    EXPECT_EQ(CVideoAdManager::getRewardMessage(30), "体力回复了 30 ！");

    // An unsuccessful result counts nothing and presents nothing: the final list has no entry for
    // it.
    manager->onAdColonyV4VCReward(false, "Stamina", 30);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getVideo(), 3u);

    // The network's number is clamped before it meets the stamina.
    user()->setStamina(5);
    // -20 becomes 0, so stamina stays 5, yet the presenter is still called with 0.
    manager->onAdColonyV4VCReward(true, "Stamina", -20);
    EXPECT_EQ(user()->getStamina(), 5u);
    // The amount is cut to 9999 first, then 5 + 9999 is capped at 40; the presenter gets 9999, not
    // the 35 actually gained.
    manager->onAdColonyV4VCReward(true, "Stamina", 2000000000);
    EXPECT_EQ(user()->getStamina(), 40u);
    EXPECT_EQ(presented, (std::vector<int>{30, 0, 9999}));
}

TEST_F(VideoAdTest, AVideoPlaysThroughTheNetworkStandInAndRewards)
{
    // A cap of 50 leaves room above 10 + 30 = 40, so a second payout would show in the last check.
    user()->setStaminaMax(50);
    user()->setStamina(10);
    CSavedataUtility::sharedSavedataTime()->setVideo(kNow - 4000);
    manager->setup();
    EXPECT_EQ(VideoAdClient::getInstance()->getAppId(), AdColonyAdsManager::getApplicationIdSetting());
    EXPECT_FALSE(manager->canShow());
    app->stepFrames(40);
    ASSERT_TRUE(manager->canShow());
    manager->show();
    EXPECT_EQ(VideoAdClient::getInstance()->getLastPlayRequest().zoneId, manager->getZoneName());
    EXPECT_FALSE(VideoAdClient::getInstance()->getLastPlayRequest().prePopup);
    EXPECT_FALSE(VideoAdClient::getInstance()->getLastPlayRequest().postPopup);
    app->stepFrames(120);
    EXPECT_EQ(user()->getStamina(), 40u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getVideo(), 1u);
    // Straight after a reward nothing more is offered.
    app->stepFrames(60);
    // The clock still reads kNow, the moment of the reward, so the ten-minute wait has not begun
    // to run down.
    EXPECT_FALSE(manager->canShow());
    // Calling show() despite the refusal must not pay again.
    manager->show();
    app->stepFrames(120);
    EXPECT_EQ(user()->getStamina(), 40u);
}

TEST(KizunaManagerTest, EveryRewardKindCountsNothing)
{
    CKizunaManager* kizuna = TSingleton<CKizunaManager>::getInstance();
    EXPECT_EQ(kizuna, TSingleton<CKizunaManager>::getInstance());
    for (auto kind : {CKizunaManager::kRewardWing, CKizunaManager::kRewardStaminaMax,
                      CKizunaManager::kRewardGp, CKizunaManager::kRewardGoddess})
        EXPECT_EQ(kizuna->getRewardCount(kind), 0u);
}

} // namespace
