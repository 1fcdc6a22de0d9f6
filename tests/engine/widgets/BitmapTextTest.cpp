/*
 * Checks two text widgets that draw from images, one using a bitmap font and one a grid of
 * character cells. Each glyph or cell in the fixtures has its own solid colour, so reading a pixel
 * tells which character was drawn there. The tests place a widget in the middle of the window,
 * step frames, and sample points worked out from the glyph size and the content scale factor. They
 * also compare the string the widget keeps with the one its inner label shows, which differ when
 * no usable image is loaded.
 */
#include "engine/core/ObjectFactory.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace engine;
using engine::ui::TextAtlas;
using engine::ui::TextBMFont;
using engine::ui::Widget;

const std::string kFixtures = std::string(QX_TEST_FIXTURES) + "/uitext/";
// Two 8 x 10 glyphs: A solid red, B solid green.
const std::string kFont = kFixtures + "blocks.fnt";
// Four 8 x 8 cells: red, green, blue, white.
const std::string kCells = kFixtures + "cells.png";

// OTHER catches blended or half-bright pixels, so a sample on a glyph edge fails the comparison
// instead of passing as the nearest colour.
enum class Hue
{
    NONE,
    RED,
    GREEN,
    BLUE,
    WHITE,
    OTHER
};

class BitmapTextTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // The scene has been through one frame before a test adds its widget.
        app->stepFrames(1);
        // Sizes in points; pixels are points times this.
        scale = Director::getInstance()->getContentScaleFactor();
    }

    void show(Widget* widget, const Vec2& position)
    {
        widget->setPosition(position);
        scene->addChild(widget);
        // Frames must pass after the widget is added, since the pixel checks read what was last
        // drawn.
        app->stepFrames(2);
    }

    Hue hueAt(float x, float y)
    {
        const auto pixel = app->pixelAt(static_cast<int>(x), static_cast<int>(y));
        // A channel counts as on above 200 and as off below 30. A pure hue needs one channel on
        // and the other two off, so (255, 100, 0) is OTHER and not RED.
        const bool r = pixel.r > 200;
        const bool g = pixel.g > 200;
        const bool b = pixel.b > 200;
        const bool dark = pixel.r < 30 && pixel.g < 30 && pixel.b < 30;
        if (dark)
            return Hue::NONE;
        if (r && g && b)
            return Hue::WHITE;
        if (r && pixel.g < 30 && pixel.b < 30)
            return Hue::RED;
        if (g && pixel.r < 30 && pixel.b < 30)
            return Hue::GREEN;
        if (b && pixel.r < 30 && pixel.g < 30)
            return Hue::BLUE;
        return Hue::OTHER;
    }

    // Lit pixels of the whole window.
    int litPixels()
    {
        std::vector<uint8_t> pixels;
        // The whole 640 x 960 window is read, so stray drawing anywhere shows up and not just near
        // the widget.
        EXPECT_TRUE(app->readPixels(0, 0, 640, 960, pixels));
        int count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            // The comparison yields 0 or 1, which is added to the count.
            count += pixels[i] > 30 || pixels[i + 1] > 30 || pixels[i + 2] > 30;
        }
        return count;
    }

    engine::Scene* scene = nullptr;
    float scale = 1.0f;
};

// ---- bitmap-font text ----

TEST_F(BitmapTextTest, BitmapFontTextWaitsForItsFont)
{
    TextBMFont* text = TextBMFont::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "TextBMFont");
    EXPECT_EQ(text->getVirtualRenderer(), text->getLabel());
    // The widget remembers the string while its label stays empty. Loading a font later passes the
    // remembered text on.
    text->setString("AB");
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(text->getLabel()->getString(), "") << "nothing is shown without a font";
    EXPECT_EQ(text->getContentSize(), Size::ZERO);
    show(text, Vec2(320, 480));
    EXPECT_EQ(litPixels(), 0);

    text->setFntFile("");
    EXPECT_FALSE(text->isFntFileLoaded());
    EXPECT_EQ(text->getFntFile(), "");

    text->setFntFile(kFont);
    EXPECT_TRUE(text->isFntFileLoaded());
    EXPECT_EQ(text->getLabel()->getString(), "AB");
    // Two glyphs of 8 x 10 pixels make 16 x 10, divided by the scale to get points.
    EXPECT_EQ(text->getContentSize(), Size(16 / scale, 10 / scale));
    app->stepFrames(1);
    // A left of the middle, B right of it.
    EXPECT_EQ(hueAt(320 - 4 / scale, 480), Hue::RED);
    // With a scale of 1 the text spans 312 to 328 around the middle at 320. A is centred at 316
    // and B at 324, while 300 lies outside.
    EXPECT_EQ(hueAt(320 + 4 / scale, 480), Hue::GREEN);
    EXPECT_EQ(hueAt(320 - 20 / scale, 480), Hue::NONE);

    text->setString("BBA");
    EXPECT_EQ(text->getContentSize(), Size(24 / scale, 10 / scale));
    app->stepFrames(1);
    // Three glyphs now span 308 to 332 at a scale of 1, so the outer ones are centred at 312 and
    // 328.
    EXPECT_EQ(hueAt(320 - 8 / scale, 480), Hue::GREEN);
    EXPECT_EQ(hueAt(320 + 8 / scale, 480), Hue::RED);
}

TEST_F(BitmapTextTest, TextClearedBeforeTheFontStaysCleared)
{
    TextBMFont* text = TextBMFont::create();
    text->setString("AB");
    text->setString("");
    // Loading the font must pass on the latest string, the empty one, and not the "AB" set
    // earlier.
    text->setFntFile(kFont);
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(text->getLabel()->getString(), "");
}

TEST_F(BitmapTextTest, UnloadableFontHidesTheTextAndAGoodOneShowsItAgain)
{
    TextBMFont* text = TextBMFont::create();
    text->setString("AB");
    // The text survives a failed load but is not drawn, so loading a good font later needs no new
    // setString.
    text->setFntFile(kFixtures + "missing.fnt");
    EXPECT_FALSE(text->isFntFileLoaded());
    EXPECT_EQ(text->getString(), "AB") << "the text is kept";
    EXPECT_EQ(text->getLabel()->getString(), "");
    show(text, Vec2(320, 480));
    EXPECT_EQ(litPixels(), 0) << "no system-font stand-in";

    text->setFntFile(kFont);
    EXPECT_TRUE(text->isFntFileLoaded());
    EXPECT_EQ(text->getContentSize(), Size(16 / scale, 10 / scale));
}

TEST_F(BitmapTextTest, BitmapFontTextStretchesToItsSizeUnlessItIgnoresIt)
{
    TextBMFont* text = TextBMFont::create();
    text->setFntFile(kFont);
    text->setString("AB");
    const Size label = text->getLabel()->getContentSize();
    // Needed before the size is set, so that the widget keeps the given size and stretches its
    // label to it.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(label.width * 2, label.height * 2));
    show(text, Vec2(320, 480));
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleY(), 2.0f);
    // The label sits in the middle of the widget. Half of a doubled size is the natural size
    // itself, hence these coordinates.
    EXPECT_EQ(text->getLabel()->getPosition(), Vec2(label.width, label.height));
    // A is now 16 pixels wide left of the middle.
    EXPECT_EQ(hueAt(320 - 12 / scale, 480 + 8 / scale), Hue::RED);
    // At a scale of 1 the stretched text covers 304 to 336 by 470 to 490. The samples at (308,
    // 488) and (332, 472) lie outside the natural 16 x 10 area, so they are lit only if the
    // stretch was really drawn.
    EXPECT_EQ(hueAt(320 + 12 / scale, 480 - 8 / scale), Hue::GREEN);

    text->ignoreContentAdaptWithSize(true);
    app->stepFrames(1);
    EXPECT_EQ(text->getContentSize(), label);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleY(), 1.0f);
    // At natural size the text begins at 312 (scale 1), so the point at 308 is dark again.
    EXPECT_EQ(hueAt(320 - 12 / scale, 480), Hue::NONE);
}

TEST_F(BitmapTextTest, BitmapFontCloneAndFactory)
{
    TextBMFont* text = TextBMFont::create();
    text->setFntFile(kFont);
    text->setString("BA");
    // clone() returns a base type; the cast also proves that the copy is of the same class.
    auto* copy = dynamic_cast<TextBMFont*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFntFile(), kFont);
    EXPECT_EQ(copy->getString(), "BA");
    EXPECT_EQ(copy->getLabel()->getString(), "BA");
    EXPECT_EQ(copy->getContentSize(), text->getContentSize());

    EXPECT_NE(dynamic_cast<TextBMFont*>(ObjectFactory::getInstance()->createObject("TextBMFont")), nullptr);
}

// ---- char-map text ----

TEST_F(BitmapTextTest, CharMapStartingAtZeroMapsDigitsToCells)
{
    TextAtlas* atlas = TextAtlas::create();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getDescription(), "TextAtlas");
    EXPECT_EQ(atlas->getVirtualRenderer(), atlas->getLabel());
    // The two numbers are the cell size in pixels. The last argument is the character that the
    // first cell stands for.
    atlas->setProperty("0123", kCells, 8, 8, "0");
    EXPECT_EQ(atlas->getString(), "0123");
    EXPECT_EQ(atlas->getCharMapFile(), kCells);
    EXPECT_EQ(atlas->getItemWidth(), 8);
    EXPECT_EQ(atlas->getItemHeight(), 8);
    EXPECT_EQ(atlas->getStartCharMap(), "0");
    EXPECT_EQ(atlas->getContentSize(), Size(32 / scale, 8 / scale));

    show(atlas, Vec2(320, 480));
    const float cell = 8 / scale;
    const Hue expected[] = {Hue::RED, Hue::GREEN, Hue::BLUE, Hue::WHITE};
    for (int i = 0; i < 4; ++i)
    {
        // With a scale of 1 the row starts at 320 - 16 = 304, so the cell centres are 308, 316,
        // 324 and 332.
        EXPECT_EQ(hueAt(320 - 2 * cell + (i + 0.5f) * cell, 480), expected[i]) << "cell " << i;
    }

    atlas->setString("30");
    EXPECT_EQ(atlas->getContentSize(), Size(16 / scale, 8 / scale));
    app->stepFrames(1);
    // "3" picks the fourth cell, white, and "0" the first, red: the colour follows the character
    // and not its position in the string.
    EXPECT_EQ(hueAt(320 - cell / 2, 480), Hue::WHITE);
    EXPECT_EQ(hueAt(320 + cell / 2, 480), Hue::RED);
}

TEST_F(BitmapTextTest, CharMapStartCharacterShiftsTheCells)
{
    TextAtlas* atlas = TextAtlas::create();
    atlas->setProperty("ab", kCells, 8, 8, "a");
    show(atlas, Vec2(320, 480));
    // Cells are counted from the start character, so "a" takes cell 0 and "b" cell 1.
    EXPECT_EQ(hueAt(320 - 4 / scale, 480), Hue::RED);
    EXPECT_EQ(hueAt(320 + 4 / scale, 480), Hue::GREEN);
}

TEST_F(BitmapTextTest, CharMapStretchesToItsSizeUnlessItIgnoresIt)
{
    TextAtlas* atlas = TextAtlas::create();
    atlas->setProperty("01", kCells, 8, 8, "0");
    const Size label = atlas->getLabel()->getContentSize();
    atlas->ignoreContentAdaptWithSize(false);
    // Different factors for width and height reveal any mix-up of the two axes.
    atlas->setContentSize(Size(label.width * 2, label.height * 3));
    show(atlas, Vec2(320, 480));
    EXPECT_FLOAT_EQ(atlas->getLabel()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(atlas->getLabel()->getScaleY(), 3.0f);
    // At a scale of 1 the stretched row covers 304 to 336 by 468 to 492. The sample at (308, 490)
    // is beyond the natural 16 x 8 area in both directions.
    EXPECT_EQ(hueAt(320 - 12 / scale, 480 + 10 / scale), Hue::RED);
    EXPECT_EQ(hueAt(320 + 12 / scale, 480 - 10 / scale), Hue::GREEN);

    atlas->ignoreContentAdaptWithSize(true);
    app->stepFrames(1);
    EXPECT_EQ(atlas->getContentSize(), label);
    EXPECT_FLOAT_EQ(atlas->getLabel()->getScaleX(), 1.0f);
    EXPECT_EQ(hueAt(320 - 12 / scale, 480), Hue::NONE);
}

TEST_F(BitmapTextTest, UnloadableCharMapShowsNothing)
{
    TextAtlas* atlas = TextAtlas::create();
    atlas->setProperty("0123", kFixtures + "missing.png", 8, 8, "0");
    EXPECT_EQ(atlas->getString(), "0123");
    EXPECT_EQ(atlas->getLabel()->getString(), "");
    // Setting a new string after the failed load must not bring the label to life either.
    atlas->setString("12");
    EXPECT_EQ(atlas->getLabel()->getString(), "");
    show(atlas, Vec2(320, 480));
    EXPECT_EQ(litPixels(), 0);

    TextAtlas* empty = TextAtlas::create();
    // The image itself can be loaded here, but the cell width is zero. The first widget is still
    // in the scene, so the count below covers both.
    empty->setProperty("12", kCells, 0, 8, "");
    show(empty, Vec2(100, 100));
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(BitmapTextTest, CharMapCloneAndFactory)
{
    TextAtlas* atlas = TextAtlas::create();
    atlas->setProperty("321", kCells, 8, 8, "0");
    auto* copy = dynamic_cast<TextAtlas*>(atlas->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "321");
    EXPECT_EQ(copy->getCharMapFile(), kCells);
    EXPECT_EQ(copy->getItemWidth(), 8);
    EXPECT_EQ(copy->getItemHeight(), 8);
    EXPECT_EQ(copy->getStartCharMap(), "0");
    EXPECT_EQ(copy->getContentSize(), atlas->getContentSize());

    EXPECT_NE(dynamic_cast<TextAtlas*>(ObjectFactory::getInstance()->createObject("TextAtlas")), nullptr);
}

} // namespace
