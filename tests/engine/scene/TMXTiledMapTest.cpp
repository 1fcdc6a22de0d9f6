#include "support/AllocationCounter.h"
#include "support/HeadlessApp.h"
#include "support/TempFolder.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXObjectGroup.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/scene/TMXXMLParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

    TMXTiledMap* build(const std::string& xml, const std::string& resources = kFixtures)
    {
        TMXTiledMap* tiled = TMXTiledMap::createWithXML(xml, resources);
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

// --- culling ---

namespace
{

// cover_tiles.png: 8 x 8 tiles in one row of four: opaque green, opaque red, blue at half alpha, and
// yellow with one transparent texel (column 3, row 3 from the top). A sample can read a texel beyond a
// tile's edge: only the green one, at the texture's edge beside the red one, is opaque wherever it lands.
std::string coverTileset(int firstGid = 1)
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"c\" tilewidth=\"8\" tileheight=\"8\"><image source=\"cover_tiles.png\" width=\"32\" "
           "height=\"8\"/></tileset>";
}

constexpr uint32_t kGreen = 1;
constexpr uint32_t kRed = 2;
constexpr uint32_t kHalfBlue = 3;
constexpr uint32_t kHoledYellow = 4;

// 4 x 4 cells of 8 points, drawn twice as large: the map fills the 64 x 64 window, a cell 16 x 16 pixels.
// Red ground everywhere; on top, in the top row, two green tiles, a translucent one and one with a hole,
// and a flipped green one below the first.
std::string coverMap(const std::string& tilesets = coverTileset())
{
    std::vector<uint32_t> top(16, 0);
    top[0] = kGreen;
    top[1] = kGreen;
    top[2] = kHalfBlue;
    top[3] = kHoledYellow;
    top[4] = kGreen | TMXTileHorizontalFlag;
    return map(4, 4, 8, tilesets + layer("ground", 4, 4, filled(16, kRed)) + layer("top", 4, 4, top));
}

constexpr int kCellPixels = 16 * 16;

// In the game's projection, where a point is a pixel.
class TileCullingTest : public TMXTiledMapTest
{
protected:
    void SetUp() override
    {
        TMXTiledMapTest::SetUp();
        _projection = Director::getInstance()->getProjection();
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }
    void TearDown() override
    {
        WorkCounter::setCounting(false);
        Director::getInstance()->setProjection(_projection);
        TMXTiledMapTest::TearDown();
    }

    TMXTiledMap* show(const std::string& xml, float scale = 2.0f, const std::string& resources = kFixtures)
    {
        TMXTiledMap* tiled = build(xml, resources);
        if (tiled == nullptr)
        {
            return nullptr;
        }
        tiled->setScale(scale);
        Scene* scene = Scene::create();
        scene->addChild(tiled);
        Director* director = Director::getInstance();
        if (director->getRunningScene() == nullptr)
        {
            director->runWithScene(scene);
        }
        else
        {
            director->replaceScene(scene);
        }
        app.stepFrames(2);
        return tiled;
    }

    struct Frame
    {
        std::vector<uint8_t> bytes;
        int64_t vertices = 0;
        // What the work counter counted.
        int64_t draws = 0;
        int64_t pixels = 0;
    };

    // One frame with tile culling on or off in every layer of the map.
    Frame drawFrame(TMXTiledMap* tiled, bool culling)
    {
        for (Node* child : tiled->getChildren())
        {
            if (auto* layer = dynamic_cast<TMXLayer*>(child))
            {
                layer->setTileCulling(culling);
            }
        }
        WorkCounter::setCounting(true);
        app.stepFrames(1);
        WorkCounter::setCounting(false);
        Frame frame;
        EXPECT_TRUE(app.readPixels(0, 0, 64, 64, frame.bytes));
        frame.vertices = Director::getInstance()->getRenderer()->getDrawnVertices();
        frame.draws = WorkCounter::getFrame().draws;
        frame.pixels = WorkCounter::getFrame().pixels;
        return frame;
    }

    // The frame drawn with culling, after checking that it has the bytes of the frame drawn without.
    Frame culledFrame(TMXTiledMap* tiled)
    {
        const Frame all = drawFrame(tiled, false);
        Frame culled = drawFrame(tiled, true);
        EXPECT_EQ(culled.bytes, all.bytes) << "culling changed the picture";
        return culled;
    }

private:
    Director::Projection _projection = Director::Projection::DEFAULT;
};

} // namespace

TEST_F(TileCullingTest, OpaqueTilesOfALaterLayerHideTheTilesUnderThem)
{
    TMXTiledMap* tiled = show(coverMap());
    ASSERT_NE(tiled, nullptr);
    const Frame all = drawFrame(tiled, false);
    const Frame culled = culledFrame(tiled);
    // The two green tiles hide the red ones under them; under the translucent, holed and flipped tiles
    // the red is drawn.
    EXPECT_EQ(all.vertices, (16 + 5) * 6);
    EXPECT_EQ(culled.vertices, (14 + 5) * 6);
    EXPECT_EQ(culled.draws, 2);
    EXPECT_EQ(culled.pixels, all.pixels - 2 * kCellPixels);
    EXPECT_EQ(all.pixels, (16 + 5) * kCellPixels);

    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(8, 56), PlatformHost::Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(40, 56), PlatformHost::Pixel{127, 0, 128, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(55, 57), PlatformHost::Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(51, 51), PlatformHost::Pixel{255, 255, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(8, 8), PlatformHost::Pixel{255, 0, 0, 255}));
}

// A tile's edges may fall on pixel centres, or a rounding away from them: a sample there reads the texel
// beyond the tile in the tileset. A layer of opaque tiles whose tileset is clear around them, moved by
// fractions of a pixel as a scrolling map is, draws what blending draws: where such a sample is clear, the
// picture below shows.
TEST_F(TileCullingTest, OpaqueTilesAtAnyPlaceBetweenPixelsDrawWhatBlendingDraws)
{
    // 3 x 3 tiles of 8 x 8 texels: the middle one opaque, the ones around it clear.
    constexpr int kSide = 24;
    std::vector<unsigned char> texels(kSide * kSide * 4, 0);
    for (int y = 8; y < 16; ++y)
    {
        for (int x = 8; x < 16; ++x)
        {
            unsigned char* texel = &texels[static_cast<size_t>(y * kSide + x) * 4];
            texel[0] = static_cast<unsigned char>(100 + 15 * x);
            texel[1] = 180;
            texel[2] = static_cast<unsigned char>(40 + 20 * y);
            texel[3] = 255;
        }
    }
    TempFolder folder;
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), kSide, kSide, 8));
    ASSERT_TRUE(image->saveToFile(folder.path() + "ringed.png", false));
    image->release();
    const std::string ringed = "<tileset firstgid=\"1\" name=\"r\" tilewidth=\"8\" tileheight=\"8\"><image "
                               "source=\"ringed.png\" width=\"24\" height=\"24\"/></tileset>";
    TMXTiledMap* tiled =
        show(map(4, 4, 8, ringed + layer("ground", 4, 4, filled(16, 5))), 2.0f, folder.path());
    ASSERT_NE(tiled, nullptr);
    tiled->getParent()->addChild(LayerColor::create(Color4B(30, 60, 90, 255)), -1);

    // Every sixteenth of a pixel each way, and a hair to either side of the half, where the tiles' edges
    // fall on pixel centres.
    std::vector<float> places;
    for (int i = 0; i < 16; ++i)
    {
        places.push_back(static_cast<float>(i) / 16.0f);
    }
    for (float hair : {1.0f / 64, 1.0f / 256, 1.0f / 1024, 1.0f / 4096})
    {
        places.push_back(0.5f - hair);
        places.push_back(0.5f + hair);
    }
    const auto drawAll = [&]
    {
        std::vector<std::vector<uint8_t>> frames;
        for (float x : places)
        {
            for (float y : places)
            {
                tiled->setPosition(Vec2(x, y - 1.0f));
                frames.push_back(drawFrame(tiled, true).bytes);
            }
        }
        return frames;
    };
    const std::vector<std::vector<uint8_t>> asDrawn = drawAll();
    // Without what the texture knows of its texels, the layer blends.
    tiled->getLayer("ground")->getTexture()->noteTexelsDrawn();
    const std::vector<std::vector<uint8_t>> blended = drawAll();
    ASSERT_EQ(asDrawn.size(), blended.size());
    int differing = 0;
    for (size_t f = 0; f < asDrawn.size(); ++f)
    {
        if (asDrawn[f] == blended[f])
        {
            continue;
        }
        ++differing;
        size_t at = 0;
        while (at < asDrawn[f].size() && asDrawn[f][at] == blended[f][at])
        {
            ++at;
        }
        ADD_FAILURE() << "placed at " << places[f / places.size()] << ", " << places[f % places.size()]
                      << " - 1: pixel " << at / 4 % 64 << "," << at / 4 / 64 << " has " << int{asDrawn[f][at]}
                      << " in channel " << at % 4 << " for " << int{blended[f][at]};
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(TileCullingTest, TilesAreLeftDrawnWhereTheLaterLayerMightNotPaintOverThem)
{
    auto top = [](TMXTiledMap* tiled) { return tiled->getLayer("top"); };
    auto ground = [](TMXTiledMap* tiled) { return tiled->getLayer("ground"); };
    struct Case
    {
        const char* name;
        std::function<void(TMXTiledMap*)> change;
        int groundQuads;
        int topQuads;
        std::string xml = coverMap();
    } const cases[] = {
        {"as read", [](TMXTiledMap*) {}, 14, 5},
        {"the top layer hidden", [&](TMXTiledMap* t) { top(t)->setVisible(false); }, 16, 0},
        {"the top layer at half opacity", [&](TMXTiledMap* t) { top(t)->setOpacity(128); }, 16, 5},
        {"the top layer moved", [&](TMXTiledMap* t) { top(t)->setPosition(Vec2(0, -4)); }, 16, 5},
        {"both layers moved alike",
         [&](TMXTiledMap* t)
         {
             top(t)->setPosition(Vec2(0, -4));
             ground(t)->setPosition(Vec2(0, -4));
         },
         14, 5},
        {"the top layer later in the frame's order", [&](TMXTiledMap* t) { top(t)->setGlobalZOrder(1); }, 16,
         5},
        {"the ground earlier in the frame's order", [&](TMXTiledMap* t) { ground(t)->setGlobalZOrder(-1); },
         16, 5},
        {"the top layer blending straight alpha",
         [&](TMXTiledMap* t) { top(t)->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED); }, 16, 5},
        {"the top layer with another program",
         [&](TMXTiledMap* t)
         {
             top(t)->setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
                 GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
         },
         16, 5},
        {"the top layer for another camera", [&](TMXTiledMap* t) { top(t)->setCameraMask(2); }, 16, 0},
        {"a top tile's sprite as made", [&](TMXTiledMap* t) { top(t)->getTileAt(Vec2(0, 0)); }, 14, 5},
        {"a top tile tinted",
         [&](TMXTiledMap* t) { top(t)->getTileAt(Vec2(0, 0))->setColor(Color3B(200, 200, 200)); }, 15, 5},
        {"a top tile translucent", [&](TMXTiledMap* t) { top(t)->getTileAt(Vec2(1, 0))->setOpacity(200); },
         15, 5},
        {"a top tile moved by half a point",
         [&](TMXTiledMap* t)
         {
             Sprite* tile = top(t)->getTileAt(Vec2(1, 0));
             tile->setPosition(tile->getPosition() + Vec2(0.5f, 0));
         },
         15, 5},
        // Its quad shrinks to a point, which shows nothing and is not drawn either.
        {"a top tile hidden", [&](TMXTiledMap* t) { top(t)->getTileAt(Vec2(0, 0))->setVisible(false); }, 15,
         4},
        {"the top layer from another texture", [](TMXTiledMap*) {}, 16, 4,
         map(4, 4, 8,
             coverTileset() + tileset(5) + layer("ground", 4, 4, filled(16, kRed)) +
                 layer("top", 4, 4, {6, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TMXTiledMap* tiled = show(c.xml);
        ASSERT_NE(tiled, nullptr);
        c.change(tiled);
        EXPECT_EQ(culledFrame(tiled).vertices, (c.groundQuads + c.topQuads) * 6);
    }

    // Under depth testing, the order of drawing no longer decides what shows.
    TMXTiledMap* tiled = show(coverMap());
    ASSERT_NE(tiled, nullptr);
    Director::getInstance()->setDepthTest(true);
    const Frame culled = culledFrame(tiled);
    Director::getInstance()->setDepthTest(false);
    EXPECT_EQ(culled.vertices, (16 + 5) * 6);
}

TEST_F(TileCullingTest, TilesChangedAtRunTimeAreFoundAgain)
{
    TMXTiledMap* tiled = show(coverMap());
    ASSERT_NE(tiled, nullptr);
    TMXLayer* ground = tiled->getLayer("ground");
    TMXLayer* top = tiled->getLayer("top");
    EXPECT_EQ(culledFrame(tiled).vertices, (14 + 5) * 6);

    // A green tile taken away shows the red under it again.
    top->removeChild(top->getTileAt(Vec2(1, 0)), true);
    EXPECT_EQ(culledFrame(tiled).vertices, (15 + 4) * 6);

    // A green tile turned into the translucent one, and back.
    Sprite* tile = top->getTileAt(Vec2(0, 0));
    const Rect green = tile->getTextureRect();
    tile->setTextureRect(Rect(16, 0, 8, 8));
    EXPECT_EQ(culledFrame(tiled).vertices, (16 + 4) * 6);
    tile->setTextureRect(green);
    EXPECT_EQ(culledFrame(tiled).vertices, (15 + 4) * 6);

    // A ground tile taken away under a green one; the top layer hidden and shown again.
    ground->removeChild(ground->getTileAt(Vec2(0, 0)), true);
    EXPECT_EQ(culledFrame(tiled).vertices, (15 + 4) * 6);
    top->setVisible(false);
    EXPECT_EQ(culledFrame(tiled).vertices, 15 * 6);
    top->setVisible(true);
    EXPECT_EQ(culledFrame(tiled).vertices, (15 + 4) * 6);
}

TEST_F(TileCullingTest, OnlyTilesThatReachTheWindowAreDrawn)
{
    // 16 x 16 cells of 8 points, four times as large as the window at scale 1; every kind of tile on the
    // ground and a few on top.
    std::vector<uint32_t> groundCells(256);
    std::vector<uint32_t> topCells(256, 0);
    for (size_t i = 0; i < groundCells.size(); ++i)
    {
        groundCells[i] = 1 + static_cast<uint32_t>(i * 7 % 4);
        topCells[i] = i % 5 == 0 ? kGreen : 0;
    }
    const std::string xml = map(
        16, 16, 8, coverTileset() + layer("ground", 16, 16, groundCells) + layer("top", 16, 16, topCells));
    struct Case
    {
        const char* name;
        Vec2 position;
        float scale;
        float rotation;
        // About the x axis, seen in perspective.
        float tilt;
    } const cases[] = {
        {"scrolled", Vec2(-37.5f, -21.25f), 1.0f, 0.0f, 0.0f},
        {"turned and scaled", Vec2(10, -30), 1.5f, 30.0f, 0.0f},
        {"mirrored", Vec2(80, 100), -1.0f, 0.0f, 0.0f},
        // Its near edge passes behind the eye.
        {"tilted towards the eye", Vec2(-20, 0), 1.0f, 0.0f, -80.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Director::getInstance()->setProjection(c.tilt != 0.0f ? Director::Projection::_3D
                                                              : Director::Projection::_2D);
        TMXTiledMap* tiled = show(xml, c.scale);
        ASSERT_NE(tiled, nullptr);
        tiled->setPosition(c.position);
        if (c.tilt != 0.0f)
        {
            tiled->setRotation3D(Vec3(c.tilt, 0, 0));
        }
        else
        {
            tiled->setRotation(c.rotation);
        }
        const Frame all = drawFrame(tiled, false);
        EXPECT_LT(culledFrame(tiled).vertices, all.vertices);
    }

    // Scrolled a little each frame, the tiles that show are found again each time.
    Director::getInstance()->setProjection(Director::Projection::_2D);
    TMXTiledMap* tiled = show(xml, 1.0f);
    ASSERT_NE(tiled, nullptr);
    int64_t vertices = 0;
    for (int step = 0; step < 6; ++step)
    {
        SCOPED_TRACE(step);
        tiled->setPosition(Vec2(-3.3f * static_cast<float>(step * step), -2.0f * static_cast<float>(step)));
        vertices += culledFrame(tiled).vertices;
    }
    EXPECT_LT(vertices, 6 * (256 + 52) * 6);
}

TEST_F(TileCullingTest, TheSameBytesWithoutVertexArrayObjects)
{
    GL::bindVAO(0);
    const auto savedBind = glext::bindVertexArray;
    glext::bindVertexArray = nullptr;
    ASSERT_FALSE(glext::useVertexArrayObjects());
    TMXTiledMap* tiled = show(coverMap());
    ASSERT_NE(tiled, nullptr);
    tiled->setPosition(Vec2(20, -12));
    EXPECT_EQ(culledFrame(tiled).vertices, (10 + 4) * 6);
    Director::getInstance()->replaceScene(Scene::create());
    app.stepFrames(2);
    glext::bindVertexArray = savedBind;
}

TEST_F(TileCullingTest, CullingAllocatesNothingInAStandingFrame)
{
    // The driver allocates for some draws of its own; culling adds nothing to that once the picture stands.
    TMXTiledMap* tiled = show(coverMap());
    ASSERT_NE(tiled, nullptr);
    tiled->getLayer("top")->getTileAt(Vec2(0, 0));
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    auto allocationsOfTenFrames = [&](bool culling)
    {
        drawFrame(tiled, culling);
        qxtest::AllocationCounter counter;
        app.stepFrames(10);
        return counter.count();
    };
    // What the first frames drawn in part build once (the boxes' clear) is not counted.
    allocationsOfTenFrames(false);
    const long all = allocationsOfTenFrames(false);
    EXPECT_EQ(allocationsOfTenFrames(true), all);
}
