/*
 * Follows a title from its condition to the banner on the screen. Conditions are read from the
 * save; checking an earned title marks it as cleared and queues it with the notification manager,
 * which shows one banner at a time on the running scene. That manager is shared by the whole
 * process, so the fixture drops it before and after each test. Some tests build their own titles
 * and others take them from the database; the banner tests then step the clock and read state,
 * position and pixels.
 */
#include "UiTestSupport.h"

#include "engine/scene/Layer.h"
#include "engine/text/Label.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/ui/CAchievementNotification.h"

#include <gtest/gtest.h>

namespace
{

// Builds a title that need not be in the database. The id is part of both texts, so a banner can
// be told by its labels: title 11 shows "称号11" and "说明11".
CAchievementData title(unsigned id, AchievementCondition type, uint64_t value)
{
    CAchievementData data;
    data.id = id;
    data.name = "称号" + std::to_string(id);
    data.text = "说明" + std::to_string(id);
    data.type = type;
    data.value = value;
    return data;
}

class AchievementTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        // Comes before the scene and any setAds() call of a test, so the manager is created under
        // the conditions that the test sets.
        freshManager();
        scene = runTestScene();
    }
    void TearDown() override
    {
        // Dropped while the test environment still stands, so that no queued title or banner is
        // carried into the next test.
        freshManager();
        UiTest::TearDown();
    }
    // The banner height is fixed for the life of the manager: each test starts with a new one.
    static void freshManager()
    {
        // The pointer is null as long as nobody has asked for the manager. It must be cleared
        // after the release, or getInstance() could hand out the released object.
        if (CAchievementNotificationManager::mpInstance != nullptr)
        {
            CAchievementNotificationManager::mpInstance->release();
            CAchievementNotificationManager::mpInstance = nullptr;
        }
    }
    static CAchievementNotificationManager* manager()
    {
        return CAchievementNotificationManager::getInstance();
    }
    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }

    uitest::TestScene* scene = nullptr;
};

TEST_F(AchievementTest, ConditionsFollowTheSave)
{
    user()->setRank(2);
    EXPECT_FALSE(isAchievementConditionMet(title(1, AchievementCondition::kRank, 3)));
    user()->setRank(3);
    // The limit itself counts: rank 3 meets a value of 3.
    EXPECT_TRUE(isAchievementConditionMet(title(1, AchievementCondition::kRank, 3)));

    // Population compares all 64 bits.
    user()->setPopulation(4294967296ull);
    // The two numbers are 2^32 and 2^32 + 1. Compared as floats both would round to the same
    // value, and the condition would wrongly be met.
    EXPECT_FALSE(isAchievementConditionMet(title(2, AchievementCondition::kPopulation, 4294967297ull)));
    user()->setPopulation(4294967297ull);
    // A population cut to 32 bits would read 1 here and fall short of the full value.
    EXPECT_TRUE(isAchievementConditionMet(title(2, AchievementCondition::kPopulation, 4294967297ull)));

    CSavedataUtility::sharedSavedataLog()->setRock(5);
    EXPECT_TRUE(isAchievementConditionMet(title(3, AchievementCondition::kRocks, 5)));
    EXPECT_FALSE(isAchievementConditionMet(title(3, AchievementCondition::kRocks, 6)));

    // A value of 0 would satisfy any "at least" comparison, so these two are refused because of
    // their kind alone.
    EXPECT_FALSE(isAchievementConditionMet(title(4, AchievementCondition::kNone, 0)));
    EXPECT_FALSE(isAchievementConditionMet(title(4, static_cast<AchievementCondition>(21), 0)));
}

TEST_F(AchievementTest, KindTwentyOnlyAtRankZero)
{
    unsigned upgradeId = 0;
    // The id is looked up by kind, so the test does not depend on the numbering in the table. The
    // first match is enough, and 0 stands for none found.
    for (const CUpgradeData& upgrade : CDatabase::sharedDatabaseUpgrade()->getDataList())
    {
        if (upgrade.kind == AbilityKind::kStrengthened)
        {
            upgradeId = upgrade.id;
            break;
        }
    }
    ASSERT_NE(upgradeId, 0u);
    user()->setRank(0);
    // Rank 0 alone is not enough; the upgrade has to be owned as well.
    EXPECT_FALSE(isAchievementConditionMet(title(5, AchievementCondition::kEarlyStrengthened, 0)));
    CSavedataUtility::sharedSavedataUpgrade()->setVisible(upgradeId, true);
    EXPECT_TRUE(isAchievementConditionMet(title(5, AchievementCondition::kEarlyStrengthened, 0)));
    user()->setRank(1);
    // The upgrade is still owned, but the title is out of reach once the rank has left 0.
    EXPECT_FALSE(isAchievementConditionMet(title(5, AchievementCondition::kEarlyStrengthened, 0)));
}

TEST_F(AchievementTest, EarnedOnceMarkedAndQueued)
{
    const std::vector<CAchievementData> rankTitles =
        CDatabase::sharedDatabaseAchievement()->getDataListByType(AchievementCondition::kRank);
    ASSERT_FALSE(rankTitles.empty());
    const CAchievementData& rankTitle = rankTitles.front();
    // Keeps the value within the ranks used here and makes the cast to 32 bits below lossless.
    ASSERT_LE(rankTitle.value, 99u);
    user()->setRank(static_cast<uint32_t>(rankTitle.value));
    checkAchievement(rankTitle);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataAchievement()->isCleared(rankTitle.id));
    // No frame has run since the check, so the title still waits in the queue and is not yet on
    // the screen.
    EXPECT_EQ(manager()->getQueue().size(), 1u);
    EXPECT_TRUE(manager()->isScheduled());
    // Earned titles are not tested again.
    checkAchievement(rankTitle);
    EXPECT_EQ(manager()->getQueue().size(), 1u);
}

TEST_F(AchievementTest, TwoTitlesAreAnnouncedOneAfterTheOtherForTheirFullTime)
{
    setAds(false);
    // A value of 0 is met at any rank, so both titles are earned at once and queued in the order
    // of the calls.
    checkAchievement(title(11, AchievementCondition::kRank, 0));
    checkAchievement(title(12, AchievementCondition::kRank, 0));
    // Gives the manager time to take the first title off the queue, which leaves only the second
    // in it.
    frames(2);
    CAchievementNotification* first = manager()->getCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), scene);
    EXPECT_EQ(first->getLocalZOrder(), CAchievementNotificationManager::kBannerZOrder);
    EXPECT_EQ(first->getData().id, 11u);
    EXPECT_EQ(first->getLayout()->mpNameLabel->getString(), "称号11");
    EXPECT_EQ(first->getLayout()->mpTextLabel->getString(), "说明11");
    EXPECT_TRUE(ads.has("icon off"));
    // The scene is 960 units high and the banner's centre rests 80 below the top, at 880.
    EXPECT_FLOAT_EQ(manager()->getBannerY(), 960.0f - 80.0f);
    EXPECT_EQ(manager()->getQueue().size(), 1u);

    // Resting in the middle after the slide in, until 2.3 s have passed.
    wait(0.6f);
    EXPECT_EQ(first->getState(), CAchievementNotification::kStateHold);
    EXPECT_FLOAT_EQ(first->getPositionX(), 320.0f);
    EXPECT_FLOAT_EQ(first->getPositionY(), 880.0f);
    wait(1.5f);
    EXPECT_EQ(first->getState(), CAchievementNotification::kStateSlideOut);
    // A banner sliding out still counts as the current one, so the second title has to wait until
    // it has gone.
    EXPECT_EQ(manager()->getCurrent(), first);
    // Kept, so that the second banner cannot take its address.
    first->retain();
    wait(0.35f);
    CAchievementNotification* second = manager()->getCurrent();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    first->release();
    EXPECT_EQ(second->getData().id, 12u);
    wait(2.4f);
    EXPECT_EQ(manager()->getCurrent(), nullptr);
    // With no banner up and nothing queued, the manager takes itself off the schedule.
    frames(2);
    EXPECT_FALSE(manager()->isScheduled());
}

TEST_F(AchievementTest, BannerSlidesInWithACubicEaseAndStandsLowerWithAds)
{
    setAds(true);
    checkAchievement(title(21, AchievementCondition::kRank, 0));
    frames(1);
    CAchievementNotification* banner = manager()->getCurrent();
    ASSERT_NE(banner, nullptr);
    const float w = banner->getBannerWidth();
    EXPECT_FLOAT_EQ(w, 560.0f);
    // Half way through the slide in (0.25 s of 0.5): 1 - 0.5^3 of the way.
    app->stepFrames(1, 0.25);
    // The banner starts at x = -280, just outside the left edge, and has 600 units to go to 320.
    // With 0.875 of the way done it stands at 245.
    EXPECT_NEAR(banner->getPositionX(), -w / 2 + (320.0f + w / 2) * 0.875f, 0.5f);
    // The ads push the banner down by another 100 units, to 780.
    EXPECT_FLOAT_EQ(banner->getPositionY(), 960.0f - 80.0f - 100.0f);
    // Switching ads off later does not move banners.
    setAds(false);
    checkAchievement(title(22, AchievementCondition::kRank, 0));
    // Long enough for the first banner to leave, so the one looked at below is the second. It
    // stands at 780 too, not at the 880 used without ads.
    wait(2.5f);
    ASSERT_NE(manager()->getCurrent(), nullptr);
    EXPECT_FLOAT_EQ(manager()->getCurrent()->getPositionY(), 780.0f);
}

TEST_F(AchievementTest, BannerFollowsToTheNextScene)
{
    checkAchievement(title(31, AchievementCondition::kRank, 0));
    frames(2);
    CAchievementNotification* banner = manager()->getCurrent();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getParent(), scene);
    uitest::TestScene* next = uitest::TestScene::create();
    // Replaces the scene that the banner is attached to while the banner is still showing.
    run(next);
    frames(2);
    // The same object has to go on, not a new banner for the same title, and it must have a parent
    // again.
    EXPECT_EQ(manager()->getCurrent(), banner);
    EXPECT_NE(banner->getParent(), nullptr);
}

// The rendered banner at rest: its panel (560 x 120 around (320, 880) with ads off) and the title's name.
TEST_F(AchievementTest, RendersThePanelAndTheTitle)
{
    setAds(false);
    checkAchievement(title(41, AchievementCondition::kRank, 0));
    frames(1);
    // Past the slide in of half a second and still within the rest, so the panel stands still
    // while its pixels are read.
    wait(0.7f);
    const auto background = app->pixelAt(20, 880);
    // The panel reaches from x = 40 to 600 and from y = 820 to 940. This point is 8 units inside
    // its lower edge, while x = 20 lies outside on the left.
    const auto panel = app->pixelAt(320, 828);
    EXPECT_TRUE(qxtest::PixelNear(background, {0, 0, 0, 255}, 8));
    EXPECT_FALSE(qxtest::PixelNear(panel, background, 8));
    // With the next line this brackets the left edge at x = 40: the point 20 units inside differs
    // from the background, the one 20 units outside does not.
    EXPECT_FALSE(qxtest::PixelNear(app->pixelAt(60, 880), background, 8));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(20, 880), background, 8));
    // The name's dark strokes around (320, 880 - 60 + 70).
    std::vector<uint8_t> pixels;
    // The area is centred on (320, 890), the middle of the name, and covers 160 by 28.
    ASSERT_TRUE(app->readPixels(240, 876, 160, 28, pixels));
    int dark = 0;
    // Each pixel takes four bytes, and the bound keeps all four within the buffer.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        // Counts dark pixels with a red tint. The lower limit on red leaves out pure black, so an
        // empty black background cannot pass for text.
        dark += (pixels[i] < 140 && pixels[i + 1] < 110 && pixels[i + 2] < 80 && pixels[i] > 40) ? 1 : 0;
    }
    EXPECT_GT(dark, 20);
}

TEST_F(AchievementTest, CheckerChecksTheTitlesOfTheKindFromTheTable)
{
    const std::vector<CAchievementData> rankTitles =
        CDatabase::sharedDatabaseAchievement()->getDataListByType(AchievementCondition::kRank);
    ASSERT_FALSE(rankTitles.empty());
    // High enough for every rank title in the table, so one check must clear them all.
    user()->setRank(99);
    CAchievementChecker::getInstance()->checkAchievements(AchievementCondition::kRank);
    for (const CAchievementData& rankTitle : rankTitles)
    {
        EXPECT_TRUE(CSavedataUtility::sharedSavedataAchievement()->isCleared(rankTitle.id)) << rankTitle.id;
    }
    // No frame runs between the check and this line, so no title has left the queue for the screen
    // yet and the sizes must agree.
    EXPECT_EQ(manager()->getQueue().size(), rankTitles.size());
}

} // namespace
