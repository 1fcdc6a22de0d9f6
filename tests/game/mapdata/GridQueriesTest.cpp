/*
 * Builds a small 40 x 30 world in code and checks the cell searches of the map database against
 * it: plain neighbourhoods, desert spread, spring and bridge runs, and filters by object, gimmick,
 * flag, land and character position. The layout is installed anew for each fixture test, while
 * greened cells, cleared gimmicks and owned abilities live in separate save objects handed to the
 * queries that need them. Many checks compare whole lists, so the order of the results is tested
 * along with their content.
 */
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"

#include "support/GameWorldBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace
{

using Point = std::pair<int, int>;

// Keeps the order of the cells, so comparing the result also checks the order in which a query
// returned them.
std::vector<Point> pointsOf(const std::vector<CMapData>& cells)
{
    std::vector<Point> points;
    for (const CMapData& cell : cells)
        points.emplace_back(static_cast<int>(cell.gridPoint.x), static_cast<int>(cell.gridPoint.y));
    return points;
}

std::vector<uint32_t> idsOf(const std::vector<CMapData>& cells)
{
    std::vector<uint32_t> ids;
    for (const CMapData& cell : cells)
        ids.push_back(cell.id);
    return ids;
}

engine::Vec2 at(int x, int y)
{
    return engine::Vec2(static_cast<float>(x), static_cast<float>(y));
}

// One 40 x 30 map: a village 2 x 2 at (10, 4) (id 3), a second village at (20, 4) (id 5), a power spot
// at (30, 4), a shrine at (34, 4) (id 2), small and big rocks, a big ice, a treasure, a straight run of five
// springs at (5..9, 20), a bridge ring, flags and character positions; row 29 is not land.
class GridQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed install leaves SetUp here with the save pointers still null, which is why
        // TearDown tests them before releasing.
        ASSERT_TRUE(
            qxtest::installWorld(1,
                                 [](qxtest::MapBuilder& b)
                                 {
                                     // The arguments are column, row, width, height, kind and id;
                                     // kind 1 is a village, 2 the power spot and 3 the shrine.
                                     b.placeObject(10, 4, 2, 2, 1, 3)
                                         .placeObject(20, 4, 1, 1, 1, 5)
                                         .placeObject(30, 4, 1, 1, 2, 1)
                                         .placeObject(34, 4, 1, 1, 3, 2)
                                         .placeGimmick(15, 10, 1)
                                         .placeGimmick(17, 10, 2)
                                         .placeGimmick(20, 10, 4)
                                         .placeGimmick(23, 10, 7);
                                     for (int x = 5; x <= 9; ++x)
                                         b.placeSpringBridge(x, 20, 1);
                                     // A 2 x 2 ring of bridges.
                                     b.placeSpringBridge(30, 20, 2)
                                         .placeSpringBridge(31, 20, 2)
                                         .placeSpringBridge(30, 21, 2)
                                         .placeSpringBridge(31, 21, 2);
                                     // Column, row, flag type and flag number: two flags share
                                     // type 4 and number 1, and one has type 5 and number 7.
                                     b.placeFlag(2, 2, 4, 1).placeFlag(3, 2, 4, 1).placeFlag(4, 2, 5, 7);
                                     b.placeCharacterPosition(6, 6, 1).placeCharacterPosition(7, 7, 2);
                                     for (int x = 0; x < 40; ++x)
                                         b.setLand(x, 29, false);
                                 }));
        mMap = CDatabase::sharedDatabaseMap(1);
        mSave = new CSavedataMap(1);
        mUpgrade = new CSavedataUpgrade();
    }

    void TearDown() override
    {
        if (mSave)
            mSave->release();
        if (mUpgrade)
            mUpgrade->release();
        // Comes last, after the save objects made on top of this world are gone.
        qxtest::uninstallWorld();
    }

    // Ids count from 1 in reading order, so (5, 5) is 5 + 5 * 40 + 1 = 206. The unit is a local
    // copy and must be written back with setUnit to take effect.
    void green(int x, int y)
    {
        CSavedataMap::Unit unit = mSave->getUnit(static_cast<uint32_t>(x + y * 40 + 1));
        unit.green = true;
        mSave->setUnit(unit);
    }

    // Marks only the named cell, so for a gimmick of several cells pass its top-left cell, the
    // anchor.
    void clearGimmick(int x, int y)
    {
        CSavedataMap::Unit unit = mSave->getUnit(static_cast<uint32_t>(x + y * 40 + 1));
        unit.gimmick = true;
        mSave->setUnit(unit);
    }

    // Makes the first upgrade of the kind visible in mUpgrade, the object desert() passes to the
    // search.
    void own(AbilityKind kind)
    {
        mUpgrade->setVisible(CDatabase::sharedDatabaseUpgrade()->getDataListByKind(kind).front().id, true);
    }

    // Searches with the fixture's own save objects, so earlier calls of green(), clearGimmick()
    // and own() shape the result.
    std::vector<CMapData> desert(int x, int y, unsigned radius, bool strengthened)
    {
        return mMap->getDesertLandDataAroundGridPoint(at(x, y), radius, strengthened, mSave, mUpgrade);
    }

    // Borrowed from the shared database and not released here, unlike the two save objects below.
    const CDatabaseMap* mMap = nullptr;
    CSavedataMap* mSave = nullptr;
    CSavedataUpgrade* mUpgrade = nullptr;
};

// A radius r reaches cells up to r - 1 steps away, which gives 2 * d * (d + 1) + 1 cells for d = r
// - 1 when no edge cuts them: radius 3 gives 13 and radius 8 gives 113. Radius 0 behaves like 1
// and gives the start alone.
TEST_F(GridQueriesTest, CellsAroundAPoint)
{
    EXPECT_EQ(pointsOf(mMap->getDataAroundGridPoint(at(0, 0), 2)),
              (std::vector<Point>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(mMap->getDataAroundGridPoint(at(5, 5), 2).size(), 5u);
    EXPECT_EQ(mMap->getDataAroundGridPoint(at(5, 5), 3).size(), 13u);
    EXPECT_EQ(mMap->getDataAroundGridPoint(at(20, 15), 8).size(), 113u) << "Manhattan distance up to 7";
    for (unsigned radius : {0u, 1u})
        EXPECT_EQ(pointsOf(mMap->getDataAroundGridPoint(at(5, 5), radius)), (std::vector<Point>{{5, 5}}));
    EXPECT_EQ(pointsOf(mMap->getDataAroundGridPoint(at(1, 0), 2)),
              (std::vector<Point>{{0, 0}, {1, 0}, {2, 0}, {1, 1}}));
    // A radius past the map's size covers it once, quickly.
    EXPECT_EQ(mMap->getDataAroundGridPoint(at(20, 15), CDatabaseMap::kUnlimitedRadius).size(), 1200u);
    const std::vector<CMapData> around = mMap->getDataAroundGridPoint(at(5, 5), 3);
    for (const CMapData& cell : around)
    {
        const int distance = std::abs(static_cast<int>(cell.gridPoint.x) - 5) +
                             std::abs(static_cast<int>(cell.gridPoint.y) - 5);
        // The radius left on arrival: 3 on the start cell and 1 on the outermost ones.
        EXPECT_EQ(cell.searchRadius, 3u - static_cast<unsigned>(distance));
    }
    EXPECT_TRUE(std::is_sorted(around.begin(), around.end()));
}

// Negative, too large, fractional and NaN coordinates all have to be refused before they become a
// list index. The last real cell, (39, 29), still resolves: 39 + 29 * 40 + 1 = 1200.
TEST_F(GridQueriesTest, PointsOutsideTheMapFindNothing)
{
    for (const engine::Vec2& p :
         {at(40, 0), at(0, 30), at(-1, 3), engine::Vec2(2.5f, 3.0f), engine::Vec2(NAN, 1.0f)})
    {
        EXPECT_EQ(mMap->getMapData(p).id, 0u);
        EXPECT_TRUE(mMap->getDataAroundGridPoint(p, 3).empty());
        EXPECT_TRUE(mMap->getSpringMapDataAroundGridPoint(p).empty());
        EXPECT_TRUE(mMap->getDesertLandDataAroundGridPoint(p, 3, true, mSave, mUpgrade).empty());
    }
    EXPECT_EQ(mMap->getMapData(at(39, 29)).id, 1200u);
}

TEST_F(GridQueriesTest, DesertSearch)
{
    // From a green cell: nothing.
    green(5, 5);
    EXPECT_TRUE(desert(5, 5, 3, false).empty());
    // Walled in by green cells: that cell alone.
    green(6, 4);
    green(6, 6);
    // Together with (5, 5), greened above, this closes all four sides of (6, 5).
    green(7, 5);
    EXPECT_EQ(pointsOf(desert(6, 5, 4, false)), (std::vector<Point>{{6, 5}}));

    // Open desert, radius 2: the start first, its four neighbours after.
    const std::vector<CMapData> open = desert(30, 15, 2, false);
    ASSERT_EQ(open.size(), 5u);
    EXPECT_EQ(pointsOf(open).front(), (Point{30, 15}));
    // Non-land stops the spread: row 29.
    for (const CMapData& cell : desert(20, 28, 3, false))
        EXPECT_LT(cell.gridPoint.y, 29.0f);
    // Nearest first.
    const std::vector<CMapData> wide = desert(30, 15, 5, false);
    // Four steps in open desert: 2 * 4 * 5 + 1 = 41.
    EXPECT_EQ(wide.size(), 41u);
    for (size_t i = 1; i < wide.size(); ++i)
    {
        // Compares squared straight-line distance, not steps: (32, 17) is four steps away with 8,
        // and must come before (33, 15), three steps away with 9.
        const auto d = [](const CMapData& c)
        { return (c.gridPoint.x - 30) * (c.gridPoint.x - 30) + (c.gridPoint.y - 15) * (c.gridPoint.y - 15); };
        EXPECT_LE(d(wide[i - 1]), d(wide[i]));
    }
}

// Passing a small rock needs both the strengthened flag and the owned ability; each check removes
// one obstacle at a time. Abilities and cleared cells add up through the test, so the order of the
// blocks matters.
TEST_F(GridQueriesTest, DesertSearchAndGimmicks)
{
    const auto has = [](const std::vector<CMapData>& cells, int x, int y)
    {
        return std::any_of(cells.begin(), cells.end(),
                           [&](const CMapData& c) { return c.gridPoint == at(x, y); });
    };
    // The small rock at (15, 10): without strengthening it stops the spread.
    EXPECT_FALSE(has(desert(14, 10, 3, false), 15, 10));
    EXPECT_FALSE(has(desert(14, 10, 3, true), 15, 10)) << "strengthened, but without the rock ability";
    own(AbilityKind::kBreakRock);
    std::vector<CMapData> found = desert(14, 10, 3, true);
    EXPECT_TRUE(has(found, 15, 10));
    // Two steps away, the limit of radius 3, so the only way to reach it is straight through the
    // rock; a detour would take four.
    EXPECT_TRUE(has(found, 16, 10)) << "the spread goes on past the broken rock";
    // A big rock and a treasure always stop it.
    own(AbilityKind::kBreakBigRock);
    // Strengthened and with the big rock ability owned, yet the search still stops.
    EXPECT_FALSE(has(desert(16, 10, 2, true), 17, 10));
    EXPECT_FALSE(has(desert(22, 10, 2, true), 23, 10));
    // A cleared gimmick is plain desert.
    clearGimmick(17, 10);
    found = desert(16, 10, 4, false);
    EXPECT_TRUE(has(found, 17, 10));
    // Only (17, 10) was marked as cleared. (18, 11) is three steps from the start, and every route
    // that short crosses the rock's own cells.
    EXPECT_TRUE(has(found, 18, 11)) << "the big rock's other cells are cleared through its anchor";
}

// The start has to be a spring itself: (4, 20) finds nothing although it touches the run at (5,
// 20).
TEST_F(GridQueriesTest, SpringsRunInTheOrderTheWaterReachesThem)
{
    EXPECT_TRUE(mMap->getSpringMapDataAroundGridPoint(at(4, 20)).empty());
    const std::vector<CMapData> run = mMap->getSpringMapDataAroundGridPoint(at(6, 20));
    ASSERT_EQ(run.size(), 5u);
    EXPECT_EQ(pointsOf(run).front(), (Point{6, 20}));
    // Both neighbours of the start are one step away, and their order between themselves is left
    // open by comparing a set.
    const std::set<Point> depth1 = {pointsOf(run)[1], pointsOf(run)[2]};
    EXPECT_EQ(depth1, (std::set<Point>{{5, 20}, {7, 20}}));
    EXPECT_EQ(pointsOf(run)[3], (Point{8, 20}));
    EXPECT_EQ(pointsOf(run)[4], (Point{9, 20}));
    for (size_t i = 1; i < run.size(); ++i)
        EXPECT_GE(run[i - 1].searchRadius, run[i].searchRadius);

    EXPECT_TRUE(mMap->getBridgeMapDataAroundGridPoint(at(6, 20)).empty()) << "springs are not bridges";
    // A ring: the walk goes down first, then right, reaching (31, 20) last at depth 3.
    const std::vector<CMapData> ring = mMap->getBridgeMapDataAroundGridPoint(at(30, 20));
    EXPECT_EQ(pointsOf(ring), (std::vector<Point>{{30, 20}, {30, 21}, {31, 21}, {31, 20}}));
}

// A 0 for kind, id, group, flag type or flag number matches anything, and the last flag of the
// object and gimmick queries keeps anchors only.
TEST_F(GridQueriesTest, ObjectGimmickFlagAndLandQueries)
{
    EXPECT_EQ(mMap->getObjectMapData(1, 0, false).size(), 5u) << "every cell of both villages";
    EXPECT_EQ(pointsOf(mMap->getObjectMapData(1, 0, true)), (std::vector<Point>{{10, 4}, {20, 4}}));
    EXPECT_EQ(mMap->getObjectMapData(1, 3, false).size(), 4u);
    // Four anchors: two villages, the power spot and the shrine.
    EXPECT_EQ(mMap->getObjectMapData(0, 0, true).size(), 4u);
    EXPECT_EQ(mMap->getShrineID(), 2u);

    // One anchor per gimmick; springs and bridges are not gimmicks.
    EXPECT_EQ(pointsOf(mMap->getGimmickMapData(0, true)),
              (std::vector<Point>{{15, 10}, {17, 10}, {20, 10}, {23, 10}}));
    // Group numbers are given out when the map is built, so the number is read from the map
    // instead of being written here.
    const uint32_t bigRockGroup = mMap->getMapData(at(17, 10)).groupNo;
    EXPECT_EQ(mMap->getGimmickMapData(bigRockGroup, false).size(), 4u);
    // 1 + 4 + 4 + 1 cells: the small rock, the two 2 x 2 gimmicks and the treasure.
    EXPECT_EQ(mMap->getGimmickMapData(0, false).size(), 10u);

    EXPECT_EQ(mMap->getFlagMapData(4, 1).size(), 2u);
    EXPECT_EQ(mMap->getFlagMapData(0, 0).size(), 3u);
    EXPECT_EQ(mMap->getFlagMapData(5, 0).size(), 1u);

    // 1200 cells less the 40 of row 29.
    EXPECT_EQ(mMap->getLandMapData().size(), 1160u);
    EXPECT_EQ(mMap->getLandOrObjectMapData().size(), 1160u) << "the objects stand on land here";

    // Without a save the position is found regardless of greening; with one, its cell must be
    // green first.
    EXPECT_EQ(mMap->getCharacterPositionMapData(1, nullptr).size(), 1u);
    EXPECT_TRUE(mMap->getCharacterPositionMapData(1, mSave).empty());
    green(6, 6);
    EXPECT_EQ(pointsOf(mMap->getCharacterPositionMapData(1, mSave)), (std::vector<Point>{{6, 6}}));
    // Here 0 is no wildcard: it selects the cells without a position, 1200 less the two placed.
    EXPECT_EQ(mMap->getCharacterPositionMapData(0, nullptr).size(), 1198u);
    EXPECT_EQ(idsOf(mMap->getAllMapData()).size(), 1200u);
}

// Runs without the fixture, on a world with nothing placed, and so has to uninstall that world
// itself.
TEST(GridQueriesWithoutShrine, ShrineIdIsZero)
{
    ASSERT_TRUE(qxtest::installWorld(1, nullptr));
    EXPECT_EQ(CDatabase::sharedDatabaseMap(1)->getShrineID(), 0u);
    qxtest::uninstallWorld();
}

// Uses the save of the shared utility in place of mSave. With nothing green no land is
// recoverable; one green cell at (5, 5) opens its four neighbours, listed in reading order and
// without the green cell itself.
TEST_F(GridQueriesTest, RecoverableLandFollowsTheGreeningRule)
{
    CSavedataUtility* rules = CSavedataUtility::sharedInstance();
    rules->createParts();
    // Choosing map 1 is what the check of sharedCurrentDatabaseMap() further down relies on.
    rules->getSavedataUser()->setMap(1);
    CSavedataMap* save = rules->getSavedataMap(1);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(mMap->getRecoverableLandMapData(save).empty());
    CSavedataMap::Unit unit = save->getUnit(5 + 5 * 40 + 1);
    unit.green = true;
    save->setUnit(unit);
    EXPECT_EQ(pointsOf(mMap->getRecoverableLandMapData(save)),
              (std::vector<Point>{{5, 4}, {4, 5}, {6, 5}, {5, 6}}));
    EXPECT_EQ(CDatabase::sharedCurrentDatabaseMap(), CDatabase::sharedDatabaseMap(1));
    // The utility is shared by the whole process and outlives this test, so its parts are created
    // again after the changes made here.
    rules->createParts();
}

} // namespace
