/*
 * Checks the path of a map from its text source to the data the game holds. The source is parsed
 * and validated into a MapDocument; the tests stop there to look at its entries or at the error
 * text, or go on to write it as TMX, load that as a tiled map and read it with CDatabaseMap. One
 * small valid map serves most tests, and faulty sources are made from it by replacing one piece of
 * text, so cell coordinates and line numbers in the expectations refer to that map.
 */
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CGimmickRow.h"
#include "tests/support/HeadlessApp.h"
#include "tools/mapbuild/MapSource.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A line gives a letter, a number, land or other, and optionally a desert tile. The desert numbers
// come back from the desert layer below: 2 under 'g' at (1, 1) and 5 under 'n' at (5, 2).
const char* const kLegend = "ground ~ 1 other\n"
                            "ground # 8 other desert 2\n"
                            "ground g 3 land desert 2\n"
                            "ground n 12 land desert 5\n";

// A 6 x 4 map with every kind of entry the reader knows.
const char* const kMap = "map 7\n"
                         "include legend.map\n"
                         "ground\n"
                         "  ~~~~~~\n"
                         "  ~gg##g\n"
                         "  ~gg##n\n"
                         "  ~ggggn\n"
                         "end\n"
                         "gimmicks ; hand-drawn\n"
                         "  ......\n"
                         "  .II..t\n"
                         "  .II...\n"
                         "  .m.sb.\n"
                         "end\n"
                         "village 12 at 3 1\n"
                         "position 4 at 1 3 size 2 1\n"
                         "event 2 at 1 3\n"
                         "treasure hidden 20 at 5 1\n"
                         "board at 5 2 \"看板\" \"欢迎 \\\"光临\\\" & <再见>\"\n"
                         "mission 3 at 3 3 size 2 1\n"
                         "tutorial 1 at 5 3\n";

// Stands in for the file system: only legend.map can be read. For another name it returns false,
// which the parser reports as "cannot read" with the line of the include.
tools::MapIncludeReader legendReader()
{
    return [](const std::string& name, std::string& text)
    {
        if (name != "legend.map")
            return false;
        text = kLegend;
        return true;
    };
}

// Validation runs only on a source that parsed, so after a failed parse the error is still the
// parser's own.
bool build(const std::string& source, tools::MapDocument& map, std::string& error)
{
    return tools::parseMapSource(source, "test.map", legendReader(), map, error) &&
           tools::validateMap(map, "test.map", error);
}

// Replaces the first occurrence only, in its own copy of the text. If the wanted piece is missing,
// the test is marked failed and the text returned unchanged, so an edit to the map cannot quietly
// turn a fault case into a valid source.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(MapSourceTest, ReadsEveryEntry)
{
    tools::MapDocument map;
    std::string error;
    ASSERT_TRUE(build(kMap, map, error)) << error;
    EXPECT_EQ(map.number, 7u);
    EXPECT_EQ(map.width(), 6);
    EXPECT_EQ(map.height(), 4);
    // The sizes are asserted, not just expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(map.objects.size(), 1u);
    EXPECT_EQ(map.objects[0].type, "village");
    // The village line names no size; the block of 2 comes from the object's type.
    EXPECT_EQ(map.objects[0].block.width, 2);
    ASSERT_EQ(map.flags.size(), 6u); // event, treasure, board, two mission cells, tutorial
    EXPECT_EQ(map.flags[2].text, "欢迎 \"光临\" & <再见>");
    EXPECT_EQ(map.flags[3].type, "mission_area");
    // The mission at (3, 3) with size 2 1 becomes one flag per cell, so flags 3 and 4 stand at x =
    // 3 and x = 4.
    EXPECT_EQ(map.flags[4].x, 4);
}

// Each fault of a source is refused with the file, and the line where there is one.
TEST(MapSourceTest, RefusesFaultySources)
{
    const struct
    {
        std::string source;
        // A piece of the expected message, looked for anywhere in it, so a case may leave out the
        // file name.
        std::string error;
    } cases[] = {
        {replaced(kMap, "  .m.sb.\n", "  .m.sbR\n"),
         "test.map: a big gimmick on the last column or row at (5, 3)"},
        {replaced(kMap, "  .m.sb.\n", "  .mRsb.\n"),
         "test.map: a big gimmick on the last column or row at (2, 3)"},
        {replaced(kMap, "  .II...\n", "  .I....\n"), "test.map: an incomplete 2 x 2 big gimmick at (1, 1)"},
        {replaced(kMap, "  ~ggggn\n", "  ~ggggq\n"), "ground letter 'q' not in the legend"},
        {replaced(kMap, "  .m.sb.\n", "  .m.sbx\n"), "unknown gimmick letter 'x'"},
        {replaced(kMap, "  ......\n", "  r.....\n"), "a gimmick off the land at (0, 0)"},
        {replaced(kMap, "  ~ggggn\n", "  ~gggg\n"), "row 3 is not 6 cells wide"},
        {replaced(kMap, "village 12 at 3 1", "village 12 at 5 1"), "test.map:15: the village lies outside"},
        {replaced(kMap, "village 12 at 3 1", "village 12 at 2 1"), "test.map:15: an object over a gimmick"},
        {replaced(kMap, "treasure hidden 20 at 5 1", "treasure hidden 20 at 4 3"),
         "test.map:18: a treasure flag on a cell without a treasure chest"},
        {replaced(kMap, "treasure hidden 20 at 5 1\n", ""),
         "the treasure chest at (5, 1) has no treasure flag"},
        {replaced(kMap, "tutorial 1 at 5 3", "tutorial 1 at 5 9"),
         "test.map:21: the tutorial flag lies outside"},
        {replaced(kMap, "map 7\n", ""), "test.map: no 'map N' line"},
        {replaced(kMap, "include legend.map", "include other.map"), "test.map:2: cannot read 'other.map'"},
        {replaced(kMap, "\"欢迎 \\\"光临\\\" & <再见>\"", "\"欢迎"), "test.map:19: unclosed quote"},
        {replaced(kMap, "mission 3 at 3 3 size 2 1", "mission 3 at 3 3 size 0 1"),
         "test.map:20: expected 'size"},
        {replaced(kMap, "gimmicks ; hand-drawn\n  ......\n  .II..t\n  .II...\n  .m.sb.\nend\n", "gimmicks\n"),
         "grid without 'end'"},
        {replaced(kMap, "village 12", "castle 12"), "test.map:15: unknown statement 'castle'"},
        {replaced(kMap, "position 4 at 1 3 size 2 1", "village 12 at 0 0"), "test.map:16: the village 12 is "
                                                                            "placed twice"},
    };
    for (const auto& c : cases)
    {
        tools::MapDocument map;
        std::string error;
        EXPECT_FALSE(build(c.source, map, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error << "\nexpected: " << c.error;
    }
}

// The legend is written straight into the map here, in place of the include. First 'n' is land
// without a desert tile, and the first such cell is (5, 2). Then '#', which is not land, loses its
// tile and is refused because the village at (3, 1) stands on it.
TEST(MapSourceTest, LegendLandNeedsADesertTile)
{
    tools::MapDocument map;
    std::string error;
    const std::string source = replaced(kMap, "include legend.map",
                                        "ground ~ 1 other\nground # 8 other desert 2\n"
                                        "ground g 3 land desert 2\nground n 12 land");
    EXPECT_FALSE(build(source, map, error));
    EXPECT_NE(error.find("missing desert tile under land at (5, 2)"), std::string::npos) << error;
    const std::string objects = replaced(kMap, "include legend.map",
                                         "ground ~ 1 other\nground # 8 other\n"
                                         "ground g 3 land desert 2\n"
                                         "ground n 12 land desert 5");
    EXPECT_FALSE(build(objects, map, error));
    EXPECT_NE(error.find("missing desert tile under the object at (3, 1)"), std::string::npos) << error;
}

// Only the tests that create a tiled map use this fixture; those of the source alone are plain
// tests.
class MapBuildTest : public qxtest::HeadlessAppTest
{
};

// What the builder writes is what the game's map reader reads.
TEST_F(MapBuildTest, WrittenMapLoadsThroughTheMapReader)
{
    tools::MapDocument source;
    std::string error;
    ASSERT_TRUE(build(kMap, source, error)) << error;
    engine::TMXTiledMap* tiledMap =
        engine::TMXTiledMap::createWithXML(tools::writeTmx(source), std::string(QX_BUILT_ASSETS));
    ASSERT_NE(tiledMap, nullptr);
    CDatabaseMap map;
    ASSERT_TRUE(map.loadFromTiledMap(7, tiledMap));
    ASSERT_EQ(map.mMapDataList.size(), 24u);
    // Returns a copy of the cell, so its address says nothing about the list. The anchor check
    // below therefore compares with the list's own element 7, which is (1, 1): 1 + 1 * 6.
    auto at = [&](int x, int y) { return map.mMapDataList[size_t(x + y * 6)]; };
    EXPECT_FALSE(at(0, 0).isLand);
    EXPECT_TRUE(at(1, 1).isLand);
    EXPECT_FALSE(at(3, 1).isLand);
    EXPECT_EQ(at(2, 2).gimmickType, 4u);
    EXPECT_EQ(at(2, 2).anchor, &map.mMapDataList[7]);
    EXPECT_FALSE(at(2, 2).isAnchor);
    EXPECT_EQ(at(1, 3).gimmickType, 5u);
    EXPECT_EQ(at(3, 3).springBridgeType, 1u);
    EXPECT_EQ(at(4, 3).springBridgeType, 2u);
    EXPECT_EQ(at(5, 1).gimmickType, 7u);
    EXPECT_FALSE(at(5, 1).isTreasureVisible);
    EXPECT_EQ(at(5, 1).treasureValue, 20);
    // (4, 2) is the far corner of the 2 x 2 village placed at (3, 1), so the object is recorded
    // over its whole block, not just where it was placed.
    EXPECT_EQ(at(4, 2).objectType, 1u);
    EXPECT_EQ(at(4, 2).objectId, 12);
    EXPECT_EQ(map.mVillageIdList, std::vector<uint32_t>{12});
    EXPECT_EQ(at(1, 3).characterPositionNo, 4);
    // The position has size 2 1 and so reaches (2, 3), but only its first cell carries the number.
    EXPECT_EQ(at(2, 3).characterPositionNo, 0);
    EXPECT_EQ(at(1, 3).flagType, 1);
    EXPECT_EQ(at(1, 3).flagNo, 2);
    EXPECT_EQ(at(5, 2).flagType, 3);
    EXPECT_EQ(at(5, 2).boardName, "看板");
    // Quotes, an ampersand and angle brackets are special in XML; the text must come through
    // writing and reading unchanged.
    EXPECT_EQ(at(5, 2).boardText, "欢迎 \"光临\" & <再见>");
    EXPECT_EQ(at(3, 3).flagType, 4);
    EXPECT_EQ(at(4, 3).flagNo, 3);
    EXPECT_EQ(at(5, 3).flagType, 5);

    // The desert covers land and the village, nothing else; the ground shows springs and bridges.
    engine::TMXLayer* desert = tiledMap->getLayer("砂漠");
    engine::TMXLayer* ground = tiledMap->getLayer("地面");
    ASSERT_NE(desert, nullptr);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(desert->getTileGIDAt(engine::Vec2(0, 0)), 0u);
    EXPECT_EQ(desert->getTileGIDAt(engine::Vec2(1, 1)), 2u);
    EXPECT_EQ(desert->getTileGIDAt(engine::Vec2(3, 1)), 2u);
    EXPECT_EQ(desert->getTileGIDAt(engine::Vec2(5, 2)), 5u);
    // Both cells are 'g' in the source, number 3 in the legend; the spring and the bridge put
    // their own tiles, 11 and 10, in its place.
    EXPECT_EQ(ground->getTileGIDAt(engine::Vec2(3, 3)), 11u);
    EXPECT_EQ(ground->getTileGIDAt(engine::Vec2(4, 3)), 10u);
    EXPECT_NE(tiledMap->getLayer("土地フラグ"), nullptr);
    EXPECT_NE(tiledMap->getLayer("ギミックフラグ"), nullptr);
}

} // namespace

namespace
{

// Every gimmick kind's letter builds into a tile map that the map reader reads as that kind, a big one
// covering its block from its anchor.
TEST_F(MapBuildTest, EveryGimmickLetterReadsBackAsItsKind)
{
    for (const CGimmickRow& row : kGimmickRows)
    {
        SCOPED_TRACE(row.name);
        // Both forms fill a 4 x 4 grid with the gimmick's first cell at (1, 1). A small one takes
        // one row, as in ".m..", followed by an empty row; a big one repeats ".II." on two rows.
        const std::string small = std::string("  .") + row.letter + "..\n";
        const std::string big = std::string("  .") + row.letter + row.letter + ".\n";
        std::string source = "map 7\ninclude legend.map\nground\n  gggg\n  gggg\n  gggg\n  gggg\nend\n"
                             "gimmicks\n  ....\n" +
                             (row.big ? big + big : small + "  ....\n") + "  ....\nend\n";
        // A chest without a treasure flag is refused by the build, so this kind needs one more
        // statement.
        if (row.kind == GimmickKind::kTreasure)
            source += "treasure visible 5 at 1 1\n";
        tools::MapDocument document;
        std::string error;
        ASSERT_TRUE(build(source, document, error)) << error;
        engine::TMXTiledMap* tiledMap =
            engine::TMXTiledMap::createWithXML(tools::writeTmx(document), std::string(QX_BUILT_ASSETS));
        ASSERT_NE(tiledMap, nullptr);
        CDatabaseMap map;
        ASSERT_TRUE(map.loadFromTiledMap(7, tiledMap));
        // Returns a reference, unlike a plain auto return, so that &at(1, 1) below is the address
        // of the cell in the list, which the anchor points to.
        auto at = [&](int x, int y) -> const CMapData& { return map.mMapDataList[size_t(x + y * 4)]; };
        EXPECT_TRUE(at(1, 1).isAnchor);
        EXPECT_EQ(at(1, 1).gimmickType, row.kind);
        // (2, 2) is the corner of a big block opposite its anchor; for a small gimmick it is an
        // empty cell, with type 0 and no anchor.
        EXPECT_EQ(at(2, 2).gimmickType, row.big ? row.kind : 0u);
        EXPECT_EQ(at(2, 2).anchor, row.big ? &at(1, 1) : nullptr);
    }
}

// A map made by other means may lack desert tiles: the map reader reads it and reports them.
TEST_F(MapBuildTest, MapReaderReportsMissingDesertTiles)
{
    tools::MapDocument source;
    std::string error;
    ASSERT_TRUE(build(kMap, source, error)) << error;
    // Changed only after the build, since validation refuses land without a desert tile.
    source.legend['n'].desert = 0;
    engine::TMXTiledMap* tiledMap =
        engine::TMXTiledMap::createWithXML(tools::writeTmx(source), std::string(QX_BUILT_ASSETS));
    ASSERT_NE(tiledMap, nullptr);
    CDatabaseMap map;
    EXPECT_TRUE(map.loadFromTiledMap(7, tiledMap));
    // The two 'n' cells, (5, 2) and (5, 3).
    EXPECT_EQ(map.mMissingDesertTiles, 2u);
}

} // namespace
