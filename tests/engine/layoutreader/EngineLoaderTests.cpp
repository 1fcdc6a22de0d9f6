/*
 * Writes a document with a single root node in memory, reads it with the shared loader library and
 * checks the engine node that comes out. Each test passes readOne a class name and a callback that
 * writes the properties, then casts the result to the expected class and looks at its getters.
 * Images and fonts are found through search paths that SetUp points at the fixtures and TearDown
 * puts back. The nodes stay alive until TearDown, since readOne retains each one it returns.
 */
#include "LBWriter.h"

#include "support/HeadlessApp.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/layoutreader/LBAnimationManager.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"

#include <memory>

using lbtest::LBWriter;

namespace
{

// The engine's loaders on real nodes, in a headless GL application; images come from the test fixtures.
class EngineLoaderTest : public qxtest::HeadlessAppTest
{
protected:
    // The base class goes first because it brings up the application that the rest works in. The
    // old search paths are saved before they are replaced, as FileUtils is shared by the whole
    // process.
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths(
            {std::string(QX_TEST_FIXTURES) + "/actions/", std::string(QX_TEST_FIXTURES) + "/text/"});
        // Names already looked up are cached with the place they were found, so the cache is
        // emptied for the new paths to take effect.
        files->purgeCachedEntries();
        pool = new engine::AutoreleasePool("engine loaders");
    }
    // The order is the reverse of SetUp: the nodes and then the pool go while the application
    // still exists, and the base class closes it last.
    void TearDown() override
    {
        for (engine::Node* node : kept)
        {
            node->release();
        }
        delete pool;
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Emptied again after the paths are restored, so that no fixture file found by this test
        // is served to a later one.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        HeadlessAppTest::TearDown();
    }

    // One root record of the class with the properties the callback writes.
    engine::Node* readOne(const char* className, int count, const std::function<void(LBWriter&)>& props)
    {
        // The order of the writes is the document format: no sequences, auto-play -1, the node
        // header, no animated sequences, the number of regular properties, no custom ones, the
        // properties, and at last the child count 0. The count passed in must equal the number of
        // properties the callback writes; otherwise the reader takes the child count for a
        // property or a property for the child count.
        LBWriter w;
        w.u(0).s(-1);
        w.nodeHeader(className).u(0).u(static_cast<uint32_t>(count)).u(0);
        props(w);
        w.u(0);
        const LBWriter::Bytes bytes = w.finish();
        auto data = std::make_shared<engine::Data>();
        data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
        auto* reader = new layoutreader::LBReader(layoutreader::NodeLoaderLibrary::getInstance());
        engine::Node* node = reader->readNodeGraphFromData(data, nullptr, engine::Size(640, 960));
        reader->release();
        if (node != nullptr)
        {
            // The extra reference keeps the node for the test and is given back in TearDown. A
            // refused document gives null, which is returned but not recorded.
            node->retain();
            kept.push_back(node);
        }
        return node;
    }

    // Search paths as they were before the test, written back in TearDown.
    std::vector<std::string> savedPaths;
    engine::AutoreleasePool* pool = nullptr;
    // Nodes on which readOne holds a reference.
    std::vector<engine::Node*> kept;
};

// Five properties of different lengths stand in one record, so a wrong length for one of them
// would also spoil those after it. The tag comes last and shows that the reader is still in step.
TEST_F(EngineLoaderTest, SpriteTakesItsFrameFlipsColourAndOpacity)
{
    engine::Node* node = readOne("Sprite", 5,
                                 [](LBWriter& w)
                                 {
                                     w.prop(10, "displayFrame").str("walk_sheet.plist").str("walk_1.png");
                                     w.prop(15, "flip").boolean(true).boolean(false);
                                     w.prop(13, "color").byte(10).byte(20).byte(30);
                                     w.prop(12, "opacity").byte(99);
                                     w.prop(6, "tag").s(5);
                                 });
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    ASSERT_NE(sprite, nullptr);
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("walk_1.png");
    ASSERT_NE(frame, nullptr);
    // Sprite and cached frame must share one texture object, which shows that the sprite took its
    // image from the sheet.
    EXPECT_EQ(sprite->getTexture(), frame->getTexture());
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    // The middle byte of 10, 20, 30 must arrive as green, which fixes the order as red, green,
    // blue.
    EXPECT_EQ(sprite->getColor().g, 20);
    EXPECT_EQ(sprite->getOpacity(), 99);
    EXPECT_EQ(sprite->getTag(), 5);
}

TEST_F(EngineLoaderTest, SpriteFrameFromAPlainImageAndAMissingOne)
{
    // A displayFrame can also name an image file directly. The width above 0 shows that the image
    // was loaded and gave the sprite its size.
    engine::Node* node =
        readOne("Sprite", 1, [](LBWriter& w) { w.prop(10, "displayFrame").str("").str("walk_sheet.png"); });
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    ASSERT_NE(sprite, nullptr);
    EXPECT_GT(sprite->getContentSize().width, 0.0f);

    // An image that cannot be found does not make the document fail: the node is still built, with
    // a width of 0.
    node = readOne("Sprite", 1,
                   [](LBWriter& w) { w.prop(10, "displayFrame").str("").str("no_such_image.png"); });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getContentSize().width, 0.0f);
}

TEST_F(EngineLoaderTest, LayersAndMenus)
{
    engine::Node* node = readOne("LayerColor", 4,
                                 [](LBWriter& w)
                                 {
                                     w.prop(13, "color").byte(255).byte(0).byte(0);
                                     w.prop(12, "opacity").byte(128);
                                     // No getter is checked for this one. It has to be consumed in
                                     // full all the same, because visible comes after it and is
                                     // checked.
                                     w.prop(9, "isKeyboardEnabled").boolean(true);
                                     w.prop(9, "visible").boolean(false);
                                 });
    auto* color = dynamic_cast<engine::LayerColor*>(node);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getColor().r, 255);
    EXPECT_EQ(color->getOpacity(), 128);
    EXPECT_FALSE(color->isVisible());

    node = readOne("LayerGradient", 3,
                   [](LBWriter& w)
                   {
                       w.prop(13, "endColor").byte(0).byte(0).byte(255);
                       w.prop(12, "endOpacity").byte(10);
                       w.prop(2, "vector").f(0).f(1);
                   });
    // For the gradient the class is enough: a node comes back only if all three properties were
    // read in step up to the child count.
    EXPECT_NE(dynamic_cast<engine::LayerGradient*>(node), nullptr);

    // With a property count of 0 the callback writes nothing, and the width of 0 is what the
    // loader leaves on a bare menu.
    node = readOne("Menu", 0, [](LBWriter&) {});
    ASSERT_NE(dynamic_cast<engine::Menu*>(node), nullptr);
    EXPECT_EQ(node->getContentSize().width, 0.0f);
}

TEST_F(EngineLoaderTest, Labels)
{
    engine::Node* node = readOne("LabelTTF", 4,
                                 [](LBWriter& w)
                                 {
                                     w.prop(19, "fontName").str("Helvetica");
                                     // The fontSize value is a float followed by an integer code.
                                     // With 1 as the code, the size reaches the label as the 20
                                     // written.
                                     w.prop(26, "fontSize").f(20).u(1);
                                     w.prop(18, "string").str("hello");
                                     w.prop(20, "horizontalAlignment").s(1);
                                 });
    auto* label = dynamic_cast<engine::Label*>(node);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "hello");
    EXPECT_EQ(label->getSystemFontSize(), 20.0f);
    // The number 1 written for horizontalAlignment must come out as CENTER.
    EXPECT_EQ(label->getTextAlignment(), engine::TextHAlignment::CENTER);

    node = readOne("LabelBMFont", 2,
                   [](LBWriter& w)
                   {
                       w.prop(17, "fntFile").str("tiny.fnt");
                       w.prop(18, "string").str("AB");
                   });
    label = dynamic_cast<engine::Label*>(node);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "AB");
    // The path is kept when the font is accepted. The next test relies on this, as it tells a
    // refused font by its empty path.
    EXPECT_EQ(label->getBMFontFilePath().empty(), false);
}

// The three names climb out at the start, begin at the file system root, and go down one folder
// but up two. In each case the label is still created and keeps its place in the layout, and just
// its font file is dropped.
TEST_F(EngineLoaderTest, BitmapFontNamesThatLeaveTheResourceFoldersAreRefused)
{
    for (const char* name : {"../tiny.fnt", "/tmp/tiny.fnt", "fonts/../../tiny.fnt"})
    {
        // Adds the name to the message of a failure inside the loop.
        SCOPED_TRACE(name);
        const std::string file = name;
        engine::Node* node = readOne("LabelBMFont", 2,
                                     [&file](LBWriter& w)
                                     {
                                         w.prop(17, "fntFile").str(file);
                                         w.prop(18, "string").str("AB");
                                     });
        auto* label = dynamic_cast<engine::Label*>(node);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->getBMFontFilePath().empty());
    }
}

TEST_F(EngineLoaderTest, ParticleTextureSwitchesToAdditiveBlendingOnlyWhenItLoads)
{
    engine::Node* node = readOne("ParticleSystemQuad", 2,
                                 [](LBWriter& w)
                                 {
                                     w.prop(6, "totalParticles").s(10);
                                     w.prop(11, "texture").str("walk_sheet.png");
                                 });
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    ASSERT_NE(system, nullptr);
    // The additive flag is switched on by the texture property, not by a property of its own, so
    // it has to be tied to a texture that is really there.
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_NE(system->getTexture(), nullptr);

    node = readOne("ParticleSystemQuad", 1, [](LBWriter& w) { w.prop(11, "texture").str("missing.png"); });
    system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    ASSERT_NE(system, nullptr);
    // Without a texture the flag stays off; switching it on before the load is known to have
    // worked would break this.
    EXPECT_FALSE(system->isBlendAdditive());
}

} // namespace
