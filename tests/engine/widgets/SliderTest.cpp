/*
 * Drives a slider with synthetic touches and checks its percent, its images and the events it
 * sends. The fixture builds a slider from solid-colour images whose listener writes each event,
 * with the percent at that moment, into a log that the tests compare. Setting the percent from
 * code stays silent, while a press on the ball and each move after it are logged. Positions and
 * lengths depend on a layout pass, so a test must show the slider before it relies on them.
 */
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/Slider.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;
using engine::ui::Scale9Sprite;
using engine::ui::Slider;
using engine::ui::Widget;
using uiwidgetstest::Log;
using uiwidgetstest::Pixel;
using uiwidgetstest::Rgb;

namespace
{

class SliderTest : public uiwidgetstest::UiWidgetsTest
{
protected:
    // A slider of a 200 x 20 bar at (50, 100), bottom left, with a 200 x 20 green progress image and a
    // 20 x 20 ball; events go into `log`.
    Slider* makeSlider()
    {
        Slider* slider = Slider::create();
        EXPECT_NE(slider, nullptr);
        slider->loadBarTexture(solidImage("bar.png", 200, 20, Rgb{0, 0, 255}));
        slider->loadProgressBarTexture(solidImage("progress.png", 200, 20, Rgb{0, 255, 0}));
        slider->loadSlidBallTextures(solidImage("ball.png", 20, 20, Rgb{255, 255, 255}),
                                     solidImage("ballp.png", 20, 20, Rgb{255, 255, 0}), "");
        // With the anchor at zero the position is the bottom left corner. The bar then covers x
        // 50..250 and y 100..120, and the ball's centre is at x = 50 + 2 * percent, y = 110, which
        // is where the touch coordinates in the tests come from.
        slider->setAnchorPoint(Vec2::ZERO);
        slider->setPosition(50, 100);
        slider->addEventListener(
            [this](Ref* sender, int event)
            {
                // The percent is read from the sender while the event is handled, so the log also
                // proves that the value was updated before the event went out.
                log.push_back("percent " + std::to_string(static_cast<Slider*>(sender)->getPercent()) +
                              " event " + std::to_string(event));
            });
        return slider;
    }

    Log log;
};

TEST_F(SliderTest, PercentIsClampedAndSendsNoEvent)
{
    Slider* slider = makeSlider();
    EXPECT_EQ(slider->getDescription(), "Slider");
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SliderTest, BallAndProgressFollowThePercentOnceLaidOut)
{
    Slider* slider = makeSlider();
    slider->setPercent(25);
    // Before the first layout pass the bar has no length.
    EXPECT_FLOAT_EQ(slider->getBarLength(), 0.0f);
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, 0.0f);

    show(slider);
    EXPECT_FLOAT_EQ(slider->getBarLength(), 200.0f);
    // 25 percent of the 200 long bar is 50. The progress image is cropped to that width through
    // its texture rectangle instead of being squeezed.
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().y, 10.0f);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getSprite()->getTextureRect().size.width, 50.0f);

    // Progress is green over the left quarter of the blue bar.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(55, 102), Pixel{0, 255, 0, 255}));
    // The ball is centred at x = 100 and covers 90..110, so the samples at 55 and 120 miss it and
    // show the bar images alone.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(120, 102), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(240, 102), Pixel{0, 0, 255, 255}));
}

TEST_F(SliderTest, OnlyTheBallTakesTouches)
{
    Slider* slider = makeSlider();
    slider->setPercent(50);
    show(slider);
    // The ball's centre is at x = 150; a touch on the bar away from it is not claimed.
    tap(80, 110);
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_TRUE(log.empty());

    down(155, 110);
    // The press is 105 points along the bar: 105 / 200 is 52.5 percent, cut to 52. It lands on the
    // ball, which covers 140..160, and moves the value without any drag.
    EXPECT_EQ(slider->getPercent(), 52);
    EXPECT_TRUE(slider->getSlidBallPressedRenderer()->isVisible());
    EXPECT_FALSE(slider->getSlidBallNormalRenderer()->isVisible());
    up(155, 110);
    EXPECT_TRUE(slider->getSlidBallNormalRenderer()->isVisible());
    // Letting go adds no entry of its own.
    EXPECT_EQ(log, (Log{"percent 52 event 0"}));
}

TEST_F(SliderTest, DraggingSetsTruncatedPercentAndReportsEveryStep)
{
    Slider* slider = makeSlider();
    show(slider);
    // At 0 percent the ball is centred on the bar's left end, so this press hits it and reports 0
    // although nothing changed.
    down(50, 110);
    move(199.9f, 110);
    // 149.9 / 200 is 74.95 percent; rounding would give 75.
    EXPECT_EQ(slider->getPercent(), 74);
    move(199.9f, 110);
    // Outside the slider the value keeps following, clamped.
    move(400, 300);
    EXPECT_EQ(slider->getPercent(), 100);
    move(-1000, 110);
    EXPECT_EQ(slider->getPercent(), 0);
    up(-1000, 110);
    // One entry for the press and one for each of the four moves, including the repeated one that
    // left the value at 74.
    EXPECT_EQ(log, (Log{"percent 0 event 0", "percent 74 event 0", "percent 74 event 0",
                        "percent 100 event 0", "percent 0 event 0"}));
}

TEST_F(SliderTest, TouchOnABarWithoutLengthKeepsTheValue)
{
    Slider* slider = makeSlider();
    // Needed for the zero width below to count; otherwise the size would come from the bar image.
    slider->ignoreContentAdaptWithSize(false);
    slider->setContentSize(Size(0, 20));
    slider->setPercent(30);
    show(slider);
    ASSERT_FLOAT_EQ(slider->getBarLength(), 0.0f);
    // On a bar of length 0 the ball stays at the left end and covers 40..60, so the press still
    // reaches it. There is no length to divide by, so the percent stays at 30 while both touches
    // are still reported.
    down(55, 110);
    move(60, 110);
    up(60, 110);
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_EQ(log, (Log{"percent 30 event 0", "percent 30 event 0"}));
}

TEST_F(SliderTest, SlicedBarTakesTheSizeAndProgressTheDistance)
{
    Slider* slider = makeSlider();
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    // A sliced bar needs an explicit size to stretch to, so the request to follow the image size
    // is refused while slicing is on.
    slider->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    slider->setContentSize(Size(240, 30));
    slider->setPercent(50);
    show(slider);
    EXPECT_TRUE(slider->getBarRenderer()->getPreferredSize().equals(Size(240, 30)));
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getPreferredSize().width, 120.0f);
    // Half of the 240 wide bar, not of the 200 wide image.
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, 120.0f);

    // Back to plain images: the size follows the bar again and the images are not stretched.
    slider->setScale9Enabled(false);
    app->stepFrames(1);
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(slider->getContentSize().equals(Size(200, 20)));
    EXPECT_FLOAT_EQ(slider->getBarRenderer()->getScaleX(), 1.0f);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(240, 102), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(60, 102), Pixel{0, 255, 0, 255}));
}

TEST_F(SliderTest, CloneCopiesImagesPercentAndCallback)
{
    Slider* slider = makeSlider();
    slider->setPercent(40);
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPercent(), 40);
    EXPECT_TRUE(copy->getContentSize().equals(Size(200, 20)));
    show(copy);
    // x = 130 is the ball's centre at 40 percent, so the press keeps the value. The entry in the
    // log shows that the copy carries the original's listener.
    down(130, 110);
    EXPECT_EQ(log, (Log{"percent 40 event 0"}));
    up(130, 110);
}

} // namespace
