/*
 * Parses tile maps from fixture files, from maps written to a temporary folder and from strings in
 * memory, and compares the resulting tilesets, layers, objects and properties with values worked
 * out by hand. Small helpers assemble the XML for a map of two tiles and encode tile ids as
 * base64, so a test changes only the part it is about. Input that is refused shows up as a null
 * map. The fixture drains the autorelease pool after a test and then deletes the folder it wrote
 * to.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/Base64.h"
#include "engine/scene/TMXObjectGroup.h"
#include "engine/scene/TMXXMLParser.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace
{
// QX_TEST_FIXTURES must be defined by the build. The trailing slash matters, as file names are
// appended directly and expected image paths are built from the same prefix.
const std::string kFixtures = std::string(QX_TEST_FIXTURES) + "/tilemap/";

class TMXMapInfoTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These tests run no frame loop that would drain the pool, so it is done by hand. Maps
        // obtained from create must not be used beyond the test body.
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (!_folder.empty())
        {
            // The error_code overload does not throw, so a folder that cannot be deleted is left
            // behind without failing the test.
            std::error_code ignored;
            std::filesystem::remove_all(_folder, ignored);
        }
    }

    // Writes a file into a fresh temporary folder and returns its path.
    std::string write(const std::string& name, const std::string& text)
    {
        // Created on the first write, so tests that only read fixtures leave no folder. Later
        // writes in the same test share it, which lets a map refer to a tileset file beside it.
        if (_folder.empty())
        {
            // mkdtemp fills in the X characters in place, so this has to be a writable array and
            // not a pointer to a literal.
            char pattern[] = "/tmp/tmxtestXXXXXX";
            EXPECT_NE(mkdtemp(pattern), nullptr);
            _folder = pattern;
        }
        const std::string path = _folder + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the path is returned. Writing a name again replaces its old content.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string _folder;
};

// Produces the text of a base64 data element: four bytes per gid, compressed first if asked.
std::string gidsToBase64(const std::vector<uint32_t>& gids, bool zlibbed)
{
    std::vector<unsigned char> raw;
    for (uint32_t g : gids)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Lowest byte first, whatever the byte order of the host: 0x80000011 becomes 11 00 00
            // 80.
            raw.push_back(static_cast<unsigned char>(g >> (8 * i)));
        }
    }
    if (zlibbed)
    {
        // compressBound gives the largest size the result can have, and compress then stores the
        // real one in the same variable.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::vector<unsigned char> packed(size);
        compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
        // Cuts off the unused rest, which would otherwise be encoded as trailing zero bytes.
        packed.resize(size);
        raw = packed;
    }
    return base64Encode(raw.data(), raw.size());
}

// A map of 2 x 1 tiles, 8 pixels square. Without a tileset argument it gets a plain valid one, so
// a test about layers cannot fail because of its tileset.
std::string map2x1(const std::string& layers, const std::string& tileset = "")
{
    return "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">" +
           (tileset.empty()
                ? std::string("<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">"
                              "<image source=\"t.png\"/></tileset>")
                : tileset) +
           layers + "</map>";
}

// The size matches map2x1, so the data must supply two gids, or 8 bytes once decoded. Empty
// attributes select the form with tile elements, which are then passed as the text.
std::string layer(const std::string& name, const std::string& dataAttributes, const std::string& text)
{
    return "<layer name=\"" + name + "\" width=\"2\" height=\"1\"><data " + dataAttributes + ">" + text +
           "</data></layer>";
}

// Copies the cells row by row. The tile array must exist and hold width times height entries,
// because the pointer is read without a check.
std::vector<uint32_t> tilesOf(const TMXLayerInfo* layer)
{
    const size_t n = static_cast<size_t>(layer->layerSize.width * layer->layerSize.height);
    return std::vector<uint32_t>(layer->tiles, layer->tiles + n);
}
} // namespace

TEST_F(TMXMapInfoTest, ReadsMapTilesetsLayersAndProperties)
{
    TMXMapInfo* info = TMXMapInfo::create(kFixtures + "iso_zlib.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), TMXOrientationIsometric);
    EXPECT_EQ(info->getMapSize(), Size(4, 3));
    EXPECT_EQ(info->getTileSize(), Size(32, 32));

    // The first map property of a name wins; a property without value is null.
    EXPECT_EQ(info->getProperties()["music"].asString(), "first");
    EXPECT_TRUE(info->getProperties()["noValue"].isNull());
    EXPECT_EQ(info->getProperties()["beforeAnyTile"].asString(), "toMap");

    ASSERT_EQ(info->getTilesets().size(), 2u);
    const TMXTilesetInfo* deco = info->getTilesets()[0];
    EXPECT_EQ(deco->name, "deco");
    EXPECT_EQ(deco->firstGid, 1u);
    EXPECT_EQ(deco->spacing, 2);
    EXPECT_EQ(deco->margin, 2);
    EXPECT_EQ(deco->sourceImage, kFixtures + "images/deco.png");
    // The reference's firstgid, not the external file's own.
    const TMXTilesetInfo* ground = info->getTilesets()[1];
    EXPECT_EQ(ground->name, "ground");
    // Counting from the reference's value is what keeps this tileset's gids from overlapping those
    // of deco, which start at 1.
    EXPECT_EQ(ground->firstGid, 17u);
    EXPECT_EQ(ground->sourceImage, kFixtures + "images/ground.png");

    // Tile properties: later duplicates overwrite; a property after the tile still belongs to it.
    const ValueMapIntKey& tiles = info->getTileProperties();
    // Tile properties are keyed by global id, not by the id within a tileset: 19 is the tile at 19
    // - 17 = 2 in ground.
    ASSERT_EQ(tiles.count(2), 1u);
    EXPECT_EQ(tiles.at(2).asValueMap().at("kind").asString(), "bush");
    EXPECT_EQ(tiles.at(2).asValueMap().at("afterTile").asString(), "toTile");
    ASSERT_EQ(tiles.count(19), 1u);
    EXPECT_EQ(tiles.at(19).asValueMap().at("water").asString(), "1");

    ASSERT_EQ(info->getLayers().size(), 2u);
    TMXLayerInfo* g = info->getLayers()[0];
    EXPECT_EQ(g->name, "ground");
    EXPECT_EQ(g->opacity, 127);
    EXPECT_TRUE(g->visible);
    EXPECT_EQ(g->getProperties()["speed"].asString(), "1");
    // Twelve cells for a 4 x 3 layer. The last three keep their flip flags in the top bits:
    // 0x80000011 is gid 17 with one flag set, 0x40000012 is 18 and 0x20000013 is 19 with the
    // others.
    const std::vector<uint32_t> expectedGround = {17, 18, 19, 20,          21,          22,
                                                  23, 24, 0,  0x80000011u, 0x40000012u, 0x20000013u};
    EXPECT_EQ(tilesOf(g), expectedGround);

    // Uncompressed base64 after a zlib layer: decoded as it stands.
    TMXLayerInfo* top = info->getLayers()[1];
    EXPECT_FALSE(top->visible);
    EXPECT_EQ(top->opacity, 255);
    EXPECT_EQ(top->offset, Vec2(1, 2));
    const std::vector<uint32_t> expectedTop = {0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(tilesOf(top), expectedTop);

    uint32_t gid = 0;
    // Cell (1, 1) is entry 1 + 1 * 4 = 5 in the row order above, which holds gid 1.
    EXPECT_TRUE(top->getGIDAt(1, 1, &gid));
    EXPECT_EQ(gid, 1u);
    // One step beyond each edge. Checking only the computed index would not do: (4, 0) gives entry
    // 4, which exists but belongs to the next row.
    for (const auto& cell : std::vector<std::pair<int, int>>{{-1, 0}, {4, 0}, {0, 3}, {0, -1}})
    {
        EXPECT_FALSE(top->getGIDAt(cell.first, cell.second, &gid)) << cell.first << "," << cell.second;
    }
}

TEST_F(TMXMapInfoTest, ReadsObjectsInBottomLeftPixels)
{
    TMXMapInfo* info = TMXMapInfo::create(kFixtures + "iso_zlib.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    TMXObjectGroup* group = info->getObjectGroups()[0];
    EXPECT_EQ(group->getGroupName(), "spawns");
    EXPECT_EQ(group->getPositionOffset(), Vec2(32, 0));
    EXPECT_EQ(group->getProperty("group").asString(), "g");
    ASSERT_EQ(group->getObjects().size(), 2u);

    const ValueMap& hero = group->getObjects()[0].asValueMap();
    EXPECT_EQ(hero.at("name").asString(), "hero");
    EXPECT_EQ(hero.at("type").asString(), "start");
    // An attribute the object does not have is still present as a key with a null value, so at()
    // does not throw.
    EXPECT_TRUE(hero.at("gid").isNull());
    EXPECT_FLOAT_EQ(hero.at("x").asFloat(), 32.0f);
    EXPECT_EQ(hero.at("y").asString(), "override"); // an object property replaces the computed value
    EXPECT_FLOAT_EQ(hero.at("width").asFloat(), 32.0f);
    EXPECT_EQ(hero.at("hp").asString(), "4");

    const ValueMap& path = group->getObjects()[1].asValueMap();
    EXPECT_FLOAT_EQ(path.at("x").asFloat(), 10.0f + 32.0f);
    // The map is 3 * 32 = 96 pixels high. Heights in the file count down from the top, while the
    // result counts up from the bottom.
    EXPECT_FLOAT_EQ(path.at("y").asFloat(), 96.0f - 5.0f);
    EXPECT_TRUE(path.at("name").getType() == Value::Type::STRING);
    const ValueVector& polygon = path.at("points").asValueVector();
    ASSERT_EQ(polygon.size(), 3u);
    // Points are moved by the group's offset too: 32 from the file plus 32 gives 64. Their y is
    // not turned upside down as the object's own y is.
    EXPECT_EQ(polygon[2].asValueMap().at("x").asInt(), 32 + 32);
    EXPECT_EQ(polygon[2].asValueMap().at("y").asInt(), 32);
    // Two spaces give an empty point; a point without a comma has no y.
    const ValueVector& polyline = path.at("polylinePoints").asValueVector();
    ASSERT_EQ(polyline.size(), 3u);
    EXPECT_TRUE(polyline[1].asValueMap().empty());
    // The point still keeps its x, moved by the group offset like the others.
    EXPECT_EQ(polyline[2].asValueMap().count("y"), 0u);
    EXPECT_EQ(polyline[2].asValueMap().at("x").asInt(), 3 + 32);
}

// A group offset at int's limit (a huge tile size or offset saturates it) and point texts past int's range
// give points clamped to int, never wrapped round.
TEST_F(TMXMapInfoTest, PointsAtTheLimitsOfIntAreClamped)
{
    constexpr int kMax = 2147483647;
    // Written as a difference because 2147483648 does not fit in an int, so the minimum cannot be
    // written as one negated literal.
    constexpr int kMin = -2147483647 - 1;
    struct Case
    {
        const char* why;
        const char* tileHeight;
        const char* groupY;
        const char* points;
        std::vector<int> ys;
    };
    // The offset is group y times tile height, and each point is added to it. In the fourth case
    // the offset is 1 * 8: the texts are first clamped to int, so the second gives kMin + 8, and
    // 2147483640 + 8 is one past kMax and is clamped. In the last, 2 * 8 = 16 gives 19 and -4.
    const Case cases[] = {
        {"offset saturated by a huge tile height",
         "5555555555555555555555555555555555555555",
         "1",
         "0,0 0,-5 0,32",
         {kMax, kMax - 5, kMax}},
        {"offset saturated by a huge group y", "8", "0999999999999999999999", "0,0 0,32", {kMax, kMax}},
        {"offset saturated below", "8", "-0999999999999999999999", "0,-1 0,5", {kMin, kMin + 5}},
        {"point texts past int",
         "8",
         "1",
         "0,99999999999999999999 0,-99999999999999999999 0,2147483640",
         {kMax, kMin + 8, kMax}},
        {"ordinary", "8", "2", "0,3 0,-20", {16 + 3, 16 - 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // The same points go into a polygon and a polyline, so both are held to the same limits.
        // Group and object sit at x = 0, which is why every x must come out as 0.
        const std::string xml =
            std::string(
                "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"") +
            c.tileHeight + "\"><objectgroup name=\"g\" x=\"0\" y=\"" + c.groupY +
            "\"><object name=\"path\" x=\"0\" y=\"0\"><polygon points=\"" + c.points +
            "\"/><polyline points=\"" + c.points + "\"/></object></objectgroup></map>";
        TMXMapInfo* info = TMXMapInfo::createWithXML(xml, "maps");
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getObjectGroups().size(), 1u);
        const ValueMap& path = info->getObjectGroups()[0]->getObjects().at(0).asValueMap();
        for (const char* key : {"points", "polylinePoints"})
        {
            const ValueVector& points = path.at(key).asValueVector();
            // Stops the test on a wrong count, because the loop below uses the same index for both
            // lists.
            ASSERT_EQ(points.size(), c.ys.size()) << key;
            for (size_t i = 0; i < points.size(); ++i)
            {
                EXPECT_EQ(points[i].asValueMap().at("y").asInt(), c.ys[i]) << key << " " << i;
                EXPECT_EQ(points[i].asValueMap().at("x").asInt(), 0) << key << " " << i;
            }
        }
    }
}

// The layers have four cells. 3221225473 is 0xC0000001, gid 1 with the two highest flag bits set.
// Elements are placed by counting, so a short list leaves zeros at the end.
TEST_F(TMXMapInfoTest, ElementEncodedLayersFillFromCellZero)
{
    TMXMapInfo* info = TMXMapInfo::create(kFixtures + "xml_and_gzip.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 3u);
    // Five tile elements for four cells: the fifth is ignored. The flags of 3221225473 are kept.
    EXPECT_EQ(tilesOf(info->getLayers()[0]), (std::vector<uint32_t>{1, 2, 0xC0000001u, 4}));
    // Three for four: the last cell stays empty.
    EXPECT_EQ(tilesOf(info->getLayers()[1]), (std::vector<uint32_t>{7, 8, 9, 0}));
    EXPECT_EQ(tilesOf(info->getLayers()[2]), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(info->getTilesets()[0]->sourceImage, kFixtures + "t.png");
}

TEST_F(TMXMapInfoTest, EncodingDoesNotCarryOverBetweenLayers)
{
    // A zlib layer, then plain base64, then zlib again, then element-encoded.
    const std::string xml =
        map2x1(layer("a", "encoding=\"base64\" compression=\"zlib\"", gidsToBase64({1, 2}, true)) +
               layer("b", "encoding=\"base64\"", gidsToBase64({3, 4}, false)) +
               layer("c", "encoding=\"base64\" compression=\"zlib\"", gidsToBase64({5, 6}, true)) +
               layer("d", "", "<tile gid=\"7\"/><tile gid=\"8\"/>"));
    // The order makes leftover state show: if zlib carried over to b, its plain bytes would be
    // inflated, and if base64 carried over to d, its tile elements would not be read.
    TMXMapInfo* info = TMXMapInfo::create(write("mixed.tmx", xml));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 4u);
    EXPECT_EQ(tilesOf(info->getLayers()[0]), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(tilesOf(info->getLayers()[1]), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(tilesOf(info->getLayers()[2]), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(tilesOf(info->getLayers()[3]), (std::vector<uint32_t>{7, 8}));
}

TEST_F(TMXMapInfoTest, UnknownEncodingOrCompressionSpoilsOnlyItsLayer)
{
    // An unknown compression reads the base64 bytes as they are; an unknown encoding leaves its layer empty,
    // tile elements and text included; the layers around them read as usual.
    const std::string xml =
        map2x1(layer("raw", "encoding=\"base64\" compression=\"zstd\"", gidsToBase64({1, 2}, false)) +
               layer("csv", "encoding=\"csv\"", "3,4<tile gid=\"5\"/>") +
               layer("after", "encoding=\"base64\" compression=\"zlib\"", gidsToBase64({6, 7}, true)));
    TMXMapInfo* info = TMXMapInfo::create(write("unknown.tmx", xml));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 3u);
    EXPECT_EQ(tilesOf(info->getLayers()[0]), (std::vector<uint32_t>{1, 2}));
    // The layer is still present with its two cells, both zero; neither the 3 and 4 in the text
    // nor the tile element's 5 has reached it.
    EXPECT_EQ(tilesOf(info->getLayers()[1]), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(tilesOf(info->getLayers()[2]), (std::vector<uint32_t>{6, 7}));
}

// Covers both spellings of visible, a word and a number, opacities at and beyond the ends of the
// range, and a negative firstgid. Each layer gives one tile for two cells, which is allowed with
// tile elements.
TEST_F(TMXMapInfoTest, LayerAndTilesetAttributeEdges)
{
    const std::string xml = map2x1(
        "<layer name=\"v\" width=\"2\" height=\"1\" visible=\"false\" opacity=\"0\"><data><tile gid=\"1\"/>"
        "</data></layer>"
        "<layer name=\"w\" width=\"2\" height=\"1\" visible=\"1\" opacity=\"7\"><data><tile gid=\"1\"/>"
        "</data></layer>",
        "<tileset firstgid=\"-5\" name=\"neg\" tilewidth=\"32\" tileheight=\"32\" spacing=\"2\" margin=\"2\">"
        "<image source=\"t.png\"/></tileset>");
    TMXMapInfo* info = TMXMapInfo::create(write("edges.tmx", xml));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->getLayers()[0]->visible);
    EXPECT_EQ(info->getLayers()[0]->opacity, 0);
    EXPECT_TRUE(info->getLayers()[1]->visible);
    // 7 * 255 is 1785, which would leave 249 if it were cut down to a byte.
    EXPECT_EQ(info->getLayers()[1]->opacity, 255); // clamped, not wrapped
    // A negative firstgid becomes 0. Taken as unsigned it would be a huge number that places the
    // tileset above all ordinary gids.
    EXPECT_EQ(info->getTilesets()[0]->firstGid, 0u);
}

TEST(TMXTilesetInfoTest, RectForGID)
{
    TMXTilesetInfo* tileset = new TMXTilesetInfo();
    tileset->firstGid = 5;
    tileset->tileSize = Size(32, 32);
    tileset->margin = 2;
    tileset->spacing = 2;
    // Only two columns fit, since the third would need 2 + 3 * 32 + 2 * 2 = 102 pixels. Gid 8 is
    // index 3, so column 1 and row 1, and starts at 2 + 1 * (32 + 2) = 36 on both axes.
    tileset->imageSize = Size(100, 100);
    // columns = (100 - 4 + 2) / 34 = 2
    EXPECT_EQ(tileset->getRectForGID(5 + 3), Rect(36, 36, 32, 32));
    EXPECT_EQ(tileset->getRectForGID(5), Rect(2, 2, 32, 32));
    // Flags are masked off.
    EXPECT_EQ(tileset->getRectForGID((5 + 1) | TMXTileHorizontalFlag | TMXTileDiagonalFlag),
              Rect(36, 2, 32, 32));
    // Before this tileset: nothing, rather than a wrapped-around index.
    EXPECT_EQ(tileset->getRectForGID(4), Rect::ZERO);
    // An image narrower than one tile has no columns: no division by zero.
    tileset->imageSize = Size(20, 20);
    // Gid 6 lies within the tileset, so the empty rect comes from the image size: (20 - 4 + 2) /
    // 34 is 0 columns.
    EXPECT_EQ(tileset->getRectForGID(6), Rect::ZERO);
    tileset->imageSize = Size::ZERO;
    EXPECT_EQ(tileset->getRectForGID(6), Rect::ZERO);
    tileset->release();
}

TEST_F(TMXMapInfoTest, RefusesBrokenMaps)
{
    // Two gids without compression, 8 bytes. It fits a layer from map2x1 exactly, and as it is no
    // zlib stream it also serves as the corrupt one.
    const std::string good = gidsToBase64({1, 2}, false);
    struct Case
    {
        const char* why;
        std::string xml;
    };
    // Each map has a single defect. The XML is cut off inside the image tag, one gid gives 4 bytes
    // and three give 12 where 8 are needed, and the huge layer asks for 10 billion cells, more
    // than 32 bits can count. The good layer after the bad base64 shows that a later success does
    // not hide an earlier error. An empty element-encoded layer is accepted, so the cases that use
    // one fail because of their tileset.
    const std::vector<Case> cases = {
        {"XML syntax error", map2x1(layer("a", "", "<tile gid=\"1\"/>")).substr(0, 150)},
        {"mismatched element", "<map width=\"2\" height=\"1\"><layer></map>"},
        {"bad base64 before a good layer",
         map2x1(layer("a", "encoding=\"base64\"", "Y===") + layer("b", "encoding=\"base64\"", good))},
        {"corrupt zlib", map2x1(layer("a", "encoding=\"base64\" compression=\"zlib\"", good))},
        {"too few bytes", map2x1(layer("a", "encoding=\"base64\"", gidsToBase64({1}, false)))},
        {"too many bytes", map2x1(layer("a", "encoding=\"base64\"", gidsToBase64({1, 2, 3}, false)))},
        {"too few inflated bytes",
         map2x1(layer("a", "encoding=\"base64\" compression=\"zlib\"", gidsToBase64({1}, true)))},
        {"empty base64", map2x1(layer("a", "encoding=\"base64\"", "  \n "))},
        {"layer without data", map2x1("<layer name=\"a\" width=\"2\" height=\"1\"/>")},
        {"two data elements", map2x1("<layer name=\"a\" width=\"2\" height=\"1\"><data encoding=\"base64\">" +
                                     good + "</data><data encoding=\"base64\">" + good + "</data></layer>")},
        {"negative layer size", map2x1("<layer name=\"a\" width=\"-2\" height=\"1\"><data/></layer>")},
        {"huge layer", map2x1("<layer name=\"a\" width=\"100000\" height=\"100000\"><data/></layer>")},
        {"tileset without tile width",
         map2x1(layer("a", "", ""),
                "<tileset firstgid=\"1\" name=\"z\" tileheight=\"8\"><image source=\"t.png\"/>"
                "</tileset>")},
        {"negative spacing",
         map2x1(layer("a", "", ""), "<tileset firstgid=\"1\" name=\"z\" tilewidth=\"8\" tileheight=\"8\" "
                                    "spacing=\"-8\"><image source=\"t.png\"/></tileset>")},
        {"image narrower than one tile",
         map2x1(layer("a", "", ""), "<tileset firstgid=\"1\" name=\"z\" tilewidth=\"32\" tileheight=\"32\" "
                                    "margin=\"2\"><image source=\"t.png\" width=\"20\"/></tileset>")},
        {"image outside the map folder",
         map2x1(layer("a", "", ""), "<tileset firstgid=\"1\" name=\"z\" tilewidth=\"8\" tileheight=\"8\">"
                                    "<image source=\"../../etc/passwd\"/></tileset>")},
        {"absolute tileset file",
         map2x1(layer("a", "", ""), "<tileset firstgid=\"1\" source=\"/etc/t.tsx\"/>")},
    };
    for (const Case& c : cases)
    {
        // The same file is overwritten for each case. EXPECT rather than ASSERT lets the remaining
        // cases run after a failure.
        EXPECT_EQ(TMXMapInfo::create(write("broken.tmx", c.xml)), nullptr) << c.why;
    }
    // The folder exists by now, since the loop has written to it, so only the file is missing.
    EXPECT_EQ(TMXMapInfo::create(_folder + "/missing.tmx"), nullptr);
    EXPECT_EQ(TMXMapInfo::create(write("empty.tmx", "")), nullptr);
}

TEST_F(TMXMapInfoTest, ReadsMapsHeldInMemory)
{
    const std::string xml = map2x1(layer("a", "encoding=\"base64\"", gidsToBase64({9, 10}, false)));
    // Text in memory has no path of its own, so the second argument stands in for the map's
    // folder. It is put in front of image names, and the test creates no such folder.
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, "maps");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(tilesOf(info->getLayers()[0]), (std::vector<uint32_t>{9, 10}));
    EXPECT_EQ(info->getTilesets()[0]->sourceImage, "maps/t.png");
    // A syntax error gives null here as it does for a file.
    EXPECT_EQ(TMXMapInfo::createWithXML("<map><layer", ""), nullptr);
}

TEST_F(TMXMapInfoTest, TilesetFilesCannotNameFurtherTilesetFiles)
{
    // A tileset file naming itself would otherwise recurse without end.
    write("self.tsx", "<tileset source=\"self.tsx\" firstgid=\"1\"/>");
    // Unlike the missing file below, a tileset file that refers to another one makes the whole map
    // fail.
    EXPECT_EQ(TMXMapInfo::create(write(
                  "loop.tmx", map2x1(layer("a", "", ""), "<tileset firstgid=\"1\" source=\"self.tsx\"/>"))),
              nullptr);

    // A missing tileset file is not fatal: the map keeps the tilesets it has.
    TMXMapInfo* info = TMXMapInfo::create(write(
        "missing_tsx.tmx", map2x1(layer("a", "", ""), "<tileset firstgid=\"1\" source=\"nothere.tsx\"/>")));
    // The layer uses no gids and the only tileset could not be read, so the map loads with an
    // empty tileset list.
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->getTilesets().empty());
}
