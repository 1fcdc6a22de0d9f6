/*
 * Feeds hand-written documents through the shared loader library and checks the resulting widgets
 * by their getters and, for two of them, by drawing or tapping them in a running scene. A test
 * describes its properties to LBWriter, directly or through readOne, and read() parses the bytes
 * with a TestLayout as owner. That owner logs the selectors it receives into calls, which is how
 * button bindings are observed. The fixture holds a reference to each node it returns until
 * TearDown.
 */
#include "LayoutReaderTestSupport.h"

#include "support/HeadlessApp.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Scale9Sprite.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>

using namespace lbtest;
using engine::extension::Control;
using engine::extension::ControlButton;
using engine::extension::ScrollView;

namespace
{

// Nine-slice frames, control buttons and scroll views read from documents in a headless GL application.
// Images come from the fixtures; nested documents are written into a temporary folder.
class WidgetLoaderTest : public qxtest::HeadlessAppTest
{
protected:
    // The base fixture comes first because it brings up the application that the widgets need. The
    // temporary folder precedes the fixtures in the search order, so a document written by a test
    // is found first.
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths({folder.path(), std::string(QX_TEST_FIXTURES) + "/actions/"});
        files->purgeCachedEntries();
        pool = new engine::AutoreleasePool("widget loaders");
        // Created while the pool exists and then retained, so the owner stays valid until TearDown
        // however the pool is drained. It keeps a pointer to calls, a member that outlives it.
        owner = TestLayout::create(&calls);
        owner->retain();
    }
    // References go first, then the pool with whatever it still holds, and the application last,
    // so nodes are destroyed while the application is still up.
    void TearDown() override
    {
        for (engine::Node* node : kept)
        {
            node->release();
        }
        owner->release();
        delete pool;
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        HeadlessAppTest::TearDown();
    }

    // The stream is closed on return, so the file is complete before a document that names it is
    // read. The folder path must end with a separator.
    void writeFile(const std::string& name, const LBWriter::Bytes& bytes)
    {
        std::ofstream out(folder.path() + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Parses the bytes with the owner and a 640 x 960 container size. Returns null when the
    // document gives no root; any other result is retained here.
    engine::Node* read(const LBWriter::Bytes& bytes)
    {
        auto data = std::make_shared<engine::Data>();
        data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
        auto* reader = new layoutreader::LBReader(layoutreader::NodeLoaderLibrary::getInstance());
        engine::Node* node = reader->readNodeGraphFromData(data, owner, engine::Size(640, 960));
        reader->release();
        if (node != nullptr)
        {
            // The reader is already gone and the pool's reference may go too once frames run, so
            // the fixture takes its own. This is what lets tests remove a node from its scene and
            // leave the release to TearDown.
            node->retain();
            kept.push_back(node);
        }
        return node;
    }

    // A document whose root is one record of the class with `count` regular properties.
    engine::Node* readOne(const char* className, int count, const std::function<void(LBWriter&)>& props)
    {
        LBWriter w;
        w.u(0).s(-1);
        // No sequences, count regular properties, no extra ones. The count must equal the number
        // of prop() calls made by props, or the reader would take the child count from the wrong
        // place.
        w.nodeHeader(className).u(0).u(static_cast<uint32_t>(count)).u(0);
        props(w);
        w.u(0);
        return read(w.finish());
    }

    qxtest::TemporaryFolder folder;
    std::vector<std::string> savedPaths;
    engine::AutoreleasePool* pool = nullptr;
    // One reference per entry, taken in read() and given back in TearDown.
    std::vector<engine::Node*> kept;
    Calls calls;
    TestLayout* owner = nullptr;
};

// The document carries two sizes, and the preferred size must win: contentSize says 10 x 10, yet
// the sprite ends at 120 x 48.
TEST_F(WidgetLoaderTest, NineSliceFrameTakesFrameInsetsAndPreferredSizeButNotTheEditorsContentSize)
{
    engine::Node* node = readOne("Scale9Sprite", 10,
                                 [](LBWriter& w)
                                 {
                                     w.prop(10, "spriteFrame").str("walk_sheet.plist").str("walk_1.png");
                                     w.prop(7, "insetLeft").f(2);
                                     w.prop(7, "insetTop").f(3);
                                     w.prop(7, "insetRight").f(2);
                                     w.prop(7, "insetBottom").f(3);
                                     w.prop(1, "contentSize").f(10).f(10).u(0);
                                     w.prop(1, "preferedSize").f(120).f(48).u(0);
                                     w.prop(13, "color").byte(200).byte(100).byte(50);
                                     w.prop(12, "opacity").byte(128);
                                     w.prop(16, "blendFunc").u(1).u(771);
                                 });
    auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(node);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2::ZERO);
    // The original size is that of the frame in the sheet, untouched by the stretching.
    EXPECT_EQ(sprite->getOriginalSize(), engine::Size(8, 8));
    EXPECT_EQ(sprite->getContentSize(), engine::Size(120, 48));
    EXPECT_EQ(sprite->getPreferredSize(), engine::Size(120, 48));
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 3.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 3.0f);
    EXPECT_EQ(sprite->getColor(), engine::Color3B(200, 100, 50));
    EXPECT_EQ(sprite->getOpacity(), 128);

    // Drawn: the stretched frame covers its preferred size.
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    // With its anchor at zero the sprite spans x 100 to 220 and y 100 to 148. The first sample
    // (160, 124) is its centre, and the second (160, 300) lies well above it.
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    app->stepFrames(2);
    const auto inside = app->pixelAt(160, 124);
    const auto outside = app->pixelAt(160, 300);
    // The two pixels are compared with each other instead of with a fixed colour, because tint,
    // opacity and blending all affect the result.
    EXPECT_FALSE(inside.r == outside.r && inside.g == outside.g && inside.b == outside.b);
    // Drops the scene's reference; the one taken in read() keeps the sprite until TearDown.
    scene->removeChild(sprite);
}

// A failed frame lookup must not stop the record. The tag is written after the bad frame and the
// unknown "speed", so reading 9 proves that parsing stayed in step.
TEST_F(WidgetLoaderTest, NineSliceFrameThatCannotBeFoundKeepsAnEmptySpriteAndOtherNamesGoToTheBase)
{
    engine::Node* node = readOne("Scale9Sprite", 3,
                                 [](LBWriter& w)
                                 {
                                     w.prop(10, "spriteFrame").str("").str("no_such_image.png");
                                     w.prop(7, "speed").f(4);
                                     w.prop(6, "tag").s(9);
                                 });
    auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(node);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getOriginalSize(), engine::Size::ZERO);
    EXPECT_EQ(sprite->getTag(), 9);
}

// The number after the bar in a property name picks the state: 1 normal, 2 highlighted, 3
// disabled. The test covers values per state, the binding to the owner, and the path from a touch
// to the selector.
TEST_F(WidgetLoaderTest, ControlButtonBindsItsSelectorToTheOwnerAndTakesPerStateTitles)
{
    LBWriter w;
    w.u(0).s(-1);
    w.nodeHeader("Layer").u(0).u(0).u(0).u(1);
    // Twelve regular properties follow, from the first title to the position. The button is the
    // single child of a plain Layer, so the owner is a different object from the root.
    w.nodeHeader("ControlButton", 2, "mpButton").u(0).u(12).u(0);
    w.prop(24, "title|1").str("OK");
    w.prop(24, "title|2").str("ok!");
    w.prop(24, "title|3").str("--");
    w.prop(24, "title|4").str("custom"); // not a state: a custom property
    w.prop(13, "titleColor|2").byte(255).byte(0).byte(0);
    w.prop(26, "titleTTFSize|1").f(24).u(0);
    w.prop(10, "backgroundSpriteFrame|1").str("walk_sheet.plist").str("walk_2.png");
    // A frame name that isn't in the sheet; the properties after it must still be applied.
    w.prop(10, "backgroundSpriteFrame|2").str("walk_sheet.plist").str("no_such_frame.png");
    w.prop(1, "preferedSize").f(200).f(60).u(0);
    w.prop(9, "zoomOnTouchDown").boolean(true);
    // Selector name, then target 2 for the owner, then the event that fires it.
    w.prop(25, "lbControl")
        .str("onCloseButtonPushed")
        .u(2)
        .u(static_cast<uint32_t>(Control::EventType::TOUCH_UP_INSIDE));
    w.prop(0, "position").f(320).f(480).u(0);
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* button = dynamic_cast<ControlButton*>(root->getChildren()[0]);
    ASSERT_NE(button, nullptr);

    EXPECT_EQ(button->getTitleForState(Control::State::NORMAL), "OK");
    EXPECT_EQ(button->getTitleForState(Control::State::HIGHLIGHTED), "ok!");
    EXPECT_EQ(button->getTitleForState(Control::State::DISABLED), "--");
    EXPECT_EQ(button->getTitleColorForState(Control::State::HIGHLIGHTED), engine::Color3B(255, 0, 0));
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(Control::State::NORMAL), 24.0f);
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_EQ(button->getPreferredSize(), engine::Size(200, 60));
    EXPECT_EQ(button->getContentSize(), engine::Size(200, 60));
    ASSERT_NE(button->getBackgroundSpriteForState(Control::State::NORMAL), nullptr);
    // The background reports its frame's own 8 x 8, although the button measures 200 x 60.
    EXPECT_EQ(button->getBackgroundSpriteForState(Control::State::NORMAL)->getOriginalSize(),
              engine::Size(8, 8));

    // Bound to the owner for touch-up-inside only.
    ASSERT_EQ(button->getInvocationsForEvent(Control::EventType::TOUCH_UP_INSIDE).size(), 1u);
    EXPECT_TRUE(button->getInvocationsForEvent(Control::EventType::TOUCH_DOWN).empty());
    // Reading the document may already have logged calls, so the log is emptied before each
    // trigger and the comparison sees this event alone.
    calls.clear();
    button->sendActionsForControlEvents(Control::EventType::TOUCH_UP_INSIDE);
    EXPECT_EQ(calls, (Calls{"close pushed"}));

    // And through a real tap in a running scene.
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    scene->addChild(root);
    // Gives the scene time to start, so the button is on stage before the touch arrives.
    app->stepFrames(2);
    calls.clear();
    // Presses and releases at (320, 480), the position stored for the button.
    app->touchesBegan({{1, 320, 480}});
    app->touchesEnded({{1, 320, 480}});
    EXPECT_EQ(calls, (Calls{"close pushed"}));
    scene->removeChild(root);
}

// The owner doesn't know this selector, so no invocation may be registered. The properties written
// after it must still take effect.
TEST_F(WidgetLoaderTest, ControlButtonSelectorThatDoesNotResolveBindsNothing)
{
    engine::Node* node = readOne("ControlButton", 3,
                                 [](LBWriter& w)
                                 {
                                     w.prop(25, "lbControl").str("onMissingButtonPushed").u(2).u(32);
                                     w.prop(9, "enabled").boolean(false);
                                     w.prop(2, "labelAnchorPoint").f(0).f(1);
                                 });
    auto* button = dynamic_cast<ControlButton*>(node);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getInvocationsForEvent(Control::EventType::TOUCH_UP_INSIDE).empty());
    EXPECT_FALSE(button->isEnabled());
    // Disabling the button also moves it to the disabled state, so both are checked.
    EXPECT_EQ(button->getState(), Control::State::DISABLED);
    EXPECT_EQ(button->getLabelAnchorPoint(), engine::Vec2(0, 1));
}

// The scroll view reads contentSize as the size of its window (300 x 400), while the scrolled
// content takes its size from the nested document (300 x 900).
TEST_F(WidgetLoaderTest, ScrollViewTakesItsViewSizeFlagsDirectionAndANestedContainer)
{
    // The container: a 300 x 900 layer with one child.
    {
        LBWriter inner;
        inner.u(0).s(-1);
        inner.nodeHeader("Layer").u(0).u(1).u(0);
        inner.prop(1, "contentSize").f(300).f(900).u(0);
        inner.u(1);
        inner.plainNode("Node");
        // The file must exist before the outer read, because the nested document is loaded while
        // the scroll view's properties are parsed.
        writeFile("CList.lbin", inner.finish());
    }
    LBWriter w;
    w.u(0).s(-1);
    w.nodeHeader("Node").u(0).u(1).u(0);
    w.prop(1, "contentSize").f(640).f(960).u(0);
    w.u(1);
    // Six regular properties. The container comes last, after the view size, flags, direction and
    // scale are already set.
    w.nodeHeader("ScrollView").u(0).u(6).u(0);
    w.prop(1, "contentSize").f(300).f(400).u(0);
    w.prop(9, "clipsToBounds").boolean(false);
    w.prop(9, "bounces").boolean(false);
    w.prop(20, "direction").s(1);
    w.prop(7, "scale").f(0.5f);
    w.prop(23, "container").str("CList.lbin");
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* view = dynamic_cast<ScrollView*>(root->getChildren()[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewSize(), engine::Size(300, 400));
    EXPECT_FALSE(view->isClippingToBounds());
    EXPECT_FALSE(view->isBounceable());
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_FLOAT_EQ(view->getScale(), 0.5f);
    engine::Node* container = view->getContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getContentSize(), engine::Size(300, 900));
    EXPECT_EQ(container->getChildrenCount(), 1u);
    // The nested root must be attached to the view, not merely remembered by it.
    EXPECT_EQ(container->getParent(), view);
    // The insets follow the nested container.
    EXPECT_FLOAT_EQ(view->getMinInset().y, view->minContainerOffset().y - 400 * ScrollView::INSET_RATIO);
}

// Direction 7 isn't a known value, so the view stays at BOTH. With the nested file missing,
// getContainer() must still return a container.
TEST_F(WidgetLoaderTest, ScrollViewKeepsItsOwnContainerWhenTheNestedOneIsMissingAndIgnoresUnknownDirections)
{
    engine::Node* node = readOne("ScrollView", 2,
                                 [](LBWriter& w)
                                 {
                                     w.prop(20, "direction").s(7);
                                     w.prop(23, "container").str("CMissing.lbin");
                                 });
    auto* view = dynamic_cast<ScrollView*>(node);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->getContainer(), nullptr);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::BOTH);
}

// Infinite-looking, NaN and negative numbers must leave each widget at a usable value instead of
// reaching its geometry. Three widgets are read in turn, because each falls back differently.
TEST_F(WidgetLoaderTest, AbsurdSizesFromADocumentAreRefused)
{
    const float huge = 1.0e11f;
    const float nan = std::nanf("");
    engine::Node* node = readOne("ControlButton", 4,
                                 [&](LBWriter& w)
                                 {
                                     w.prop(24, "title|1").str("OK");
                                     w.prop(26, "titleTTFSize|1").f(huge).u(0);
                                     w.prop(1, "preferedSize").f(nan).f(10).u(0);
                                     w.prop(2, "labelAnchorPoint").f(nan).f(0);
                                 });
    auto* button = dynamic_cast<ControlButton*>(node);
    ASSERT_NE(button, nullptr);
    // Checks a bound instead of an exact size: the stored 1e11 must not come through.
    EXPECT_LT(button->getTitleTTFSizeForState(Control::State::NORMAL), 1000.0f);
    // One bad component rejects the whole size: the width is NaN, and the valid height 10 is
    // dropped with it.
    EXPECT_EQ(button->getPreferredSize(), engine::Size::ZERO);
    // Uses isnan because NaN never compares equal to anything, itself included.
    EXPECT_FALSE(std::isnan(button->getLabelAnchorPoint().x));

    node = readOne("Scale9Sprite", 3,
                   [&](LBWriter& w)
                   {
                       w.prop(1, "preferedSize").f(huge).f(10).u(0);
                       w.prop(7, "insetLeft").f(nan);
                       w.prop(7, "insetTop").f(-4);
                   });
    auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(node);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getPreferredSize(), engine::Size::ZERO);
    // NaN and -4 both end as an inset of 0.
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 0.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 0.0f);

    node = readOne("ScrollView", 2,
                   [&](LBWriter& w)
                   {
                       w.prop(1, "contentSize").f(-5).f(huge).u(0);
                       w.prop(7, "scale").f(nan);
                   });
    auto* view = dynamic_cast<ScrollView*>(node);
    ASSERT_NE(view, nullptr);
    // The stored size (-5, 1e11) is dropped as a whole, which leaves the view at 200 x 200; the
    // NaN scale likewise leaves 1.
    EXPECT_EQ(view->getViewSize(), engine::Size(200, 200));
    EXPECT_FLOAT_EQ(view->getScale(), 1.0f);
}

// The three widget classes have loaders, but Control and MenuItem do not. A document whose root
// class has no loader yields null from read(), and nothing is added to kept.
TEST_F(WidgetLoaderTest, PlainControlAndMenuItemRecordsFindNoLoader)
{
    layoutreader::NodeLoaderLibrary* library = layoutreader::NodeLoaderLibrary::getInstance();
    EXPECT_NE(library->getNodeLoader("Scale9Sprite"), nullptr);
    EXPECT_NE(library->getNodeLoader("ScrollView"), nullptr);
    EXPECT_NE(library->getNodeLoader("ControlButton"), nullptr);
    EXPECT_EQ(library->getNodeLoader("Control"), nullptr);
    EXPECT_EQ(library->getNodeLoader("MenuItem"), nullptr);
    EXPECT_EQ(readOne("Control", 0, [](LBWriter&) {}), nullptr);
}

} // namespace
