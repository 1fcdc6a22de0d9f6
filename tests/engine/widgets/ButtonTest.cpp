/*
 * Tests a button widget: how it fits its images and title to its size, and how its look changes
 * with touches and with being disabled. Most tests build a button twice the size of its plain red
 * image, simulate a press at its centre, and compare renderer scales, visibility or pixels.
 * Without a pressed image the button zooms, or turns grey in nine-slice mode; with one it just
 * swaps images. The remaining tests cover cap insets, image reloading, title fonts and sizes,
 * unified sizing and cloning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;
using engine::ui::Button;
using engine::ui::Scale9Sprite;
using engine::ui::Widget;
using uiwidgetstest::Log;
using uiwidgetstest::Pixel;
using uiwidgetstest::Rgb;

namespace
{

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

class ButtonTest : public uiwidgetstest::UiWidgetsTest
{
protected:
    // A button at (60, 100) of 200 x 100 points showing a 100 x 50 red normal image, its size its own.
    Button* sizedButton(const std::string& pressed = "", const std::string& disabled = "")
    {
        Button* button = Button::create(solidImage("normal.png", 100, 50, kRed), pressed, disabled);
        EXPECT_NE(button, nullptr);
        // With a zero anchor the position is the lower left corner, so the button covers 60 to 260
        // by 100 to 200 and its centre is (160, 150), the point the tests press.
        button->setAnchorPoint(Vec2::ZERO);
        button->setPosition(60, 100);
        // Must precede setContentSize, so that the button takes the given size instead of that of
        // its image.
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(200, 100));
        return button;
    }
};

TEST_F(ButtonTest, NewButtonIsEmptyWithDefaults)
{
    Button* button = Button::create();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getDescription(), "Button");
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_FALSE(button->isScale9Enabled());
    EXPECT_FLOAT_EQ(button->getZoomScale(), 0.1f);
    EXPECT_EQ(button->getTitleFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 10.0f);
    EXPECT_TRUE(button->getContentSize().equals(Size::ZERO));
    // The virtual renderer is the one for the current state, which is normal until a press or
    // setBright(false).
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererNormal());
}

TEST_F(ButtonTest, NormalImageIsStretchedToTheSizeAndZoomsWhilePressed)
{
    Log log;
    Button* button = sizedButton();
    button->addTouchEventListener([&log](Ref*, Widget::TouchEventType type)
                                  { log.push_back("touch " + std::to_string(static_cast<int>(type))); });
    show(button);

    Scale9Sprite* normal = button->getRendererNormal();
    // The scale is the button's size over the image's: 200 / 100 and 100 / 50.
    EXPECT_FLOAT_EQ(normal->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(normal->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(normal->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(normal->getPosition().y, 50.0f);

    down(160, 150);
    // The zoom value is added to the stretch and not multiplied in: 2.0 + 0.1 = 2.1, where a
    // product would give 2.2.
    EXPECT_NEAR(normal->getScaleX(), 2.1f, 1e-5);
    EXPECT_NEAR(normal->getScaleY(), 2.1f, 1e-5);
    EXPECT_TRUE(normal->isVisible());
    // The title takes the zoomed scale of the image, 2.1, and does not start from 1. Unified
    // sizing, tested further down, behaves differently.
    EXPECT_NEAR(button->getTitleRenderer()->getScaleX(), 2.1f, 1e-5);
    up(160, 150);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(normal->getScaleY(), 2.0f);
    // The press reports 0 and the release over the button 2. With no movement between them there
    // is no value 1.
    EXPECT_EQ(log, (Log{"touch 0", "touch 2"}));
}

TEST_F(ButtonTest, PressedImageOnlySwapsWhatIsShown)
{
    Button* button = sizedButton(solidImage("pressed.png", 50, 25, kGreen));
    show(button);
    Scale9Sprite* normal = button->getRendererNormal();
    Scale9Sprite* pressed = button->getRendererClicked();
    // The pressed image is stretched on its own terms: 200 / 50 and 100 / 25 both give 4, so both
    // looks cover the same area.
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(pressed->getScaleY(), 4.0f);

    down(160, 150);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    // With a pressed image the swap is the whole feedback, and neither renderer is zoomed.
    EXPECT_FLOAT_EQ(normal->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 4.0f);
    EXPECT_EQ(button->getVirtualRenderer(), pressed);
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(160, 150), Pixel{0, 255, 0, 255}));

    up(160, 150);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(160, 150), Pixel{255, 0, 0, 255}));
    // The whole 200 x 100 area is covered, and nothing beyond it.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 102), Pixel{255, 0, 0, 255}));
    // The right edge is at 60 + 200 = 260, so 257 is still red and 263 is background. Staying
    // three pixels off the edge avoids blended pixels.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(257, 197), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(263, 150), Pixel{0, 0, 0, 255}));
}

TEST_F(ButtonTest, DisabledButtonShowsItsDisabledImageAndTakesNoTouch)
{
    Log log;
    Button* button = sizedButton("", solidImage("disabled.png", 100, 50, kBlue));
    button->addTouchEventListener([&log](Ref*, Widget::TouchEventType) { log.push_back("touch"); });
    show(button);
    // The two calls do separate jobs: setBright chooses the image shown and setEnabled decides
    // whether touches arrive. A fully disabled button needs both.
    button->setBright(false);
    button->setEnabled(false);
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererDisabled());
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(160, 150), Pixel{0, 0, 255, 255}));
    tap(160, 150);
    EXPECT_TRUE(log.empty());

    button->setEnabled(true);
    button->setBright(true);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererDisabled()->isVisible());
}

TEST_F(ButtonTest, SlicedButtonWithoutPressedImageTurnsGreyWhilePressed)
{
    Button* button = sizedButton();
    button->setScale9Enabled(true);
    show(button);
    Scale9Sprite* normal = button->getRendererNormal();
    EXPECT_TRUE(normal->isScale9Enabled());
    // In nine-slice mode the size goes into the sprite's preferred size, so its scale stays at 1
    // and the corners are not stretched.
    EXPECT_TRUE(normal->getPreferredSize().equals(Size(200, 100)));
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);

    down(160, 150);
    // A sliced button without a pressed image answers a press with this tint, and its scale is
    // left alone.
    EXPECT_EQ(normal->getColor(), Color3B(166, 166, 166));
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
    up(160, 150);
    EXPECT_EQ(normal->getColor(), Color3B(255, 255, 255));
}

TEST_F(ButtonTest, NineSliceModeKeepsTheCustomSizeAndRestoresTheIgnoreSetting)
{
    Button* button = Button::create(solidImage("normal.png", 100, 50, kRed));
    ASSERT_TRUE(button->isIgnoreContentAdaptWithSize());
    // Slicing needs a size of the button's own, so it turns the ignore setting off but remembers
    // that it was on.
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    // Has no effect while slicing is on.
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    // With the setting back to true, the size is that of the image again.
    EXPECT_TRUE(button->getContentSize().equals(Size(100, 50)));
}

TEST_F(ButtonTest, CapInsetsAreKeptOnlyWhereTheyFitTheTexture)
{
    Button* button = Button::create(solidImage("normal.png", 100, 50, kRed));
    button->setCapInsets(Rect(10, 5, 120, 30));
    // The axes are judged separately. Horizontally 10 + 120 = 130 exceeds the width of 100, so x
    // and width become 0. Vertically 5 + 30 = 35 fits into 50 and is kept.
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(0, 5, 0, 30)));
    // No pressed image: a zero texture drops both axes.
    EXPECT_TRUE(button->getCapInsetsPressedRenderer().equals(Rect::ZERO));

    button->setCapInsets(Rect(10, 5, 80, 60));
    // The other way round: 10 + 80 = 90 fits into 100, but 5 + 60 = 65 is more than 50.
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(10, 0, 80, 0)));

    button->setCapInsets(Rect(10, 5, 80, 40));
    button->setScale9Enabled(true);
    // Insets set before slicing was turned on must reach the sprite once it is.
    EXPECT_TRUE(button->getRendererNormal()->getCapInsets().equals(Rect(10, 5, 80, 40)));
}

TEST_F(ButtonTest, SameNameAndKindIsNotLoadedAgainButAFrameNameIs)
{
    const std::string path = solidImage("normal.png", 100, 50, kRed);
    // Registers a sprite frame under the very name of the file, so the kind argument alone tells
    // the two images apart.
    addFrame(path, solidImage("other.png", 30, 20, kGreen));
    Button* button = Button::create(path);
    Sprite* first = button->getRendererNormal()->getSprite();
    ASSERT_NE(first, nullptr);
    // 0 names a file and 1 a sprite frame. The same name and kind as before leaves the sprite
    // untouched.
    button->loadTextureNormal(path, 0);
    EXPECT_EQ(button->getRendererNormal()->getSprite(), first);

    first->retain(); // so that the new sprite cannot take its address
    button->loadTextureNormal(path, 1);
    EXPECT_NE(button->getRendererNormal()->getSprite(), first);
    first->release();
    // 30 x 20 is the size of the frame's image, which proves that the frame was taken and not the
    // file.
    EXPECT_TRUE(button->getContentSize().equals(Size(30, 20)));
}

TEST_F(ButtonTest, MissingPressedImageKeepsTheZoomLook)
{
    Button* button = sizedButton(app->writablePath() + "missing.png");
    show(button);
    down(160, 150);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    // The name is not empty but nothing could be loaded, so the button behaves as if it had no
    // pressed image: it stays visible and zooms.
    EXPECT_NEAR(button->getRendererNormal()->getScaleX(), 2.1f, 1e-5);
    up(160, 150);
}

TEST_F(ButtonTest, TitleOnlyButtonTakesTheTitleSize)
{
    Button* button = Button::create();
    button->setTitleText("Start");
    EXPECT_EQ(button->getTitleText(), "Start");
    const Size titleSize = button->getTitleRenderer()->getContentSize();
    ASSERT_GT(titleSize.width, 0.0f);
    // With no image loaded, the title is the only source for the size.
    EXPECT_TRUE(button->getContentSize().equals(titleSize));
    EXPECT_TRUE(button->getVirtualRendererSize().equals(titleSize));
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getPosition().x, titleSize.width * 0.5f);

    button->setTitleColor(Color3B(1, 2, 3));
    EXPECT_EQ(button->getTitleColor(), Color3B(1, 2, 3));
}

TEST_F(ButtonTest, FontNameOfAnExistingFileSelectsThatTrueTypeFont)
{
    const std::string font = std::string(QX_TEST_FIXTURES) + "/text/square.ttf";
    ASSERT_TRUE(FileUtils::getInstance()->isFileExist(font));
    Button* button = Button::create();
    button->setTitleText("Go");
    // Set while the title still uses a system font; the size has to carry over when the TrueType
    // file is chosen on the next line.
    button->setTitleFontSize(24);
    button->setTitleFontName(font);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontFilePath, font);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 24);
    button->setTitleFontSize(30);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 30);

    // No file has this name, so it is taken as a system font name, and the size of 30 carries over
    // again.
    button->setTitleFontName("Some System Font");
    EXPECT_EQ(button->getTitleRenderer()->getSystemFontName(), "Some System Font");
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 30.0f);
    EXPECT_EQ(button->getTitleFontName(), "Some System Font");
}

// A size no label can draw (NaN, nothing or less, past 4096, past int) is clamped before it becomes the
// integer size, for a system font and a TrueType one; a size in range is kept as given.
TEST_F(ButtonTest, TitleFontSizesOutOfRangeAreClampedToWhatALabelDraws)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row gives a size and the clamped value expected. 4096 is the largest size kept, 4097 is
    // the first one cut, and NaN ends up at 0 like the negative sizes.
    const struct
    {
        float size;
        float expected;
    } cases[] = {{nan, 0},     {-inf, 0},    {-1, 0},       {0, 0},     {12.5f, 12.5f},
                 {4096, 4096}, {4097, 4096}, {1e11f, 4096}, {inf, 4096}};
    const std::string font = std::string(QX_TEST_FIXTURES) + "/text/square.ttf";
    for (const bool trueType : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(trueType ? "TrueType " : "system ") + std::to_string(c.size));
            // A new button per case keeps a size from one row from hiding a failure in the next.
            Button* button = Button::create();
            button->setTitleText("Go");
            // Starts from a valid size, so a row expecting 0 or 4096 cannot pass on a value that
            // was there before.
            button->setTitleFontSize(20);
            if (trueType)
                button->setTitleFontName(font);
            button->setTitleFontSize(c.size);
            // The button reports its size as a whole number, so 12.5 reads back as 12, while the
            // system-font label checked next keeps 12.5.
            EXPECT_FLOAT_EQ(button->getTitleFontSize(), static_cast<float>(static_cast<int>(c.expected)));
            if (!trueType)
                EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), c.expected);
            else if (c.expected > 0)
                EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, static_cast<int>(c.expected));
        }
    }
}

TEST_F(ButtonTest, CloneCopiesImagesTitleAndZoom)
{
    Button* button = sizedButton(solidImage("pressed.png", 50, 25, kGreen));
    button->setScale9Enabled(true);
    button->setCapInsets(Rect(10, 10, 20, 20));
    button->setTitleText("OK");
    button->setZoomScale(0.3f);
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    // The insets lie within the 100 x 50 image, so they are kept whole and the copy must have the
    // same ones.
    EXPECT_TRUE(copy->getCapInsetsNormalRenderer().equals(Rect(10, 10, 20, 20)));
    EXPECT_EQ(copy->getTitleText(), "OK");
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->getContentSize().equals(Size(200, 100)));
    // A sprite here means that the copy loaded the pressed image too, not just the normal one.
    EXPECT_NE(copy->getRendererClicked()->getSprite(), nullptr);
}

} // namespace

namespace
{

TEST_F(ButtonTest, UnifiedSizeTakesTheLargerOfTitleAndImageAndZoomsTheTitleFromOne)
{
    Button* button = Button::create();
    button->setUnifySizeEnabled(true);
    button->loadTextureNormal(solidImage("normal.png", 100, 50, kRed));
    // There is no title yet, so the image decides the size.
    EXPECT_TRUE(button->getContentSize().equals(Size(100, 50)));
    button->setTitleText("A much longer title than the image is wide");
    const Size title = button->getTitleRenderer()->getContentSize();
    // Guards the premise of the test: unless the title is wider than the image, the next check
    // could not tell the two apart.
    ASSERT_GT(title.width, 100.0f);
    EXPECT_FLOAT_EQ(button->getContentSize().width, title.width);
    // Width and height are chosen independently, so the width may come from the title and the
    // height from the image.
    EXPECT_FLOAT_EQ(button->getContentSize().height, std::max(50.0f, title.height));

    button->setAnchorPoint(Vec2::ZERO);
    button->setPosition(10, 100);
    show(button);
    down(15, 110);
    // With unified sizing the title zooms from 1, giving 1 + 0.1 = 1.1, and the stretch of the
    // image plays no part.
    EXPECT_NEAR(button->getTitleRenderer()->getScaleX(), 1.1f, 1e-5);
    up(15, 110);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
}

TEST_F(ButtonTest, PlainAgainAfterSlicesTheImageIsStretchedFromItsOwnSize)
{
    Button* button = sizedButton();
    button->setScale9Enabled(true);
    show(button);
    button->setScale9Enabled(false);
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(200, 100));
    app->stepFrames(1);
    // The sprite must have its own 100 x 50 size back, not the 200 x 100 it had as slices.
    // Measured from the latter, the stretch would come out as 1 instead of 2.
    EXPECT_TRUE(button->getRendererNormal()->getContentSize().equals(Size(100, 50)));
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 2.0f);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 102), Pixel{255, 0, 0, 255}));
}

} // namespace
