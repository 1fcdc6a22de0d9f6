#include "support/HeadlessApp.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXObjectGroup.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/scene/TMXXMLParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace
{
const std::string kFixtures = std::string(QX_TEST_FIXTURES) + "/tilemap/";

// tiles.png: 8 x 8 tiles in one row of four (red, green, blue, white); GIDs 1 to 4 from firstgid 1.
std::string tileset(int firstGid = 1)
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\" width=\"32\" "
           "height=\"8\"/></tileset>";
}

// A layer of width x height GIDs in row-major order, one tile element each.
std::string layer(const std::string& name, int width, int height, const std::vector<uint32_t>& gids,
                  const std::string& extra = "", const std::string& properties = "")
{
    std::ostringstream out;
    out << "<layer name=\"" << name << "\" width=\"" << width << "\" height=\"" << height << "\"" << extra
        << ">" << properties << "<data>";
    for (uint32_t gid : gids)
        out << "<tile gid=\"" << gid << "\"/>";
    out << "</data></layer>";
    return out.str();
}

std::string map(int width, int height, int tile, const std::string& body,
                const std::string& orientation = "orthogonal")
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"" << orientation << "\" width=\""
        << width << "\" height=\"" << height << "\" tilewidth=\"" << tile << "\" tileheight=\"" << tile
        << "\">" << body << "</map>";
    return out.str();
}

class TMXTiledMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.ok()) << "no headless GL context";
        ASSERT_FLOAT_EQ(Director::getInstance()->getContentScaleFactor(), 1.0f);
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    TMXTiledMap* build(const std::string& xml)
    {
        TMXTiledMap* tiled = TMXTiledMap::createWithXML(xml, kFixtures);
        EXPECT_NE(tiled, nullptr);
        return tiled;
    }

    qxtest::HeadlessApp app{64, 64};
};

std::vector<uint32_t> filled(int count, uint32_t gid)
{
    return std::vector<uint32_t>(size_t(count), gid);
}

// The texture coordinate shown at a quad's corner that lies at (x, y) in the layer.
bool texCoordAt(const V3F_C4B_T2F_Quad& quad, float x, float y, Tex2F* out)
{
    for (const V3F_C4B_T2F* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr})
    {
        if (std::fabs(v->vertices.x - x) < 0.01f && std::fabs(v->vertices.y - y) < 0.01f)
        {
            *out = v->texCoords;
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(TMXTiledMapTest, HiddenLayersGetNoNodeAndTheMapCoversTheLargestLayer)
{
    const std::string xml =
        map(20, 10, 32,
            tileset() + layer("A", 10, 10, filled(100, 1)) +
                layer("B", 20, 10, filled(200, 1), " visible=\"0\"") + layer("C", 20, 5, filled(100, 2)));
    TMXTiledMap* tiled = build(xml);
    ASSERT_NE(tiled, nullptr);

    ASSERT_EQ(tiled->getChildrenCount(), 2u);
    TMXLayer* a = tiled->getLayer("A");
    TMXLayer* c = tiled->getLayer("C");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tiled->getLayer("B"), nullptr);
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(c->getTag(), 1);
    EXPECT_EQ(c->getLocalZOrder(), 1);
    EXPECT_EQ(tiled->getContentSize().width, 640.0f);
    EXPECT_EQ(tiled->getContentSize().height, 320.0f);
    EXPECT_EQ(tiled->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    EXPECT_EQ(a->getDescription(), "<TMXLayer | tag = 0, size = 32,32>");
    EXPECT_EQ(a->getTextureAtlas()->getTotalQuads(), 100);
}

TEST_F(TMXTiledMapTest, NamesInAnyScriptFindLayersGroupsAndProperties)
{
    const std::string xml = map(
        2, 1, 8,
        "<properties><property name=\"地図\" value=\"1\"/></properties>"
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\" "
        "width=\"32\" height=\"8\"/><tile id=\"4\"><properties><property name=\"isLand\" value=\"x\"/>"
        "</properties></tile></tileset>" +
            layer("土地フラグ", 2, 1, {5, 0}, "",
                  "<properties><property name=\"深さ\" value=\"3\"/></properties>") +
            "<objectgroup name=\"オブジェクト\"><object name=\"o\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/>"
            "</objectgroup><objectgroup name=\"空\"/>");
    TMXTiledMap* tiled = build(xml);
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(tiled->getLayer("土地フラグ"), nullptr);
    EXPECT_EQ(tiled->getLayer("土地"), nullptr);
    EXPECT_EQ(tiled->getLayer("土地フラグ")->getProperty("深さ").asInt(), 3);
    EXPECT_TRUE(tiled->getLayer("土地フラグ")->getProperty("none").isNull());
    EXPECT_EQ(tiled->getProperty("地図").asInt(), 1);
    ASSERT_EQ(tiled->getObjectGroups().size(), 2u);
    TMXObjectGroup* group = tiled->getObjectGroup("オブジェクト");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getObjects().size(), 1u);
    EXPECT_EQ(tiled->getObjectGroup("none"), nullptr);
    // Tile id 4 of a tileset from firstgid 1 is GID 5.
    EXPECT_EQ(tiled->getPropertiesForGID(5).asValueMap().count("isLand"), 1u);
    EXPECT_TRUE(tiled->getPropertiesForGID(4).isNull());
}

TEST_F(TMXTiledMapTest, FlipBitsArePeeledOffAndApplied)
{
    // Each case: a 1 x 1 layer of tile 1 (u 0 to 0.25) with the flags; the texture corner drawn at the
    // cell's bottom-left. Diagonal means the tile's axes are swapped, as the map editor shows it.
    struct Case
    {
        uint32_t flags;
        float u, v;
    } const cases[] = {
        {0, 0.0f, 1.0f},
        {TMXTileHorizontalFlag, 0.25f, 1.0f},
        {TMXTileVerticalFlag, 0.0f, 0.0f},
        {TMXTileDiagonalFlag, 0.25f, 0.0f},
        {TMXTileHorizontalFlag | TMXTileDiagonalFlag, 0.25f, 1.0f},
        {TMXTileVerticalFlag | TMXTileDiagonalFlag, 0.0f, 0.0f},
        {TMXTileHorizontalFlag | TMXTileVerticalFlag | TMXTileDiagonalFlag, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        TMXTiledMap* tiled = build(map(1, 1, 8, tileset() + layer("L", 1, 1, {1u | c.flags})));
        ASSERT_NE(tiled, nullptr);
        TMXLayer* l = tiled->getLayer("L");
        uint32_t flags = 1;
        EXPECT_EQ(l->getTileGIDAt(Vec2(0, 0), &flags), 1u);
        EXPECT_EQ(flags, c.flags);
        ASSERT_EQ(l->getTextureAtlas()->getTotalQuads(), 1);
        Tex2F t;
        ASSERT_TRUE(texCoordAt(l->getTextureAtlas()->getQuads()[0], 0, 0, &t));
        EXPECT_NEAR(t.u, c.u, 0.02f);
        EXPECT_NEAR(t.v, c.v, 0.02f);
    }
}

TEST_F(TMXTiledMapTest, CellsArePlacedFromTheBottomLeftOfTheLayer)
{
    TMXTiledMap* tiled = build(map(4, 10, 32, tileset() + layer("L", 4, 10, filled(40, 3))));
    ASSERT_NE(tiled, nullptr);
    TMXLayer* l = tiled->getLayer("L");
    EXPECT_EQ(l->getPositionAt(Vec2(0, 0)), Vec2(0, 288));
    EXPECT_EQ(l->getPositionAt(Vec2(3, 9)), Vec2(96, 0));
    // Quads follow the cells in reading order: atlas index 0 is the top-left cell.
    const V3F_C4B_T2F_Quad& first = l->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(first.bl.vertices.x, 0.0f);
    EXPECT_FLOAT_EQ(first.bl.vertices.y, 288.0f);
    EXPECT_EQ(l->getAtlasIndexArray().size(), 40u);
    EXPECT_EQ(l->getAtlasIndexArray().back(), 39);
}

TEST_F(TMXTiledMapTest, VertexZFromTheLayerProperty)
{
    struct Case
    {
        const char* value;
        float row0, row9;
    } const cases[] = {{"-5", -5, -5}, {"automatic", -10, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::string props = std::string("<properties><property name=\"engine_vertexz\" value=\"") +
                                  c.value + "\"/></properties>";
        TMXTiledMap* tiled = build(map(1, 10, 8, tileset() + layer("L", 1, 10, filled(10, 1), "", props)));
        ASSERT_NE(tiled, nullptr);
        TMXLayer* l = tiled->getLayer("L");
        ASSERT_EQ(l->getTextureAtlas()->getTotalQuads(), 10);
        EXPECT_FLOAT_EQ(l->getTextureAtlas()->getQuads()[0].bl.vertices.z, c.row0);
        EXPECT_FLOAT_EQ(l->getTextureAtlas()->getQuads()[9].bl.vertices.z, c.row9);
        EXPECT_FLOAT_EQ(l->getTileAt(Vec2(0, 9))->getPositionZ(), c.row9);
    }
}

TEST_F(TMXTiledMapTest, TileSpritesAreMadeOnceAndRemovingOneEmptiesItsCell)
{
    TMXTiledMap* tiled = build(map(3, 1, 8, tileset() + layer("L", 3, 1, {1, 0, 2})));
    ASSERT_NE(tiled, nullptr);
    TMXLayer* l = tiled->getLayer("L");
    Sprite* tile = l->getTileAt(Vec2(2, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(l->getTileAt(Vec2(2, 0)), tile);
    EXPECT_EQ(tile->getAtlasIndex(), 1);
    EXPECT_EQ(tile->getTag(), 2);
    EXPECT_EQ(tile->getPosition(), Vec2(16, 0));
    EXPECT_EQ(l->getTileAt(Vec2(1, 0)), nullptr);

    // Cells outside the layer are refused rather than read.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(3, 0), Vec2(0, 1), Vec2(0, -0.5f), Vec2(NAN, 0)})
    {
        uint32_t flags = 7;
        EXPECT_EQ(l->getTileGIDAt(outside, &flags), 0u);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(l->getTileAt(outside), nullptr);
    }

    l->removeChild(tile, true);
    EXPECT_EQ(l->getTileGIDAt(Vec2(2, 0)), 0u);
    EXPECT_EQ(l->getTileAt(Vec2(2, 0)), nullptr);
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(l->getAtlasIndexArray(), std::vector<int>({0}));
    l->removeChild(nullptr, true);

    // A sprite that is not one of the layer's tiles leaves the cells alone.
    Sprite* stranger = Sprite::createWithTexture(l->getTexture());
    stranger->setAtlasIndex(0);
    l->removeChild(stranger, true);
    EXPECT_EQ(l->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 1);
}

TEST_F(TMXTiledMapTest, ALayerUsesTheTilesetOfHighestFirstGidItReaches)
{
    // GIDs 1 to 4 come from the first tileset, 5 to 8 from the second (same image).
    TMXTiledMap* tiled = build(map(2, 1, 8, tileset(1) + tileset(5) + layer("L", 2, 1, {2, 6})));
    ASSERT_NE(tiled, nullptr);
    TMXLayer* l = tiled->getLayer("L");
    ASSERT_NE(l->getTileSet(), nullptr);
    EXPECT_EQ(l->getTileSet()->firstGid, 5u);
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(l->getAtlasIndexArray(), std::vector<int>({1}));
    EXPECT_NE(l->getTileAt(Vec2(1, 0)), nullptr);
    // The cell below that first GID has no quad, so it has no sprite either; its GID stays readable.
    EXPECT_EQ(l->getTileAt(Vec2(0, 0)), nullptr);
    EXPECT_EQ(l->getTileGIDAt(Vec2(0, 0)), 2u);
}

TEST_F(TMXTiledMapTest, LayersWithoutATilesetOrImageStayEmptyButReadable)
{
    const std::string missingImage =
        "<tileset firstgid=\"1\" name=\"m\" tilewidth=\"8\" tileheight=\"8\"><image source=\"missing.png\"/>"
        "</tileset>";
    TMXTiledMap* noImage = build(map(2, 1, 8, missingImage + layer("L", 2, 1, {1, 2})));
    ASSERT_NE(noImage, nullptr);
    TMXLayer* l = noImage->getLayer("L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(l->getTileGIDAt(Vec2(1, 0)), 2u);
    EXPECT_EQ(l->getTileAt(Vec2(1, 0)), nullptr);

    TMXTiledMap* empty = build(map(2, 1, 8, tileset() + layer("E", 2, 1, {0, 0})));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->getLayer("E"), nullptr);
    EXPECT_EQ(empty->getLayer("E")->getTileSet(), nullptr);

    EXPECT_EQ(TMXTiledMap::create(kFixtures + "no_such_map.tmx"), nullptr);
}

TEST_F(TMXTiledMapTest, ALayerDrawsAllItsTilesInOneCall)
{
    // The 2 x 2 layer, scaled up, fills the 64 x 64 window; left column red, right column blue.
    TMXTiledMap* tiled = build(map(2, 2, 8, tileset() + layer("L", 2, 2, {1, 3, 1, 3})));
    ASSERT_NE(tiled, nullptr);
    const Size win = Director::getInstance()->getWinSize();
    tiled->setScale(win.width / tiled->getContentSize().width);
    Scene* scene = Scene::create();
    scene->addChild(tiled);
    Director::getInstance()->runWithScene(scene);
    app.stepFrames(2);

    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1);
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(8, 8), PlatformHost::Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(56, 56), PlatformHost::Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(8, 56), PlatformHost::Pixel{255, 0, 0, 255}));
}

TEST_F(TMXTiledMapTest, LayerOffsetsFollowTheOrientation)
{
    // A layer shifted by (1, 3) tiles of 32 pixels; staggered rows shift by half a tile when odd.
    struct Case
    {
        const char* orientation;
        const char* y;
        Vec2 position;
    } const cases[] = {
        {"orthogonal", "3", Vec2(32, -96)},
        {"isometric", "3", Vec2(-32, -64)},
        {"staggered", "3", Vec2(48, -48)},
        {"staggered", "2", Vec2(32, -32)},
        {"hexagonal", "3", Vec2(0, 0)},
        // An offset far beyond any int is still placed, not converted.
        {"staggered", "1e30", Vec2(32, -1.6e31f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.orientation) + " y=" + c.y);
        const std::string extra = std::string(" x=\"1\" y=\"") + c.y + "\"";
        TMXTiledMap* tiled =
            build(map(2, 2, 32, tileset() + layer("L", 2, 2, {1, 1, 1, 1}, extra), c.orientation));
        ASSERT_NE(tiled, nullptr);
        const Vec2& position = tiled->getLayer("L")->getPosition();
        EXPECT_FLOAT_EQ(position.x, c.position.x);
        EXPECT_FLOAT_EQ(position.y, c.position.y);
    }
}
