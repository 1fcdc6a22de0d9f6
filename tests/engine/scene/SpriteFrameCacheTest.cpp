/*
 * Tests sprite frames and the cache that reads them from plist sheets. Each fixture test starts
 * with a new cache and a resource root in a temporary folder, writes sheets there with sheet() and
 * frame1(), adds them to the cache and looks the frames up by name. Sheets added with a null
 * texture need no graphics context; the tests that load images start a headless app first. The
 * cache, the file utilities and the resource root are shared by the whole process, so they are
 * reset around each test.
 */
#include "support/HeadlessApp.h"
#include "support/TempFolder.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace engine;

namespace
{

// Both arguments are raw XML key and value pairs, inserted without escaping. Empty metadata leaves
// the metadata dictionary out altogether, and the cache then reads the frames as format 0.
std::string sheet(const std::string& frames, const std::string& metadata = "")
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames + "</dict>" +
           (metadata.empty() ? "" : "<key>metadata</key><dict>" + metadata + "</dict>") + "</dict></plist>";
}

// Builds one entry in the layout that formats 1 and 2 share; rect is written as "{{x,y},{w,h}}".
// The rotated flag is always set, so whether a loaded frame is rotated depends on the sheet's
// format alone.
std::string frame1(const char* name, const char* rect)
{
    return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>{1,-2}</string><key>sourceSize</key><string>{30,40}</string>"
           "<key>rotated</key><true/></dict>";
}

// EXPECT rather than ASSERT, so one call reports each component that differs.
void expectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

class SpriteFrameCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both singletons may carry state from an earlier test, so they go before the root changes
        // and the new cache is fetched.
        FileUtils::destroyInstance();
        SpriteFrameCache::destroyInstance();
        ASSERT_TRUE(PlatformPaths::setResourceRoot(root.path()));
        cache = SpriteFrameCache::getInstance();
    }
    void TearDown() override
    {
        // GoogleTest calls this before the fixture's members are destroyed, so the singletons and
        // the root path are reset while the folder object still exists.
        SpriteFrameCache::destroyInstance();
        FileUtils::destroyInstance();
        PlatformPaths::reset();
    }

    TempFolder root;
    // Not owned; valid from SetUp() until destroyInstance() in TearDown().
    SpriteFrameCache* cache = nullptr;
};

} // namespace

TEST(SpriteFrame, PixelAndPointValuesAndClones)
{
    SpriteFrame* f = SpriteFrame::createWithTexture(nullptr, Rect(1, 2, 30, 40), true, Vec2(3, -4), Size(50, 60));
    ASSERT_NE(f, nullptr);
    const float scale = Director::getInstance()->getContentScaleFactor();
    expectRect(f->getRectInPixels(), 1, 2, 30, 40);
    // The getters without InPixels divide by the content scale factor: at a scale of 2, the pixel
    // rect (1, 2, 30, 40) reads as (0.5, 1, 15, 20) in points.
    expectRect(f->getRect(), 1 / scale, 2 / scale, 30 / scale, 40 / scale);
    EXPECT_TRUE(f->isRotated());
    EXPECT_FLOAT_EQ(f->getOffset().y, -4 / scale);
    EXPECT_FLOAT_EQ(f->getOriginalSize().width, 50 / scale);

    SpriteFrame* copy = f->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, f);
    expectRect(copy->getRectInPixels(), 1, 2, 30, 40);
    EXPECT_TRUE(copy->isRotated());
    EXPECT_FLOAT_EQ(copy->getOffsetInPixels().x, 3);
    EXPECT_EQ(copy->getTexture(), nullptr);

    // The short overload takes its rect in points and uses the rect's size as the original size,
    // so a width of 8 becomes 16 pixels at a scale of 2. The longer overload above takes pixels.
    SpriteFrame* simple = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 8, 4));
    EXPECT_FALSE(simple->isRotated());
    EXPECT_FLOAT_EQ(simple->getOriginalSizeInPixels().width, 8 * scale);
    EXPECT_FLOAT_EQ(simple->getOffsetInPixels().x, 0);
}

TEST_F(SpriteFrameCacheTest, FrameFormatsZeroToThree)
{
    // Format 0 stores plain numbers under separate keys. The negative originalWidth is there to
    // show that the sign is dropped.
    root.write("f0.plist", sheet("<key>zero</key><dict><key>x</key><real>1</real><key>y</key><real>2</real>"
                                 "<key>width</key><real>3</real><key>height</key><real>4</real>"
                                 "<key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>"
                                 "<key>originalWidth</key><integer>-40</integer>"
                                 "<key>originalHeight</key><integer>50</integer></dict>"));
    root.write("f1.plist", sheet(frame1("one", "{{5,6},{7,8}}"), "<key>format</key><integer>1</integer>"));
    root.write("f2.plist", sheet(frame1("two", "{{5,6},{7,8}}"), "<key>format</key><integer>2</integer>"));
    root.write("f3.plist",
               sheet("<key>three</key><dict><key>spriteSize</key><string>{10,20}</string>"
                     "<key>spriteOffset</key><string>{1,1}</string><key>spriteSourceSize</key><string>{12,22}</string>"
                     "<key>textureRect</key><string>{{2,4},{99,99}}</string><key>textureRotated</key><true/>"
                     "<key>aliases</key><array><string>alias-a</string><string>alias-b</string></array></dict>",
                     "<key>format</key><integer>3</integer>"));
    // The entry is the same kind that formats 1 and 2 accept, so only the unknown format number
    // can keep the frame out.
    root.write("f9.plist", sheet(frame1("nine", "{{5,6},{7,8}}"), "<key>format</key><integer>9</integer>"));
    // The cast selects the overload that takes a texture pointer. The sheets load this way
    // although the folder holds no images.
    for (const char* name : {"f0.plist", "f1.plist", "f2.plist", "f3.plist", "f9.plist"})
        cache->addSpriteFramesWithFile(name, static_cast<Texture2D*>(nullptr));

    SpriteFrame* zero = cache->getSpriteFrameByName("zero");
    ASSERT_NE(zero, nullptr);
    expectRect(zero->getRectInPixels(), 1, 2, 3, 4);
    EXPECT_FLOAT_EQ(zero->getOffsetInPixels().x, 0.5f);
    EXPECT_FLOAT_EQ(zero->getOriginalSizeInPixels().width, 40); // absolute value
    EXPECT_FALSE(zero->isRotated());

    SpriteFrame* one = cache->getSpriteFrameByName("one");
    ASSERT_NE(one, nullptr);
    expectRect(one->getRectInPixels(), 5, 6, 7, 8);
    EXPECT_FALSE(one->isRotated()); // format 1 knows no rotation
    EXPECT_FLOAT_EQ(one->getOffsetInPixels().y, -2);
    EXPECT_FLOAT_EQ(one->getOriginalSizeInPixels().height, 40);
    ASSERT_NE(cache->getSpriteFrameByName("two"), nullptr);
    // Same entry as in format 1, but format 2 reads the rotated flag.
    EXPECT_TRUE(cache->getSpriteFrameByName("two")->isRotated());

    SpriteFrame* three = cache->getSpriteFrameByName("three");
    ASSERT_NE(three, nullptr);
    // Format 3 takes the origin from textureRect and the size from spriteSize: {2,4} and {10,20}
    // give (2, 4, 10, 20), and the {99,99} in textureRect is not used.
    expectRect(three->getRectInPixels(), 2, 4, 10, 20);
    EXPECT_TRUE(three->isRotated());
    // An alias leads to the very same frame object, not to a copy.
    EXPECT_EQ(cache->getSpriteFrameByName("alias-a"), three);
    EXPECT_EQ(cache->getSpriteFrameByName("alias-b"), three);

    EXPECT_EQ(cache->getSpriteFrameByName("nine"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("absent"), nullptr);
}

TEST_F(SpriteFrameCacheTest, FirstSheetWinsAndSheetsLoadOnce)
{
    root.write("a.plist", sheet(frame1("shared", "{{1,1},{1,1}}"), "<key>format</key><integer>1</integer>"));
    root.write("b.plist", sheet(frame1("shared", "{{2,2},{2,2}}") + frame1("own", "{{3,3},{3,3}}"),
                                "<key>format</key><integer>1</integer>"));
    cache->addSpriteFramesWithFile("a.plist", static_cast<Texture2D*>(nullptr));
    cache->addSpriteFramesWithFile("b.plist", static_cast<Texture2D*>(nullptr));
    // Both sheets name "shared"; the rect (1, 1, 1, 1) shows that the later sheet did not replace
    // the frame of the first.
    expectRect(cache->getSpriteFrameByName("shared")->getRectInPixels(), 1, 1, 1, 1);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("a.plist"));

    // Removing a sheet drops its frames, even those another sheet also names; adding it again reloads.
    SpriteFrame* own = cache->getSpriteFrameByName("own");
    ASSERT_NE(own, nullptr);
    cache->removeSpriteFramesFromFile("b.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("own"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("shared"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("b.plist"));
    cache->addSpriteFramesWithFile("b.plist", static_cast<Texture2D*>(nullptr));
    // The name was free again after the removal, so this time the rect comes from b.plist.
    expectRect(cache->getSpriteFrameByName("shared")->getRectInPixels(), 2, 2, 2, 2);

    // A second add of a loaded sheet changes nothing.
    root.write("a.plist", sheet(frame1("late", "{{1,1},{1,1}}"), "<key>format</key><integer>1</integer>"));
    // a.plist still counts as loaded although its only frame went with b.plist, so the rewritten
    // file is not read.
    cache->addSpriteFramesWithFile("a.plist", static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(cache->getSpriteFrameByName("late"), nullptr);
}

TEST_F(SpriteFrameCacheTest, SheetTexturesAreFoundBesideTheSheet)
{
    qxtest::HeadlessApp app(64, 64);
    ASSERT_TRUE(app.ok()) << "no headless GL context";
    // Set again after the app has started, so that the lookups below use this test's folder
    // whatever the start-up did to the root.
    ASSERT_TRUE(PlatformPaths::setResourceRoot(root.path()));
    TextureCache* textures = Director::getInstance()->getTextureCache();
    ASSERT_NE(textures, nullptr) << "the Director has no texture cache";

    std::ifstream in(std::string(QX_TEST_FIXTURES) + "/files/rgba.png", std::ios::binary);
    // The extra parentheses keep the compiler from reading this line as a function declaration.
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    root.write("plain.png", png);
    // Names no texture, so the cache swaps the sheet's extension: plain.plist leads to plain.png.
    root.write("plain.plist", sheet(frame1("p", "{{0,0},{1,1}}"), "<key>format</key><integer>1</integer>"));
    root.write("sub/tex.png", png);
    // textureFileName is taken relative to the sheet's folder: tex.png in sub/atlas.plist becomes
    // sub/tex.png, which is also its key in the texture cache.
    root.write("sub/atlas.plist", sheet(frame1("s", "{{0,0},{1,1}}"),
                                        "<key>format</key><integer>1</integer>"
                                        "<key>textureFileName</key><string>tex.png</string>"));
    // The image does exist at the root, so a missing file cannot be the reason why the sheet is
    // refused.
    root.write("escape.png", png);
    root.write("sub/escape.plist", sheet(frame1("e", "{{0,0},{1,1}}"),
                                         "<key>format</key><integer>1</integer>"
                                         "<key>textureFileName</key><string>../escape.png</string>"));

    cache->addSpriteFramesWithFile("plain.plist");
    ASSERT_NE(cache->getSpriteFrameByName("p"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("p")->getTexture(), textures->getTextureForKey("plain.png"));
    cache->addSpriteFramesWithFile("sub/atlas.plist");
    ASSERT_NE(cache->getSpriteFrameByName("s"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("s")->getTexture(), textures->getTextureForKey("sub/tex.png"));
    // A sheet may not name a texture outside its own folder.
    cache->addSpriteFramesWithFile("sub/escape.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("e"), nullptr);
    // A missing texture adds nothing and leaves the sheet to be tried again.
    root.write("lonely.plist", sheet(frame1("l", "{{0,0},{1,1}}")));
    cache->addSpriteFramesWithFile("lonely.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("lonely.plist"));
    // Done while the app is still in scope, since the textures were created with its graphics
    // context.
    textures->removeAllTextures();
}

// A sheet whose plist is missing is not recorded as loaded, even when its image loads: once the plist exists,
// its frames are found. Both ways of naming the texture.
TEST_F(SpriteFrameCacheTest, MissingSheetIsReadOnceItExists)
{
    qxtest::HeadlessApp app(64, 64);
    ASSERT_TRUE(app.ok()) << "no headless GL context";
    ASSERT_TRUE(PlatformPaths::setResourceRoot(root.path()));
    TextureCache* textures = Director::getInstance()->getTextureCache();
    ASSERT_NE(textures, nullptr);
    std::ifstream in(std::string(QX_TEST_FIXTURES) + "/files/rgba.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    root.write("late.png", png);
    root.write("given.png", png);
    // Loaded by hand to cover the overload that is given its texture; late.plist instead has its
    // image found through the sheet's name.
    Texture2D* given = textures->addImage("given.png");
    ASSERT_NE(given, nullptr);

    cache->addSpriteFramesWithFile("late.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("late.plist"));
    cache->addSpriteFramesWithFile("given.plist", given);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("given.plist"));

    const std::string metadata = "<key>format</key><integer>1</integer>";
    // The plists appear only after both failed attempts, so the calls below pass only if the
    // earlier miss was not remembered anywhere.
    root.write("late.plist", sheet(frame1("late", "{{0,0},{1,1}}"), metadata));
    root.write("given.plist", sheet(frame1("given", "{{0,0},{1,1}}"), metadata));
    cache->addSpriteFramesWithFile("late.plist");
    cache->addSpriteFramesWithFile("given.plist", given);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("late.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("given.plist"));
    EXPECT_NE(cache->getSpriteFrameByName("late"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("given"), nullptr);
    textures->removeAllTextures();
}
