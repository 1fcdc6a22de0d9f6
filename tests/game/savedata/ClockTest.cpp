#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMission.h"

#include "RulesTestSupport.h"

#include "support/AllocationCounter.h"

namespace
{

using savedatatest::RulesFixture;

class ClockTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(1);
        // The first step of a new game counts day 1.
        data().updateTime();
    }

    void setStamina(uint32_t stamina, uint32_t max, uint32_t heal)
    {
        user()->setStaminaMax(max);
        user()->setStamina(stamina);
        time()->setHeal(heal);
    }
};

TEST_F(ClockTest, StaminaRecoveryFollowsTheHealCountdown)
{
    struct Case
    {
        uint32_t stamina, max, heal, elapsed, kind13;
        uint32_t wantStamina, wantHeal;
    };
    const Case cases[] = {
        {5, 10, 45, 30, 0, 5, 15},    // within the countdown
        {5, 10, 45, 200, 0, 8, 25},   // points at 45, 105, 165 s
        {9, 10, 10, 1000, 0, 10, 60}, // full: the countdown rests at a whole interval
        {10, 10, 17, 500, 0, 10, 17}, // already full: untouched
        {5, 10, 45, 45, 0, 6, 60},    // exactly on the point
        {5, 10, 10, 55, 3, 7, 45},    // kind 13 at level 3: interval 45 s
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "stamina " << c.stamina << " heal " << c.heal << " elapsed " << c.elapsed);
        newSave();
        data().updateTime();
        unlockKind(AbilityKind::kStaminaHeal, c.kind13);
        setStamina(c.stamina, c.max, c.heal);
        step(c.elapsed);
        EXPECT_EQ(user()->getStamina(), c.wantStamina);
        EXPECT_EQ(time()->getHeal(), c.wantHeal);
        EXPECT_EQ(time()->getUpdate(), mNow);
    }
}

TEST_F(ClockTest, SettingTheClockBack)
{
    setStamina(5, 10, 45);
    time()->setTwitter(100);

    mNow -= 599;
    data().updateTime();
    EXPECT_EQ(time()->getUpdate(), mNow);
    EXPECT_EQ(time()->getTwitter(), 100u);
    EXPECT_EQ(time()->getHeal(), 45u);
    EXPECT_EQ(user()->getStamina(), 5u);
    EXPECT_TRUE(mRecorders.events.empty());

    mNow -= 600;
    data().updateTime();
    EXPECT_EQ(time()->getUpdate(), mNow);
    EXPECT_EQ(time()->getTwitter(), 172800u);
    EXPECT_EQ(time()->getHeal(), 45u);
    EXPECT_EQ(user()->getStamina(), 5u);
    EXPECT_EQ(mRecorders.events, std::vector<std::string>{"倒回时间"});

    // The rewound interval is not regained afterwards either.
    step(30);
    EXPECT_EQ(time()->getHeal(), 15u);
    EXPECT_EQ(user()->getStamina(), 5u);
}

TEST_F(ClockTest, AnUnreadableClockSkipsTheStepWithoutStamping)
{
    setStamina(5, 10, 45);
    const uint32_t stamp = time()->getUpdate();
    const uint32_t before = mNow;
    mNow = 0;
    data().updateTime();
    EXPECT_EQ(time()->getUpdate(), stamp);
    EXPECT_EQ(time()->getTwitter(), 0u);
    EXPECT_TRUE(mRecorders.events.empty());
    // The next good reading counts the whole interval.
    mNow = before + 200;
    data().updateTime();
    EXPECT_EQ(user()->getStamina(), 8u);
}

TEST_F(ClockTest, CalendarDaysCountLoginsAndRuns)
{
    CSavedataLog* log = data().getSavedataLog();
    EXPECT_EQ(log->getLogin(), 1u);
    EXPECT_EQ(log->getSequencial(), 1u);
    EXPECT_EQ(time()->getPlay(), 1u);

    data().getSavedataMission()->setFinish(2);
    user()->setPopulationDaily(50);
    log->setVideo(3);
    step(3600);
    EXPECT_EQ(log->getLogin(), 1u) << "several steps on one day change nothing after the first";
    EXPECT_EQ(data().getSavedataMission()->getFinish(), 2u);

    step(86400);
    EXPECT_EQ(log->getLogin(), 2u);
    EXPECT_EQ(log->getSequencial(), 2u);
    EXPECT_EQ(time()->getPlay(), 2u);
    EXPECT_EQ(data().getSavedataMission()->getFinish(), 0u);
    EXPECT_EQ(user()->getPopulationDaily(), 0u);
    EXPECT_EQ(log->getVideo(), 0u);

    step(86400);
    EXPECT_EQ(log->getSequencial(), 3u);

    step(2 * 86400);
    EXPECT_EQ(log->getLogin(), 4u);
    EXPECT_EQ(log->getSequencial(), 1u) << "a skipped day starts the run again";
    EXPECT_EQ(time()->getPlay(), 5u);
}

TEST_F(ClockTest, NoDayChangeBeforeTheStartDay)
{
    // A start day in the future (the clock was set back past it) never wraps into a huge day count.
    time()->setStart(CSavedataUtility::getDayNumberOf(mNow) + 3);
    step(86400);
    EXPECT_EQ(data().getSavedataLog()->getLogin(), 1u);
    EXPECT_EQ(time()->getPlay(), 1u);
}

TEST_F(ClockTest, TimersAdvanceByTheElapsedTime)
{
    time()->setTwitter(100);
    time()->setTwitterInvisible(20);
    step(50);
    EXPECT_EQ(time()->getTwitter(), 50u);
    EXPECT_EQ(time()->getTwitterInvisible(), 0u);
}

TEST_F(ClockTest, RandomNumbersReplayFromTheGameClock)
{
    CSavedataUtility::seedRandomFromClock();
    const uint32_t first = getRandomUInt32();
    CSavedataUtility::seedRandomFromClock();
    EXPECT_EQ(getRandomUInt32(), first);
    ++mNow;
    CSavedataUtility::seedRandomFromClock();
    EXPECT_NE(getRandomUInt32(), first);
}

TEST_F(ClockTest, StepsAndFramesAllocateNothingOnceSteady)
{
    if (!qxtest::AllocationCounter::available())
        GTEST_SKIP() << "no allocation hook in this build";
    // A late game: every ability, nine open orders, every village revived with its timers running, a
    // festival at each shrine and stamina to regain.
    for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getDataList())
        data().getSavedataUpgrade()->setVisible(row.id, true);
    for (uint32_t id = 1; id <= 9; ++id)
    {
        CSavedataOrder::Unit slot = data().getSavedataOrder()->getUnit(id);
        slot.chara = id;
        slot.item = 1;
        slot.quantity = 3;
        data().getSavedataOrder()->setUnit(slot);
    }
    for (uint32_t id = 1; id <= 67; ++id)
    {
        data().getSavedataVillage()->setLevel(id, 4);
        data().getSavedataVillage()->setEventTime(id, 100000);
    }
    for (uint32_t id = 1; id <= 4; ++id)
    {
        data().getSavedataShrine()->setTime(id, 5000.0f);
        data().getSavedataShrine()->setRate(id, 1.5f);
    }
    setStamina(1, 500, 40);
    data().updatePopulationRate();
    step(1);
    qxtest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
    {
        step(1);
        data().updatePopulation(1.0f / 60);
        data().updateFestivalTimes(1.0f / 60);
    }
    EXPECT_EQ(counter.count(), 0);
}

class BorderGreeningTest : public RulesFixture
{
};

TEST_F(BorderGreeningTest, GreenSpreadsToTouchingLandOfNeighbourMaps)
{
    makeWorld(9,
              [](qxtest::MapBuilder& b)
              {
                  if (b.build()->mMapNo == 6)
                  {
                      b.setLand(0, 5, false);
                  }
              });
    setGreen(5, 39, 4);
    setGreen(5, 39, 5);
    setGreen(5, 20, 0);  // north edge: map 8
    setGreen(3, 39, 10); // east column: never east
    setGreen(9, 10, 0);  // north row: never north
    setGreen(7, 0, 10);  // west column: never west
    ASSERT_TRUE(data().save(true));

    newSave();
    EXPECT_TRUE(isGreen(6, 0, 4));
    EXPECT_FALSE(isGreen(6, 0, 5)) << "not land";
    EXPECT_TRUE(isGreen(8, 20, 29));
    EXPECT_FALSE(isGreen(4, 39, 10));
    EXPECT_FALSE(isGreen(6, 39, 29));
    EXPECT_EQ(map(6)->getGreenCount(), 1u);
    EXPECT_EQ(map(8)->getGreenCount(), 1u);
    EXPECT_EQ(map(4)->getGreenCount(), 0u) << "map 3 has no eastern neighbour, map 7 no western one";
    EXPECT_EQ(map(9)->getGreenCount(), 1u);
}

TEST_F(BorderGreeningTest, CornersReachTwoMapsAndLowerMapsGreenFirst)
{
    makeWorld(9);
    // Map 1's corner greens map 2 (east) and map 4 (north); map 2's new cell then greens map 5 in turn.
    setGreen(1, 39, 0);
    ASSERT_TRUE(data().save(true));
    newSave();
    EXPECT_TRUE(isGreen(2, 0, 0));
    EXPECT_TRUE(isGreen(4, 39, 29));
    EXPECT_TRUE(isGreen(5, 0, 29));
    EXPECT_FALSE(isGreen(5, 39, 29)) << "no diagonal map";
}

TEST_F(BorderGreeningTest, CellsGreenedOnAnAlreadyVisitedMapSpreadNoFurther)
{
    makeWorld(9);
    // Map 5's south-west corner greens map 4 and map 2, both visited before map 5: their new corner
    // cells would touch map 1, which stays desert until the next load.
    setGreen(5, 0, 29);
    ASSERT_TRUE(data().save(true));
    newSave();
    EXPECT_TRUE(isGreen(4, 39, 29));
    EXPECT_TRUE(isGreen(2, 0, 0));
    EXPECT_FALSE(isGreen(1, 39, 0));
    ASSERT_TRUE(data().save(true));
    newSave();
    EXPECT_TRUE(isGreen(1, 39, 0));
}

// One rule: a greening at play turns green, and reports, exactly the cells that the load greens from the
// same green cell on the maps it touches (the load goes on from those, map after map; play does not).
TEST_F(BorderGreeningTest, AGreeningGreensWhatTheLoadWouldSpreadFromTheCell)
{
    using Cell = CSavedataUtility::BorderCell;
    makeWorld(9,
              [](qxtest::MapBuilder& b)
              {
                  if (b.build()->mMapNo == 4)
                      b.setLand(39, 10, false);
              });
    const struct
    {
        unsigned map;
        int x;
        int y;
        std::vector<Cell> greened;
    } cases[] = {
        {5, 10, 10, {{5, 10, 10}}},
        {5, 0, 12, {{5, 0, 12}, {4, 39, 12}}},
        {5, 0, 10, {{5, 0, 10}}}, // the touching cell is not land
        {5, 0, 0, {{5, 0, 0}, {4, 39, 0}, {8, 0, 29}}},
        {5, 39, 29, {{5, 39, 29}, {6, 0, 29}, {2, 39, 0}}},
        {4, 0, 10, {{4, 0, 10}}}, // no map to the west
        {9, 39, 0, {{9, 39, 0}}}, // none to the east or north
    };
    const auto greenCells = [this](const std::vector<unsigned>& maps)
    {
        std::vector<std::pair<unsigned, uint32_t>> cells;
        for (unsigned m : maps)
        {
            for (const CMapData& cell : CDatabase::sharedDatabaseMap(m)->mMapDataList)
            {
                if (map(m)->getUnit(cell.id).green)
                    cells.emplace_back(m, cell.id);
            }
        }
        return cells;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "map " << c.map << " (" << c.x << ", " << c.y << ")");
        newSave();
        user()->setMap(c.map);
        const CSavedataUtility::GreenedCells got = data().greenCell(cellOf(c.map, c.x, c.y));
        ASSERT_EQ(got.count, c.greened.size());
        for (unsigned i = 0; i < got.count; ++i)
        {
            EXPECT_EQ(got.cells[i].mapNo, c.greened[i].mapNo) << i;
            EXPECT_EQ(got.cells[i].x, c.greened[i].x) << i;
            EXPECT_EQ(got.cells[i].y, c.greened[i].y) << i;
        }
        EXPECT_EQ(data().greenCell(cellOf(c.map, c.x, c.y)).count, 0u) << "green already";
        std::vector<unsigned> touched{c.map};
        const CSavedataUtility::BorderCells borders = CSavedataUtility::getBorderNeighbours(c.map, c.x, c.y);
        for (unsigned i = 0; i < borders.count; ++i)
            touched.push_back(borders.cells[i].mapNo);
        const auto atPlay = greenCells(touched);

        newSave();
        setGreen(c.map, c.x, c.y);
        data().spreadGreenAcrossMapBorders();
        EXPECT_EQ(greenCells(touched), atPlay);
    }
}

// The stamina a greening costs is checked and taken in the one call that greens.
TEST_F(BorderGreeningTest, AGreeningTakesItsStaminaOnlyWhenItGreens)
{
    makeWorld(1);
    user()->setMap(1);
    user()->setStamina(1);
    EXPECT_EQ(data().greenCell(cellOf(1, 5, 5), 1).count, 1u);
    EXPECT_EQ(user()->getStamina(), 0u);
    EXPECT_EQ(data().greenCell(cellOf(1, 6, 5), 1).count, 0u) << "no stamina left";
    EXPECT_FALSE(isGreen(1, 6, 5));
    user()->setStamina(3);
    EXPECT_EQ(data().greenCell(cellOf(1, 5, 5), 1).count, 0u);
    EXPECT_EQ(user()->getStamina(), 3u) << "a green cell costs nothing";
    EXPECT_EQ(data().greenCell(cellOf(1, 6, 5)).count, 1u) << "a free greening";
    EXPECT_EQ(user()->getStamina(), 3u);
}

TEST_F(BorderGreeningTest, LoadComputesTheRateAndBordersWhateverTheSectionsGave)
{
    makeWorld(9,
              [](qxtest::MapBuilder& b)
              {
                  if (b.build()->mMapNo == 1)
                  {
                      b.placeObject(3, 3, 1, 1, 1, 31);
                  }
              });
    data().getSavedataVillage()->setLevel(31, 1);
    setGreen(5, 39, 4);
    ASSERT_TRUE(data().save(true));
    // One section's stored text is unreadable: the load reports it, and still the world is computed.
    writeFile(path("combo.dat"), "not a save");
    setUserDefault("combo.dat", "");
    mData = std::make_unique<CSavedataUtility>();
    EXPECT_FALSE(mData->load());
    EXPECT_TRUE(isGreen(6, 0, 4));
    EXPECT_GT(data().getPopulationRate(), 0.0f);
}

} // namespace
