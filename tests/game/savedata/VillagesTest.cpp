/*
 * Checks the rules that join several sections with the map: reviving villages, quests, timers, the
 * temple and its fever, offerings gathered while away, and guide missions. All tests share one
 * small world built in SetUp, so ids and coordinates in the tests refer to that map. They put the
 * sections into a state, call a rule through data(), and read the result from the same sections.
 * Time passes either as the argument of an update call or by moving mNow.
 */
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseRummyMission.h"

#include "RulesTestSupport.h"

namespace
{

using savedatatest::RulesFixture;

// Map 1: town 1 at (2, 2), small village 31 at (10, 2), the start village 67 at (20, 20), a power spot (1)
// at (30, 2), a shrine (1) at (30, 10); two small rocks and a big ice; an event-gimmick flag 1 on the first
// rock; a mission area 2 of two cells.
class VillagesTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(1,
                  [](qxtest::MapBuilder& b)
                  {
                      // An object takes its cell, its size, its type (1 village, 2 power spot, 3
                      // shrine) and its id. Gimmicks take a kind, 1 for a small rock and 4 for the
                      // big ice. Flags take a type, 1 for an event gimmick and 4 for a mission
                      // area, and an id.
                      b.placeObject(2, 2, 2, 2, 1, 1)
                          .placeObject(10, 2, 1, 1, 1, 31)
                          .placeObject(20, 20, 2, 2, 1, 67)
                          .placeObject(30, 2, 1, 1, 2, 1)
                          .placeObject(30, 10, 1, 1, 3, 1)
                          .placeGimmick(5, 15, 1)
                          .placeGimmick(7, 15, 1)
                          .placeGimmick(9, 15, 4)
                          .placeFlag(5, 15, 1, 1)
                          .placeFlag(15, 15, 4, 2)
                          .placeFlag(16, 15, 4, 2);
                  });
    }

    CSavedataVillage* villages() { return data().getSavedataVillage(); }
    CSavedataTemple* temple() { return data().getSavedataTemple(); }
};

TEST_F(VillagesTest, RevivingAVillage)
{
    // Takes the village from ruins to level 1, marks it as new and makes the population grow.
    data().reviveVillage(31);
    EXPECT_EQ(villages()->getLevel(31), 1u);
    EXPECT_TRUE(villages()->isNew(31));
    EXPECT_GT(data().getPopulationRate(), 0.0f);
}

// The level picks the quest: level 2 offers quests[1]. With three quests nothing is left at level
// 4, and ruins at level 0 offer none.
TEST_F(VillagesTest, TownsOfferTheirQuestsInOrder)
{
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(1);
    ASSERT_EQ(quests.size(), 3u);
    EXPECT_FALSE(data().hasQuest(1)) << "ruins";
    villages()->setLevel(1, 2);
    EXPECT_EQ(data().getCurrentQuest(1).id, quests[1].id);
    villages()->setLevel(1, 4);
    EXPECT_FALSE(data().hasQuest(1)) << "at its top level";
    villages()->setLevel(31, 1);
    EXPECT_FALSE(data().hasQuest(31)) << "small villages have no quests";
}

// A right and a wrong answer start the same wait of 1800; only the right one raises the level,
// clears the quest and reports an achievement.
TEST_F(VillagesTest, AnsweringAQuestRaisesTheTownAndStartsTheSameWait)
{
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(1);
    villages()->setLevel(1, 1);
    data().failQuest(quests[0].id);
    EXPECT_EQ(villages()->getLevel(1), 1u);
    EXPECT_EQ(villages()->getEventTime(1), 1800u);
    EXPECT_FALSE(data().getSavedataQuest()->isCleared(quests[0].id));
    EXPECT_TRUE(mRecorders.achievementKinds.empty());

    // The wait is reset so that the 1800 checked below can only come from completeQuest.
    villages()->setEventTime(1, 0);
    data().completeQuest(quests[0].id);
    EXPECT_EQ(villages()->getLevel(1), 2u);
    EXPECT_EQ(villages()->getEventTime(1), 1800u);
    EXPECT_TRUE(data().getSavedataQuest()->isCleared(quests[0].id));
    EXPECT_EQ(mRecorders.achievementKinds, std::vector<AchievementCondition>{AchievementCondition::kQuest});

    // The wait depends on the level of the town: 28800 at the top level against 1800 before.
    villages()->setLevel(1, 4);
    EXPECT_EQ(data().getVillageEventInterval(1), 28800u);
    // Both greeting upgrades carry level 1 in the table, so the longer wait of level 2 never comes.
    unlockKind(AbilityKind::kGreet, 1);
    EXPECT_EQ(data().getVillageEventInterval(1), 28800u);
    data().restartVillageEventTime(1);
    EXPECT_EQ(villages()->getEventTime(1), 28800u);
}

TEST_F(VillagesTest, VillageTimersRunOnlyForRevivedVillages)
{
    villages()->setLevel(1, 1);
    villages()->setEventTime(1, 100);
    villages()->setItemTime(1, 30);
    villages()->setEventTime(31, 100);
    // Town 1 goes from 100 to 50 and its item time from 30 to 0. Village 31 is still in ruins, so
    // its 100 stays.
    data().updateVillages(50);
    EXPECT_EQ(villages()->getEventTime(1), 50u);
    EXPECT_EQ(villages()->findUnit(1)->itemtime, 0u);
    EXPECT_EQ(villages()->getEventTime(31), 100u);
}

TEST_F(VillagesTest, ItemFramesAndCategories)
{
    EXPECT_EQ(data().getVillageItemCount(31), 0u);
    villages()->setLevel(31, 1);
    EXPECT_EQ(data().getVillageItemCount(31), 1u);
    // The start village has no item frame even when its level is raised.
    villages()->setLevel(67, 1);
    EXPECT_EQ(data().getVillageItemCount(67), 0u);
    // Indexed by level: a town gains one frame per level up to three, so level 4 adds none.
    const unsigned want[] = {0, 1, 2, 3, 3};
    for (uint32_t level = 0; level <= 4; ++level)
    {
        villages()->setLevel(1, level);
        EXPECT_EQ(data().getVillageItemCount(1), want[level]) << level;
    }
    // Category 0 accepts any category. The loop has left town 1 at level 4, so it counts here
    // along with village 31.
    EXPECT_TRUE(data().hasRevivedVillageOfCategory(0));
    EXPECT_TRUE(data().hasRevivedVillageOfCategory(1)) << "town 1 and village 31 sell food";
    EXPECT_FALSE(data().hasRevivedVillageOfCategory(5));
    EXPECT_TRUE(data().isPriorityAvailable(1));
}

// The price in wings falls as the charge grows: 10 at 0, 6 at 1800, 1 at 3599 and nothing at the
// full 3600.
TEST_F(VillagesTest, FeverChargeAndPrice)
{
    data().updateTemple(1800);
    EXPECT_FLOAT_EQ(temple()->getFeverCharge(), 1800.0f);
    EXPECT_EQ(data().getFeverChargeWingCost(), 6u);
    // 1800 + 5000 is cut to 3600, the full charge, well below the cap of the section itself.
    data().updateTemple(5000);
    EXPECT_FLOAT_EQ(temple()->getFeverCharge(), 3600.0f);
    EXPECT_EQ(data().getFeverChargeWingCost(), 0u);
    temple()->setFeverCharge(0.0f);
    EXPECT_EQ(data().getFeverChargeWingCost(), 10u);
    temple()->setFeverCharge(3599.0f);
    EXPECT_EQ(data().getFeverChargeWingCost(), 1u);

    unlockKind(AbilityKind::kFever, 2);
    // Starting spends the whole charge and adds one to the log.
    data().startFever();
    EXPECT_FLOAT_EQ(temple()->getFeverTime(), 21.0f);
    EXPECT_FLOAT_EQ(temple()->getFeverCharge(), 0.0f);
    EXPECT_EQ(data().getSavedataLog()->getFever(), 1u);
    // The step of 100 is longer than the 21 left, yet none of the remainder goes into the charge.
    data().updateTemple(100);
    EXPECT_FLOAT_EQ(temple()->getFeverCharge(), 0.0f) << "no charge while the fever runs";
}

TEST_F(VillagesTest, TempleItemsAndVisitors)
{
    // The same item twice: taking it removes one and moves it to the stock.
    temple()->addItem(5);
    temple()->addItem(5);
    data().takeTempleItem(5);
    CSavedataItem* items = data().getSavedataItem();
    EXPECT_TRUE(items->isNew(5));
    EXPECT_EQ(items->getStock(5), 1u);
    EXPECT_EQ(items->getGet(5), 1u);
    EXPECT_EQ(temple()->getItemCount(), 1u);
    // Takes the mark away by hand, so that the second find could be seen to set it again.
    items->setNew(5, false);
    data().takeTempleItem(5);
    EXPECT_FALSE(items->isNew(5)) << "only a first find is new";

    unlockKind(AbilityKind::kVisitors, 5);
    user()->setPopulation(50000);
    const auto range = data().getVisitorIntervalRange();
    EXPECT_FLOAT_EQ(range.first, 5.5f);
    EXPECT_FLOAT_EQ(range.second, 6.0f);
    temple()->setPriority(2);
    EXPECT_EQ(data().getHelperCharacterId(), 305u);
}

TEST_F(VillagesTest, OfferingsGatheredWhileAway)
{
    // Five free slots at table level 0 (20 slots): fill 15.
    for (int i = 0; i < 15; ++i)
        temple()->addItem(1);
    ASSERT_EQ(data().getTempleFreeSlotCount(), 5u);
    ASSERT_TRUE(data().hasTempleFreeSlot());
    unlockKind(AbilityKind::kVisitors, 5); // longest 6 s; population 10: shortest 6 s
    user()->setPopulation(10);
    user()->setTutorialFlag(9, true);
    data().startBackgroundItemCollection();
    // 5 slots x 6 s x 1.5.
    EXPECT_EQ(time()->getBgItemFinish() - time()->getBgItemStart(), 45u);
    // At 6 x 1.5 = 9 s for one offering, 20 s give 2 whole ones.
    mNow += 20;
    EXPECT_EQ(data().collectBackgroundItems(), 2u);
    EXPECT_EQ(time()->getBgItemStart(), 0u);
    data().startBackgroundItemCollection();
    // An hour would be enough for 400 offerings, but the result stops at 5.
    mNow += 3600;
    EXPECT_EQ(data().collectBackgroundItems(), 5u);
    // Collecting also resets the start time, so a second call finds nothing to gather.
    EXPECT_EQ(data().collectBackgroundItems(), 0u);
}

// Conditions are read from the state of the map and the villages, so the order of the changes
// below matters.
TEST_F(VillagesTest, GuideMissionConditions)
{
    EXPECT_EQ(data().getClearedGimmickCount(1, 1), 0u);
    setGimmickCleared(1, 5, 15);
    setGimmickCleared(1, 10, 16); // a covered cell of the big ice: not its anchor
    EXPECT_EQ(data().getClearedGimmickCount(1, 1), 1u);
    EXPECT_EQ(data().getClearedGimmickCount(1, 4), 0u);

    EXPECT_FALSE(data().isMissionAreaGreen(1, 2));
    // The area has two cells, and it counts as green once both are.
    setGreen(1, 15, 15);
    setGreen(1, 16, 15);
    EXPECT_TRUE(data().isMissionAreaGreen(1, 2));
    EXPECT_TRUE(data().isMissionAreaGreen(1, 7)) << "no such area";

    // Missions of map 1: 101 green 100, 104 rocks 5, 106 village 31, 111 event gimmick 1, 112 all restored.
    EXPECT_TRUE(data().isRummyMissionCleared(111));
    EXPECT_FALSE(data().isRummyMissionCleared(101));
    EXPECT_FALSE(data().isRummyMissionCleared(104));
    EXPECT_FALSE(data().isRummyMissionCleared(106));
    villages()->setLevel(31, 1);
    EXPECT_TRUE(data().isRummyMissionCleared(106));
    EXPECT_FALSE(data().isRummyMissionCleared(112));
    // 0 is no mission and so is not cleared.
    EXPECT_FALSE(data().isRummyMissionCleared(0));
}

} // namespace
