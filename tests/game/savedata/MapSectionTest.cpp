/*
 * Tests the saved section of one map, which keeps a green and a gimmick flag per cell and one
 * all-recover flag for the map. Each test first installs generated maps in the shared CDatabase,
 * because a section takes the map's cells and land from there. It then works on a section alone,
 * through Section, or on those inside a CSavedata. Cell records are copies: a test reads one with
 * getUnit, changes it and hands it back with setUnit.
 */
#include "game/savedata/CSavedataMap.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedata.h"

#include "SavedataTestSupport.h"

#include <memory>
#include <set>

namespace
{

using savedatatest::SavedataFixture;

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// Map data of width x height cells in row-major order; the cells whose ids are given are land.
std::shared_ptr<CDatabaseMap> makeMapData(unsigned mapNo, const std::set<uint32_t>& land, int width = kWidth,
                                          int height = kHeight)
{
    auto map = std::make_shared<CDatabaseMap>();
    map->mMapNo = mapNo;
    map->mMapSize = engine::Size(static_cast<float>(width), static_cast<float>(height));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            CMapData cell;
            // Ids start at 1 and run along the rows, so in a map 40 wide the cell (3, 2) has the
            // id 3 + 2 * 40 + 1 = 84. Id 0 therefore stays free to mean "no cell".
            cell.id = static_cast<uint32_t>(x + y * width + 1);
            cell.gridPoint = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
            cell.isLand = land.count(cell.id) > 0;
            map->mMapDataList.push_back(cell);
        }
    }
    return map;
}

// Installs map data in the master data for the test and removes it afterwards.
class MapSectionTest : public SavedataFixture
{
protected:
    void installMaps(unsigned count, const std::set<uint32_t>& land)
    {
        // The first function says which map numbers exist, the second builds the data for one of
        // them. Numbers 1 to count are accepted, so the returned total must equal count.
        const unsigned loaded = CDatabase::sharedInstance()->loadMaps(
            [count](unsigned mapNo) { return mapNo <= count; },
            [&land](unsigned mapNo) { return makeMapData(mapNo, land); });
        ASSERT_EQ(loaded, count);
    }

    void TearDown() override
    {
        // The database is shared by the whole process, so maps left in it would reach later tests.
        // With every number refused there is nothing to build, hence the null second argument.
        CDatabase::sharedInstance()->loadMaps([](unsigned) { return false; }, nullptr);
        SavedataFixture::TearDown();
    }
};

// Holds one reference to a section and gives it back with release() at the end of the scope, also
// when an ASSERT leaves the test early.
struct Section
{
    explicit Section(unsigned mapNo) : p(new CSavedataMap(mapNo)) {}
    ~Section() { p->release(); }
    CSavedataMap* operator->() const { return p; }
    CSavedataMap* p;
};

TEST_F(MapSectionTest, FullMapWritesEveryCellKeyAndAllRecover)
{
    installMaps(1, {});
    Section map(1);
    EXPECT_EQ(map->getFileName(), "map1.dat");
    CSavedataBase::FieldMap fields;
    map->writeFields(fields);
    // 40 * 30 = 1200 cells with two keys each, plus "allrecover", make 2401. That leaves no room
    // for a land key.
    EXPECT_EQ(fields.size(), 2401u);
    EXPECT_EQ(fields.count("green_1"), 1u);
    EXPECT_EQ(fields.count("gimmick_1200"), 1u);
    EXPECT_EQ(fields.count("green_1201"), 0u);
    EXPECT_EQ(fields.count("allrecover"), 1u);
}

TEST_F(MapSectionTest, RecoveryRateCountsGreenLandOnly)
{
    installMaps(1, {1, 2, 3, 4, 5, 6, 7});
    Section map(1);
    EXPECT_EQ(map->getRecoveryRate(), 0u);
    for (uint32_t id : {1u, 2u, 3u, 100u}) // cell 100 is not land
    {
        CSavedataMap::Unit unit = map->getUnit(id);
        unit.green = true;
        map->setUnit(unit);
    }
    EXPECT_EQ(map->getGreenCount(), 3u);
    // 3 of 7 land cells are 42.86 percent, and the rate is cut to 42, not rounded. Cell 100 would
    // have made it 4 of 7.
    EXPECT_EQ(map->getRecoveryRate(), 42u);
}

// A share of no land would divide by zero, so the rate has to be 0 here even with a cell set
// green.
TEST_F(MapSectionTest, MapWithoutLandHasRateZero)
{
    installMaps(1, {});
    Section map(1);
    CSavedataMap::Unit unit = map->getUnit(5);
    unit.green = true;
    map->setUnit(unit);
    EXPECT_EQ(map->getGreenCount(), 0u);
    EXPECT_EQ(map->getRecoveryRate(), 0u);
}

TEST_F(MapSectionTest, CellsMissingFromTheTextStayFreshAndLandIsNeverRead)
{
    installMaps(2, {10});
    // Only the user-defaults copy exists here, with no map2.dat written, so load() has to take its
    // text from that copy. Its "land_12" must have no effect, since cell 10 is the only land
    // installed.
    setUserDefault("map2.dat",
                   stored("{\"green_10\":true,\"gimmick_11\":true,\"land_12\":true,\"allrecover\":true}"));
    Section map(2);
    ASSERT_TRUE(map->load());
    EXPECT_TRUE(map->getUnit(10).green);
    EXPECT_TRUE(map->getUnit(11).gimmick);
    EXPECT_FALSE(map->getUnit(12).land);
    EXPECT_FALSE(map->getUnit(13).green);
    EXPECT_FALSE(map->getUnit(13).gimmick);
    EXPECT_TRUE(map->isAllRecover());
}

TEST_F(MapSectionTest, GridPointLooksUpTheCellId)
{
    installMaps(1, {});
    Section map(1);
    CSavedataMap::Unit unit = map->getUnit(3 + 2 * kWidth + 1);
    unit.gimmick = true;
    map->setUnit(unit);
    EXPECT_TRUE(map->getUnitAtGridPoint(engine::Vec2(3, 2)).gimmick);
    EXPECT_EQ(map->getUnitAtGridPoint(engine::Vec2(3, 2)).id, 84u);
    // Outside the map: an empty record.
    for (const engine::Vec2& outside : {engine::Vec2(-1, 0), engine::Vec2(40, 0), engine::Vec2(0, 30)})
    {
        // Each coordinate needs its own range check: by the id formula alone (40, 0) would give
        // 41, which is the real cell (0, 1).
        EXPECT_EQ(map->getUnitAtGridPoint(outside).id, 0u);
    }
}

TEST_F(MapSectionTest, ContainerHoldsOneSectionPerMapAndSavesThem)
{
    installMaps(3, {1, 2});
    CSavedata data;
    EXPECT_EQ(data.getSavedataMap(0), nullptr);
    EXPECT_EQ(data.getSavedataMap(4), nullptr);
    ASSERT_NE(data.getSavedataMap(3), nullptr);
    EXPECT_EQ(data.getSavedataMap(3)->getFileName(), "map3.dat");
    ASSERT_TRUE(data.load());

    CSavedataMap* map2 = data.getSavedataMap(2);
    CSavedataMap::Unit unit = map2->getUnit(2);
    unit.green = true;
    map2->setUnit(unit);
    // Only map 2 was changed, and save(false) must write just that section's file; map1.dat stays
    // absent.
    ASSERT_TRUE(data.save(false));
    EXPECT_EQ(readFile(path("map1.dat")), "<missing>");
    EXPECT_NE(readFile(path("map2.dat")), "<missing>");

    CSavedata again;
    ASSERT_TRUE(again.load());
    // One green cell out of the two land cells gives 50.
    EXPECT_EQ(again.getSavedataMap(2)->getRecoveryRate(), 50u);
    EXPECT_EQ(again.getSavedataMap(1)->getRecoveryRate(), 0u);
}

} // namespace
