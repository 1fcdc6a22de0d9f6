/*
 * Checks loading bars through their numbers and through pixels read back from the screen. The
 * fixture's bar shows an image that is red on its left quarter and blue elsewhere, so the colour
 * at a point tells which part of the image is drawn there, and black tells that the bar does not
 * reach it. At natural size the full bar covers x 60..260 and y 100..120. The tests set a
 * percentage, draw, and sample a few points on either side of the expected edge.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Sprite.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;
using engine::ui::LoadingBar;
using uiwidgetstest::Pixel;
using uiwidgetstest::Rgb;

namespace
{

const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kBluePixel{0, 0, 255, 255};
const Pixel kBlackPixel{0, 0, 0, 255};

class LoadingBarTest : public uiwidgetstest::UiWidgetsTest
{
protected:
    // A 200 x 20 image, red over its left 50 columns and blue over the rest.
    std::string twoColourImage()
    {
        // The split at column 50 is a quarter of the width, so a bar at 25 percent shows red and
        // no blue.
        return writeImage("bar.png", 200, 20, Rgb{255, 0, 0}, Rgb{0, 0, 255}, 50);
    }

    // A bar at (60, 100), bottom left.
    LoadingBar* placedBar(LoadingBar::Direction direction)
    {
        LoadingBar* bar = LoadingBar::create();
        // EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_NE(bar, nullptr);
        bar->setDirection(direction);
        bar->loadTexture(twoColourImage());
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(60, 100);
        return bar;
    }
};

TEST_F(LoadingBarTest, PercentIsClampedAndStoredBeforeAnyImage)
{
    LoadingBar* bar = LoadingBar::create();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
    // A new bar is full until told otherwise.
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    struct Case
    {
        float given;
        float stored;
    };
    // 150 drops to 100 and -5 rises to 0. NaN compares false with everything, so a plain clamp
    // could let it through; it has to be stored as 0.
    for (const Case& c : {Case{150, 100}, Case{-5, 0}, Case{42.5f, 42.5f}, Case{std::nanf(""), 0}})
    {
        bar->setPercent(c.given);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.stored) << c.given;
    }
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 0.0f);
}

TEST_F(LoadingBarTest, LeftBarShowsTheLeftPartOfItsImage)
{
    LoadingBar* bar = placedBar(LoadingBar::Direction::LEFT);
    bar->setPercent(25);
    show(bar);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 200.0f);
    // 25 percent of 200 columns is 50, so the bar ends at x 60 + 50 = 110. The samples at 107 and
    // 113 lie 3 points to either side of that edge.
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getSprite()->getTextureRect().size.width, 50.0f);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 110), kRedPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(107, 110), kRedPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(113, 110), kBlackPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(250, 110), kBlackPixel));

    bar->setPercent(100);
    app->stepFrames(1);
    // Blue at x 113 shows that the percentage cuts the image and does not squeeze it: column 53 is
    // drawn at its own place.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(113, 110), kBluePixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(257, 110), kBluePixel));
}

TEST_F(LoadingBarTest, RightBarMirrorsItsImageAndEndsAtTheRightEdge)
{
    LoadingBar* bar = placedBar(LoadingBar::Direction::RIGHT);
    bar->setPercent(25);
    show(bar);
    // A right bar fills x 210..260. The flip brings the image's red left end to the right edge, so
    // the part that remains at 25 percent is red here too.
    EXPECT_TRUE(bar->getBarRenderer()->getSprite()->isFlippedX());
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(257, 110), kRedPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(213, 110), kRedPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(207, 110), kBlackPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 110), kBlackPixel));

    // Changing the direction on a bar already shown must undo the flip and move the cut, with the
    // percentage still at 25.
    bar->setDirection(LoadingBar::Direction::LEFT);
    app->stepFrames(1);
    EXPECT_FALSE(bar->getBarRenderer()->getSprite()->isFlippedX());
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 110), kRedPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(213, 110), kBlackPixel));
}

TEST_F(LoadingBarTest, StretchedBarIsCutInProportion)
{
    LoadingBar* bar = placedBar(LoadingBar::Direction::LEFT);
    // Until this is off, the bar takes its size from the image and not from setContentSize.
    bar->ignoreContentAdaptWithSize(false);
    bar->setContentSize(Size(100, 40));
    bar->setPercent(50);
    show(bar);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 100.0f);
    // The 200 x 20 image is fitted to 100 x 40 by scaling: 100 / 200 = 0.5 across and 40 / 20 = 2
    // up. The cut applies to the image's columns and the scale to the result.
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getScaleY(), 2.0f);
    // Half the image (red 50 columns, blue 50) over half the 100-point bar.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 130), kRedPixel));
    // The drawn half covers x 60..110, with red turning to blue at 60 + 50 * 0.5 = 85.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(100, 130), kBluePixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(113, 130), kBlackPixel));
}

TEST_F(LoadingBarTest, NewImageShowsThePercentAlreadySet)
{
    LoadingBar* bar = placedBar(LoadingBar::Direction::LEFT);
    bar->setPercent(25);
    bar->loadTexture(solidImage("other.png", 200, 20, Rgb{0, 255, 0}));
    show(bar);
    // The percentage was set for the first image; the second must be cut to 25 percent of its own
    // 200 columns.
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getSprite()->getTextureRect().size.width, 50.0f);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 110), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(150, 110), kBlackPixel));
}

TEST_F(LoadingBarTest, SlicedBarShrinksItsPreferredWidth)
{
    LoadingBar* bar = placedBar(LoadingBar::Direction::LEFT);
    bar->setScale9Enabled(true);
    // Slicing turns off sizing by the image without a separate call.
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setContentSize(Size(300, 30));
    bar->setPercent(40);
    show(bar);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 300.0f);
    // A sliced bar is shortened through its preferred width, 40 percent of 300 = 120, so it ends
    // at x 180.
    EXPECT_TRUE(bar->getBarRenderer()->getPreferredSize().equals(Size(120, 30)));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(62, 115), kRedPixel));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(185, 115), kBlackPixel));

    // The width must come from the full 300 points. Taken from the shortened bar, a second call
    // would give 120 * 0.4 = 48.
    bar->setPercent(40);
    EXPECT_TRUE(bar->getBarRenderer()->getPreferredSize().equals(Size(120, 30)));

    // Plain again: the size follows the image and the cut follows the percent set meanwhile.
    bar->setPercent(50);
    bar->setScale9Enabled(false);
    app->stepFrames(1);
    EXPECT_TRUE(bar->getContentSize().equals(Size(200, 20)));
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getSprite()->getTextureRect().size.width, 100.0f);
}

TEST_F(LoadingBarTest, CloneCopiesImagePercentAndDirection)
{
    LoadingBar* bar = placedBar(LoadingBar::Direction::RIGHT);
    bar->setPercent(30);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPercent(), 30.0f);
    EXPECT_EQ(copy->getDirection(), LoadingBar::Direction::RIGHT);
    show(copy);
    EXPECT_TRUE(copy->getBarRenderer()->getSprite()->isFlippedX());
    // 30 percent of 200 columns is 60, so the copy has both the image and its cut.
    EXPECT_FLOAT_EQ(copy->getBarRenderer()->getSprite()->getTextureRect().size.width, 60.0f);
}

} // namespace
