#include "support/HeadlessApp.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CMapManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// The map files live in the fixture folder; they are found as resources by their plain names.
class CDatabaseMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.ok()) << "no headless GL context";
        engine::FileUtils* files = engine::FileUtils::getInstance();
        mPreviousPaths = files->getSearchPaths();
        files->setSearchPaths({std::string(QX_TEST_FIXTURES) + "/mapdata/"});
    }
    void TearDown() override
    {
        if (app.ok())
            engine::FileUtils::getInstance()->setSearchPaths(mPreviousPaths);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Map 1, read once for the whole suite (the tile-map cache keeps it anyway).
    const CDatabaseMap& map1()
    {
        static CDatabaseMap* map = nullptr;
        if (!map)
        {
            map = new CDatabaseMap();
            EXPECT_TRUE(map->load(1));
        }
        return *map;
    }

    static const CMapData& cell(const CDatabaseMap& map, int x, int y)
    {
        return map.mMapDataList.at(size_t(x + y * int(map.mMapSize.width)));
    }

    qxtest::HeadlessApp app{64, 64};
    std::vector<std::string> mPreviousPaths;
};

TEST_F(CDatabaseMapTest, CellsRunInReadingOrderWithTheirIds)
{
    const CDatabaseMap& map = map1();
    EXPECT_EQ(map.mMapNo, 1u);
    EXPECT_EQ(map.mMapSize.width, 40.0f);
    EXPECT_EQ(map.mMapSize.height, 30.0f);
    EXPECT_EQ(map.mTileSize.width, 16.0f);
    ASSERT_EQ(map.mMapDataList.size(), 1200u);
    EXPECT_EQ(map.mMapDataList[0].id, 1u);
    EXPECT_EQ(map.mMapDataList[1199].id, 1200u);
    EXPECT_EQ(map.mMapDataList[1199].gridPoint, engine::Vec2(39, 29));
    EXPECT_EQ(map.getMapData(engine::Vec2(39, 29)).id, 1200u);
    EXPECT_EQ(map.mMapDataList[41].gridPoint, engine::Vec2(1, 1));
    for (size_t i = 0; i < map.mMapDataList.size(); ++i)
        ASSERT_EQ(map.mMapDataList[i].searchRadius, 0u);

    // Lookups outside the grid give the default record instead of reading past the list.
    for (const engine::Vec2& outside : {engine::Vec2(-1, 0), engine::Vec2(40, 0), engine::Vec2(0, 30),
                                        engine::Vec2(0.5f, 0), engine::Vec2(NAN, 1)})
    {
        const CMapData none = map.getMapData(outside);
        EXPECT_EQ(none.id, 0u);
        EXPECT_EQ(none.anchor, nullptr);
    }
    EXPECT_EQ(map.findMapData(40, 0), nullptr);
    EXPECT_EQ(map.findMapData(0, -1), nullptr);
}

TEST_F(CDatabaseMapTest, GimmicksGetOneGroupPerAnchorInReadingOrder)
{
    const CDatabaseMap& map = map1();
    struct Anchor
    {
        int x, y;
        uint32_t gimmick, springBridge, group;
    } const anchors[] = {
        {0, 0, 2, 0, 1},   {5, 0, 1, 0, 2},   {2, 1, 0, 1, 3},   {6, 3, 4, 0, 4},  {20, 5, 5, 0, 5},
        {10, 10, 0, 2, 6}, {12, 12, 0, 0, 0}, {38, 28, 6, 0, 7}, {0, 29, 7, 0, 8},
    };
    for (const Anchor& a : anchors)
    {
        SCOPED_TRACE(testing::Message() << "(" << a.x << ", " << a.y << ")");
        const CMapData& c = cell(map, a.x, a.y);
        EXPECT_TRUE(c.isAnchor);
        EXPECT_EQ(c.gimmickType, a.gimmick);
        EXPECT_EQ(c.springBridgeType, a.springBridge);
        EXPECT_EQ(c.groupNo, a.group);
        // A value outside the table only marks the anchor.
        EXPECT_EQ(c.anchor, a.group ? &c : nullptr);
    }

    // Big gimmicks cover their 2 x 2 block from the top-left cell, which alone is the anchor.
    struct Block
    {
        int x, y;
        uint32_t gimmick, group;
    } const blocks[] = {{0, 0, 2, 1}, {6, 3, 4, 4}, {38, 28, 6, 7}};
    for (const Block& b : blocks)
    {
        for (int dy = 0; dy < 2; ++dy)
        {
            for (int dx = 0; dx < 2; ++dx)
            {
                const CMapData& c = cell(map, b.x + dx, b.y + dy);
                SCOPED_TRACE(testing::Message() << "(" << b.x + dx << ", " << b.y + dy << ")");
                EXPECT_EQ(c.gimmickType, b.gimmick);
                EXPECT_EQ(c.groupNo, b.group);
                EXPECT_EQ(c.anchor, &cell(map, b.x, b.y));
                EXPECT_EQ(c.isAnchor, dx == 0 && dy == 0);
            }
        }
    }
    // Neighbours of a block are untouched.
    EXPECT_EQ(cell(map, 2, 0).groupNo, 0u);
    EXPECT_EQ(cell(map, 8, 3).gimmickType, 0u);
}

// A map naming a gimmick kind without a row says so and leaves the cell without a gimmick, rather than
// holding one that nothing could clear.
TEST_F(CDatabaseMapTest, AnUnknownGimmickTypeIsLeftOutWithAnError)
{
    std::vector<std::string> lines;
    engine::setLogForwarder([&lines](const std::string& line) { lines.push_back(line); });
    CDatabaseMap map;
    const bool loaded = map.load(1);
    engine::setLogForwarder(nullptr);
    ASSERT_TRUE(loaded);
    const CMapData& lava = cell(map, 12, 12);
    EXPECT_EQ(lava.gimmickType, 0u);
    EXPECT_EQ(lava.springBridgeType, 0u);
    EXPECT_EQ(lava.groupNo, 0u);
    EXPECT_EQ(lava.anchor, nullptr);
    const auto unknown = [](const std::string& line)
    { return line.find("unknown gimmick type") != std::string::npos; };
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(), unknown), 1) << "one line for the map";
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), unknown)
                  ->find("map 1: unknown gimmick type \"lava\" at (12, 12): read as no gimmick (cells of "
                         "unknown types: 1)"),
              std::string::npos);
}

TEST_F(CDatabaseMapTest, LandIsMarkedByTheKeyWhateverItsValue)
{
    const CDatabaseMap& map = map1();
    // Land tiles carry "isLand" = "false".
    EXPECT_TRUE(cell(map, 0, 0).isLand);
    EXPECT_TRUE(cell(map, 17, 20).isLand);
    EXPECT_FALSE(cell(map, 1, 1).isLand);
    EXPECT_FALSE(cell(map, 17, 21).isLand);
    size_t land = 0;
    for (const CMapData& c : map.mMapDataList)
        land += c.isLand;
    EXPECT_EQ(land, 41u);
}

TEST_F(CDatabaseMapTest, ObjectsCoverTheirCellsFromOneAnchor)
{
    const CDatabaseMap& map = map1();
    for (int y = 4; y < 6; ++y)
    {
        for (int x = 10; x < 12; ++x)
        {
            const CMapData& c = cell(map, x, y);
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            EXPECT_EQ(c.objectType, 1u);
            EXPECT_EQ(c.objectId, 3);
            EXPECT_EQ(c.anchor, &cell(map, 10, 4));
            EXPECT_EQ(c.isAnchor, x == 10 && y == 4);
            EXPECT_EQ(c.groupNo, 0u);
        }
    }
    EXPECT_EQ(cell(map, 12, 4).objectType, 0u);
    EXPECT_EQ(cell(map, 10, 6).objectType, 0u);
    EXPECT_EQ(map.mVillageIdList, std::vector<uint32_t>({3, 5}));

    EXPECT_EQ(cell(map, 30, 20).objectType, 2u);
    EXPECT_EQ(cell(map, 30, 20).objectId, 7);
    EXPECT_EQ(cell(map, 35, 25).objectType, 3u);
    EXPECT_EQ(cell(map, 36, 25).objectType, 3u);
    EXPECT_EQ(cell(map, 36, 25).anchor, &cell(map, 35, 25));
    EXPECT_FALSE(cell(map, 36, 25).isAnchor);
    // A kind outside the table leaves the type alone but still places the object.
    EXPECT_EQ(cell(map, 3, 27).objectType, 0u);
    EXPECT_EQ(cell(map, 3, 27).objectId, 8);
    EXPECT_TRUE(cell(map, 3, 27).isAnchor);

    // A character position marks its top-left cell only.
    EXPECT_EQ(cell(map, 15, 15).characterPositionNo, 4);
    EXPECT_EQ(cell(map, 16, 15).characterPositionNo, 0);
    EXPECT_EQ(cell(map, 17, 15).characterPositionNo, 0);
}

TEST_F(CDatabaseMapTest, SpecialFlagsFillTheirFieldsOnTheTopLeftCell)
{
    const CDatabaseMap& map = map1();
    struct Flag
    {
        int x, y;
        int32_t type, no;
        bool visible;
        int32_t value;
        const char* boardName;
        const char* boardText;
    } const flags[] = {
        {5, 0, 1, 2, false, 0, "", ""},   {0, 29, 2, 0, false, 30, "", ""},
        {31, 0, 2, 0, false, 1, "", ""},  {32, 0, 2, 0, true, 2, "", ""},
        {33, 0, 2, 0, true, 3, "", ""},   {8, 8, 3, 0, false, 0, "看板", "ようこそ"},
        {9, 9, 4, 3, false, 0, "", ""},   {10, 9, 0, 0, false, 0, "", ""},
        {11, 11, 5, 6, false, 0, "", ""}, {13, 13, 0, 0, false, 0, "", ""},
    };
    for (const Flag& f : flags)
    {
        SCOPED_TRACE(testing::Message() << "(" << f.x << ", " << f.y << ")");
        const CMapData& c = cell(map, f.x, f.y);
        EXPECT_EQ(c.flagType, f.type);
        EXPECT_EQ(c.flagNo, f.no);
        EXPECT_EQ(c.isTreasureVisible, f.visible);
        EXPECT_EQ(c.treasureValue, f.value);
        EXPECT_EQ(c.boardName, f.boardName);
        EXPECT_EQ(c.boardText, f.boardText);
    }
    // The event flag sits on a rock without disturbing it.
    EXPECT_EQ(cell(map, 5, 0).gimmickType, 1u);
}

TEST_F(CDatabaseMapTest, TheCacheParsesEachMapOnce)
{
    map1();
    CMapManager* cache = TSingleton<CMapManager>::getInstance();
    engine::TMXTiledMap* first = cache->getTMX(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->getTMX(1), first);
    // A map that cannot be read leaves no entry; an earlier good entry survives a failed reload.
    EXPECT_EQ(cache->getTMX(999), nullptr);
    EXPECT_EQ(cache->mTMXMaps.count(999), 0u);
    // The data layers are ordinary visible layers of the node the field shows.
    EXPECT_NE(first->getLayer(CDatabaseMap::LAND_LAYER_NAME), nullptr);
    EXPECT_NE(first->getLayer("地面"), nullptr);
}

TEST_F(CDatabaseMapTest, MapsAreCountedUpToTheFirstMissingNumber)
{
    CDatabase database;
    EXPECT_EQ(database.getLoadedMapCount(), 2u);
    ASSERT_NE(database.getDatabaseMap(2), nullptr);
    EXPECT_EQ(database.getDatabaseMap(2)->mMapNo, 2u);
    EXPECT_EQ(database.getDatabaseMap(2)->mMapDataList.size(), 12u);
    EXPECT_EQ(database.getDatabaseMap(3), nullptr);
    // Map 2 has no data layers: every cell stays plain.
    for (const CMapData& c : database.getDatabaseMap(2)->mMapDataList)
    {
        EXPECT_FALSE(c.isLand);
        EXPECT_FALSE(c.isAnchor);
    }
}

TEST_F(CDatabaseMapTest, MapsThatDoNotFitTheGridAreRefused)
{
    // 101, 102: a big gimmick on the last column or row; 103: a data layer narrower than the map;
    // 104: not a map at all; 999: no file.
    for (unsigned mapNo : {101u, 102u, 103u, 104u, 999u})
    {
        SCOPED_TRACE(mapNo);
        CDatabaseMap map;
        EXPECT_FALSE(map.load(mapNo));
        EXPECT_EQ(map.mMapNo, 0u);
        EXPECT_TRUE(map.mMapDataList.empty());
        EXPECT_TRUE(map.mVillageIdList.empty());
    }
}

TEST_F(CDatabaseMapTest, HiddenLayersAndIncompleteObjectsAreReadAsAbsent)
{
    // A hidden land layer has no node, so no land is read from it.
    CDatabaseMap hidden;
    ASSERT_TRUE(hidden.load(105));
    EXPECT_FALSE(hidden.mMapDataList[0].isLand);

    // No character or flag groups; a village without "id", one outside the map, a shrine cut by the edge.
    CDatabaseMap partial;
    ASSERT_TRUE(partial.load(106));
    EXPECT_TRUE(partial.mVillageIdList.empty());
    EXPECT_EQ(partial.mMapDataList[0].objectType, 0u);
    const CMapData& shrine = partial.mMapDataList[3 + 2 * 4];
    EXPECT_EQ(shrine.objectType, 3u);
    EXPECT_TRUE(shrine.isAnchor);
    EXPECT_EQ(shrine.anchor, &shrine);
}

TEST_F(CDatabaseMapTest, ObjectRectanglesAreCountedInCellsFromTheTop)
{
    CDatabaseMap map;
    map.mMapSize = engine::Size(40, 30);
    map.mTileSize = engine::Size(16, 16);
    // Drawn at pixel (160, 64), 32 x 48: the reader gives y from the bottom edge of the map.
    engine::ValueMap object;
    object["x"] = engine::Value(160.0f);
    object["y"] = engine::Value(30 * 16 - 64 - 48.0f);
    object["width"] = engine::Value(32.0f);
    object["height"] = engine::Value(48.0f);
    const engine::Rect r = map.getGridRect(object);
    EXPECT_EQ(r.origin, engine::Vec2(10, 4));
    EXPECT_EQ(r.size.width, 2.0f);
    EXPECT_EQ(r.size.height, 3.0f);
}

} // namespace
