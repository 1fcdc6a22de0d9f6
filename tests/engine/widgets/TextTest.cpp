/*
 * Drives the Text widget through its setters and touches, then compares the widget's own getters
 * with the state of the Label it wraps. TextTest puts a running scene in place before a test body
 * starts, and tests that press or draw add their widget to it through show(), which steps frames.
 * Tests that only inspect layout leave the widget out of the scene and use ProbeText, whose
 * adapt() runs the layout step that a frame would otherwise run.
 */
#include "engine/widgets/Text.h"
#include "engine/core/ObjectFactory.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace engine;
using engine::ui::Text;
using engine::ui::Widget;

// Tests that expect Text::Type::TTF need a readable font at this path, since a file that cannot be
// opened as a font leaves the widget on SYSTEM.
const char* const kFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Opens the protected hooks and counts size changes.
class ProbeText : public Text
{
public:
    // Builds the object as a create() function does: the caller does not own the result, which
    // lives until the autorelease pool drains unless something retains it. Step no frame between
    // making and using one that has no parent.
    static ProbeText* make()
    {
        auto* text = new ProbeText();
        text->init();
        text->autorelease();
        return text;
    }

    // Lays the label out at once, so its scale, position and dimensions can be read without a
    // scene or a frame.
    void adapt() { adaptRenderers(); }
    int sizeChanges = 0;

protected:
    void onSizeChanged() override
    {
        ++sizeChanges;
        // The base handler must still run, or counting would change the behaviour under test.
        Text::onSizeChanged();
    }
};

class TextTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps after it need `app`.
        qxtest::HeadlessAppTest::SetUp();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(1);
    }

    // Shown in the scene with its anchor at the given point.
    void show(Widget* widget, const Vec2& position)
    {
        // The two frames run before this returns, so callers can read laid-out state, send touches
        // or read pixels straight away.
        widget->setPosition(position);
        scene->addChild(widget);
        app->stepFrames(2);
    }

    // Bright pixels of a rectangle of the window.
    int brightPixels(int x, int y, int width, int height)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(x, y, width, height, pixels));
        int count = 0;
        // Pixels are four bytes each, and one counts only if its first three channels all exceed
        // 128: (200, 200, 100) does not. An empty buffer counts 0, the same as a dark area, so the
        // check on readPixels is what tells a failed read apart.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            count += pixels[i] > 128 && pixels[i + 1] > 128 && pixels[i + 2] > 128;
        }
        return count;
    }

    // Not owned here: the director keeps the scene alive while it runs.
    engine::Scene* scene = nullptr;
};

TEST_F(TextTest, StartsEmptyWithItsDefaults)
{
    Text* text = Text::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_EQ(text->getFontSize(), 10);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());
    // The virtual renderer and the label are one node, so tests may inspect either.
    EXPECT_EQ(text->getVirtualRenderer(), text->getLabel());
    EXPECT_EQ(text->getLabel()->getLocalZOrder(), -1);
    EXPECT_EQ(text->getLabel()->getTag(), -1);
}

TEST_F(TextTest, SizeFollowsTheLabelAndTheSameStringChangesNothing)
{
    ProbeText* text = ProbeText::make();
    text->setFontSize(20);
    text->setString("Hello");
    // The widget ignores its own size by default, so its content size comes from the label and
    // grows with the string.
    const Size shortSize = text->getContentSize();
    EXPECT_GT(shortSize.width, 0);
    EXPECT_GT(shortSize.height, 0);
    EXPECT_EQ(shortSize, text->getLabel()->getContentSize());
    EXPECT_EQ(shortSize, text->getVirtualRendererSize());

    text->setString("Hello, world");
    EXPECT_GT(text->getContentSize().width, shortSize.width);

    // The count is taken after the longer string has been applied, so only the repeated call can
    // change it.
    const int changes = text->sizeChanges;
    text->setString("Hello, world");
    EXPECT_EQ(text->sizeChanges, changes) << "an unchanged string must not refit the widget";

    text->setFontSize(40);
    EXPECT_GT(text->getContentSize().height, shortSize.height);
    EXPECT_EQ(text->getLabel()->getSystemFontSize(), 40);
}

TEST_F(TextTest, InitWithTextFontAndSize)
{
    // Name and size are checked on the widget and on the label, because the widget keeps values of
    // its own that could drift from what is drawn.
    Text* text = Text::create("abc", "Helvetica", 24);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "abc");
    EXPECT_EQ(text->getFontName(), "Helvetica");
    EXPECT_EQ(text->getFontSize(), 24);
    EXPECT_EQ(text->getLabel()->getSystemFontName(), "Helvetica");
    EXPECT_EQ(text->getLabel()->getSystemFontSize(), 24);
}

TEST_F(TextTest, FontFileSwitchesToTrueTypeAndANameSwitchesBack)
{
    Text* text = Text::create();
    text->setFontSize(18);
    text->setString("Abc");

    // A readable font file given as the name changes the type. The size of 18 set while the type
    // was SYSTEM must carry over into the TTF config.
    text->setFontName(kFontFile);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getFontName(), kFontFile);
    EXPECT_EQ(text->getLabel()->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(text->getLabel()->getTTFConfig().fontFilePath, kFontFile);
    EXPECT_EQ(text->getLabel()->getTTFConfig().fontSize, 18);
    const Size ttfSize = text->getContentSize();
    EXPECT_GT(ttfSize.width, 0);

    text->setFontSize(36);
    EXPECT_EQ(text->getLabel()->getTTFConfig().fontSize, 36);
    EXPECT_GT(text->getContentSize().height, ttfSize.height);

    // The label's system font name has not changed since before; only the forced refresh drops the atlas.
    text->setFontName("Thonburi");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    // Called for its effect, not its value: asking for the size makes the label apply its pending
    // changes, so the atlas can be checked without stepping a frame.
    text->getLabel()->getContentSize();
    EXPECT_EQ(text->getLabel()->getFontAtlas(), nullptr) << "the TrueType atlas must be dropped";
    EXPECT_GT(text->getContentSize().width, 0);
}

TEST_F(TextTest, UnreadableFontFileFallsBackToASystemFontAtTheSameSize)
{
    qxtest::TemporaryFolder folder;
    const std::string bad = folder.path() + "broken.ttf";
    FILE* file = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The file exists and opens, but its content is no font, so this covers a failed font load
    // rather than a missing path.
    std::fputs("this is no font", file);
    std::fclose(file);

    Text* text = Text::create();
    text->setFontSize(22);
    text->setString("Abc");
    text->setFontName(bad);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getLabel()->getSystemFontSize(), 22);
    EXPECT_GT(text->getContentSize().width, 0) << "the text is still shown";
    // A later size change must reach the system font too, which shows the fallback left the widget
    // in a consistent state.
    text->setFontSize(30);
    EXPECT_EQ(text->getLabel()->getSystemFontSize(), 30);
}

// Any int a layout gives is clamped to what a label draws before a font file is opened at it.
TEST_F(TextTest, FontSizesOutOfRangeAreClampedForAFontFileAndASystemFont)
{
    // Pairs of given and expected size. 4096 is the last size kept and 4097 the first one cut; at
    // the other end 0 is kept and -1 becomes 0.
    const std::pair<int, int> cases[] = {{INT_MAX, 4096}, {4097, 4096}, {4096, 4096}, {18, 18},
                                         {0, 0},          {-1, 0},      {INT_MIN, 0}};
    for (const char* font : {kFontFile, "Thonburi"})
    {
        for (const auto& [size, expected] : cases)
        {
            SCOPED_TRACE(std::string(font) + " " + std::to_string(size));
            // A fresh widget for each case keeps one clamp from hiding another. It starts at 20,
            // which no case expects, so a setter that did nothing would fail in all of them.
            Text* text = Text::create("Abc", font, 20);
            ASSERT_NE(text, nullptr);
            text->setFontSize(size);
            EXPECT_EQ(text->getFontSize(), expected);
            // The label holds its size in a different place for each type. The branch asks the
            // widget for its type, not the loop for its font, so it reads the right one even if a
            // size makes the widget change type.
            if (text->getType() == Text::Type::TTF)
                EXPECT_EQ(text->getLabel()->getTTFConfig().fontSize, expected);
            else
                EXPECT_FLOAT_EQ(text->getLabel()->getSystemFontSize(), static_cast<float>(expected));
        }
    }
}

TEST_F(TextTest, AlignmentKeepsTheOtherAxis)
{
    Text* text = Text::create();
    // The axes are set in the order vertical, horizontal, vertical, so a setter of either axis
    // that reset the other would be caught.
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    text->setTextVerticalAlignment(TextVAlignment::CENTER);
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::CENTER);
}

TEST_F(TextTest, TextAreaSizesAWidgetThatDoesNotIgnoreItsSize)
{
    ProbeText* text = ProbeText::make();
    text->setFontSize(20);
    text->setString("Hi");
    // Comes before the area is set: with ignoring off, the area also becomes the widget's content
    // size and custom size.
    text->ignoreContentAdaptWithSize(false);
    text->setTextAreaSize(Size(200, 50));
    EXPECT_EQ(text->getTextAreaSize(), Size(200, 50));
    EXPECT_EQ(text->getContentSize(), Size(200, 50));
    EXPECT_EQ(text->getCustomSize(), Size(200, 50));

    text->adapt();
    const Size labelSize = text->getLabel()->getContentSize();
    ASSERT_GT(labelSize.width, 0);
    // Scale times label size is compared, not the scale alone, so the check holds whatever size
    // the label reports. The label's position is the middle of the widget: (200 / 2, 50 / 2) =
    // (100, 25).
    EXPECT_NEAR(text->getLabel()->getScaleX() * labelSize.width, 200, 0.01);
    EXPECT_NEAR(text->getLabel()->getScaleY() * labelSize.height, 50, 0.01);
    EXPECT_EQ(text->getLabel()->getPosition(), Vec2(100, 25));
}

// A side of the area, or of the widget that lays its label out in its size, becomes the label's unsigned
// side: past unsigned's range the largest, 0 or less and NaN 0 (no bound), in range its whole part.
TEST_F(TextTest, SidesOutOfRangeAreClampedToTheLabelsUnsignedSides)
{
    // A float cannot hold UINT_MAX exactly, so this rounds up to 4294967296. Floats just below
    // that are 256 apart, which makes 4294967040 the largest side still in range and expected back
    // unchanged.
    const float largest = static_cast<float>(UINT_MAX);
    const std::pair<float, float> cases[] = {
        {1e10f, largest},      {4294967296.0f, largest},
        {INFINITY, largest},   {4294967040.0f, 4294967040.0f},
        {200.7f, 200.0f},      {0.5f, 0.0f},
        {-1e10f, 0.0f},        {-INFINITY, 0.0f},
        {std::nanf(""), 0.0f},
    };
    for (const auto& [side, expected] : cases)
    {
        SCOPED_TRACE(side);
        // The area is tried through the width and can be read back at once.
        ProbeText* text = ProbeText::make();
        text->setString("Hi");
        text->setTextAreaSize(Size(side, 40));
        EXPECT_FLOAT_EQ(text->getTextAreaSize().width, expected);
        EXPECT_FLOAT_EQ(text->getTextAreaSize().height, 40.0f);

        // The widget's own size is tried through the height and reaches the label's dimensions in
        // adapt().
        ProbeText* sized = ProbeText::make();
        sized->setString("Hi");
        sized->ignoreContentAdaptWithSize(false);
        sized->setContentSize(Size(30, side));
        sized->adapt();
        EXPECT_FLOAT_EQ(sized->getLabel()->getDimensions().width, 30.0f);
        EXPECT_FLOAT_EQ(sized->getLabel()->getDimensions().height, expected);
    }
}

TEST_F(TextTest, IgnoringTheSizeDropsTheAreaAndKeepsTheLabelAtScaleOne)
{
    ProbeText* text = ProbeText::make();
    text->setFontSize(20);
    text->setString("Hi");
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(300, 90));
    text->adapt();
    EXPECT_EQ(text->getLabel()->getDimensions(), Size(300, 90))
        << "a sized widget lays its text out in its size";
    EXPECT_EQ(text->getLabel()->getPosition(), Vec2(150, 45));

    // A label shrunk by hand is stretched back to the widget's size.
    text->getLabel()->setDimensions(150, 30);
    text->setContentSize(Size(300, 90));
    text->adapt();
    // A label still 150 wide needs a scale of 2 to fill 300.
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX() * text->getLabel()->getContentSize().width, 300);

    text->ignoreContentAdaptWithSize(true);
    text->adapt();
    EXPECT_EQ(text->getLabel()->getScaleX(), 1.0f);
    EXPECT_EQ(text->getLabel()->getScaleY(), 1.0f);
    // Zero dimensions mean no bound, so the label returns to its natural size and the widget takes
    // that size instead of 300 x 90.
    EXPECT_EQ(text->getLabel()->getDimensions(), Size::ZERO);
    const Size size = text->getContentSize();
    EXPECT_EQ(size, text->getLabel()->getContentSize());
    EXPECT_EQ(text->getLabel()->getPosition(), Vec2(size.width / 2, size.height / 2));
}

TEST_F(TextTest, AnEmptyLabelInASizedWidgetKeepsScaleOneAndStaysPut)
{
    ProbeText* text = ProbeText::make();
    // Position and scale are set to odd values so the outcome shows: the scale must be reset, the
    // position left alone. With no string set, the label has no size from which a scale could be
    // worked out.
    text->getLabel()->setPosition(Vec2(7, 9));
    text->getLabel()->setScale(3.0f);
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(120, 40));
    text->adapt();
    EXPECT_EQ(text->getLabel()->getScaleX(), 1.0f);
    EXPECT_EQ(text->getLabel()->getScaleY(), 1.0f);
    EXPECT_EQ(text->getLabel()->getPosition(), Vec2(7, 9)) << "not re-centred";
}

TEST_F(TextTest, PressingGrowsTheLabelWhenTouchScalingIsOn)
{
    Text* text = Text::create("Press me", "Thonburi", 30);
    // Touch handling has to be on as well, or the press would not reach the widget.
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    show(text, Vec2(320, 480));
    EXPECT_EQ(text->getLabel()->getScaleX(), 1.0f);

    // Window and design size match; the view takes points from the top left.
    const float viewY = 960 - 480;
    // The touch lands on the widget's position, and the same id in began and ended makes them one
    // press. The label goes from 1 to 1.5 and back, on both axes.
    app->touchesBegan({EAGLTouch{1, 320, viewY}});
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleY(), 1.5f);
    app->touchesEnded({EAGLTouch{1, 320, viewY}});
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleY(), 1.0f);

    // With the flag off the same press must leave the scale at 1. The closing touchesEnded keeps
    // no touch open at the end of the test.
    text->setTouchScaleChangeEnabled(false);
    app->touchesBegan({EAGLTouch{1, 320, viewY}});
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.0f);
    app->touchesEnded({EAGLTouch{1, 320, viewY}});
}

TEST_F(TextTest, DrawsItsTextAtItsPlaceAndAlignsItInItsArea)
{
    // Six narrow letters fit within one 200 wide half of the area, so the other half can be
    // required to hold no bright pixel at all.
    Text* left = Text::create("IIIIII", kFontFile, 40);
    left->ignoreContentAdaptWithSize(false);
    left->setTextAreaSize(Size(400, 60));
    left->setTextHorizontalAlignment(TextHAlignment::LEFT);
    show(left, Vec2(320, 300));
    // The widget spans x 120..520, y 270..330.
    const int leftHalf = brightPixels(120, 270, 200, 60);
    const int rightHalf = brightPixels(320, 270, 200, 60);
    EXPECT_GT(leftHalf, 50);
    EXPECT_EQ(rightHalf, 0);
    // A band well above the widget, y 600 to 900, must stay dark, so text drawn elsewhere is
    // noticed.
    EXPECT_EQ(brightPixels(0, 600, 640, 300), 0);

    left->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    // The new alignment shows in the window's pixels only after another frame is drawn.
    app->stepFrames(1);
    EXPECT_EQ(brightPixels(120, 270, 200, 60), 0);
    EXPECT_GT(brightPixels(320, 270, 200, 60), 50);
}

TEST_F(TextTest, CloneCopiesTextFontAlignmentAndArea)
{
    // The size, the touch scaling and the ignore flag all differ from a new widget's defaults (10,
    // off and on), so a clone that skipped one of them would fail.
    Text* text = Text::create("Copy", kFontFile, 26);
    text->setTouchScaleChangeEnabled(true);
    text->ignoreContentAdaptWithSize(false);
    text->setTextHorizontalAlignment(TextHAlignment::CENTER);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    text->setTextAreaSize(Size(150, 44));

    auto* copy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Copy");
    EXPECT_EQ(copy->getFontName(), kFontFile);
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_EQ(copy->getFontSize(), 26);
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(copy->getTextAreaSize(), Size(150, 44));
    EXPECT_EQ(copy->getContentSize(), Size(150, 44));
    EXPECT_FALSE(copy->isIgnoreContentAdaptWithSize());
}

TEST_F(TextTest, LayoutReadersCreateItByName)
{
    // The cast gives null both when the factory returns nothing and when it returns another type,
    // so one assertion covers both. The font name then shows the object has the same default as
    // one from Text::create().
    Ref* object = ObjectFactory::getInstance()->createObject("Text");
    auto* text = dynamic_cast<Text*>(object);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getFontName(), "Thonburi");
}

} // namespace
