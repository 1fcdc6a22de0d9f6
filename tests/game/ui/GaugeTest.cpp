/*
 * Checks the three-part gauge, the progress bar built from such gauges and the tutorial arrow. The
 * geometry cases set a width, alignment or ratio and compare positions and scales without starting
 * a scene. The others put the object in a running scene, because they advance time, sample pixels
 * or count running actions. A pixel case sets colours, width and ratio first, lets two frames pass
 * and then samples points inside the bar's known span.
 */
#include "UiTestSupport.h"

#include "engine/scene/Sprite.h"
#include "game/ui/CGaugeSprite.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/CTutorialArrow.h"

#include <gtest/gtest.h>

namespace
{

class GaugeTest : public uitest::UiTest
{
protected:
    // Starts the test scene on the first call and returns the same one afterwards, so a case that
    // never asks for it runs without a scene.
    engine::Scene* scene()
    {
        if (running == nullptr)
        {
            running = runTestScene();
        }
        return running;
    }
    engine::Scene* running = nullptr;
};

TEST_F(GaugeTest, GaugePlacesItsCapsForEachAlignment)
{
    CGaugeSprite* gauge = CGaugeSprite::create();
    gauge->setup("gauge_common_bar.png", 16.0f);
    ASSERT_NE(gauge->getMiddle(), nullptr);
    const float texture = gauge->getMiddle()->getTextureRect().size.width;
    ASSERT_GT(texture, 0.0f);
    gauge->mGaugeWidth = 100.0f;

    struct Case
    {
        int alignment;
        float left;
        float middle;
        float right;
    };
    // With a width of 100 and caps of 16, the middle is 100 - 2 * 16 = 68 wide. Left alignment
    // runs rightwards from 0: left cap at 0, middle at 16, right cap at 16 + 68 = 84. Centring
    // puts the caps at half the middle, -34 and 34, and right alignment mirrors the left one.
    for (const Case& c : {Case{CGaugeSprite::kAlignLeft, 0.0f, 16.0f, 84.0f},
                          Case{CGaugeSprite::kAlignCenter, -34.0f, 0.0f, 34.0f},
                          Case{CGaugeSprite::kAlignRight, -84.0f, -16.0f, 0.0f}})
    {
        SCOPED_TRACE(c.alignment);
        gauge->mAlignment = c.alignment;
        // The width and alignment are plain fields; update() turns them into positions and a
        // scale.
        gauge->update();
        EXPECT_FLOAT_EQ(gauge->getLeftCap()->getPositionX(), c.left);
        EXPECT_FLOAT_EQ(gauge->getMiddle()->getPositionX(), c.middle);
        EXPECT_FLOAT_EQ(gauge->getRightCap()->getPositionX(), c.right);
        EXPECT_FLOAT_EQ(gauge->getMiddle()->getScaleX(), 68.0f / texture);
        // The drawn bar spans the gauge width whatever the alignment.
        const float leftEdge =
            gauge->getLeftCap()->getPositionX() - gauge->getLeftCap()->getAnchorPoint().x * 16.0f;
        // The anchors decide which way a cap hangs from its position. Centred, the positions are
        // 68 apart, so the missing 32 must come from both caps lying outwards, from -50 to 50.
        const float rightEdge =
            gauge->getRightCap()->getPositionX() + (1.0f - gauge->getRightCap()->getAnchorPoint().x) * 16.0f;
        EXPECT_FLOAT_EQ(rightEdge - leftEdge, 100.0f);
    }

    // No wider than its caps: no middle, the caps meet at the origin.
    gauge->mGaugeWidth = 20.0f;
    gauge->mAlignment = CGaugeSprite::kAlignCenter;
    gauge->update();
    // 20 - 32 would be negative, so the middle's width stops at 0.
    EXPECT_FLOAT_EQ(gauge->getMiddleWidth(), 0.0f);
    EXPECT_FLOAT_EQ(gauge->getMiddle()->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(gauge->getLeftCap()->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(gauge->getRightCap()->getPositionX(), 0.0f);
}

TEST_F(GaugeTest, ProgressBarClampsItsRatioAndKeepsAMinimumFill)
{
    CProgressBar* bar = CProgressBar::create();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getWidth(), 100.0f);
    EXPECT_FALSE(bar->getBar()->isVisible());
    EXPECT_FALSE(bar->getFlash()->isVisible());
    EXPECT_TRUE(bar->getBack()->isVisible());
    EXPECT_TRUE(bar->getFrame()->isVisible());
    // The back starts half the width left of the origin, 100 / 2 = 50, which centres the bar on
    // its own position.
    EXPECT_FLOAT_EQ(bar->getBack()->getPositionX(), -50.0f);

    bar->setRatio(0.01f);
    EXPECT_TRUE(bar->getBar()->isVisible());
    // 1% of 100 is 1, below the fill's floor of 20. The floor holds above zero; a ratio of 0 hides
    // the fill instead.
    EXPECT_FLOAT_EQ(bar->getBar()->mGaugeWidth, 20.0f);
    bar->setRatio(1.5f);
    EXPECT_FLOAT_EQ(bar->getRatio(), 1.0f);
    EXPECT_FLOAT_EQ(bar->getBar()->mGaugeWidth, 100.0f);
    bar->setRatio(-1.0f);
    EXPECT_FLOAT_EQ(bar->getRatio(), 0.0f);
    EXPECT_FALSE(bar->getBar()->isVisible());

    bar->setWidth(300.0f);
    // Set again after the width, so the fill is measured against the new one: 0.5 * 300 = 150.
    bar->setRatio(0.5f);
    EXPECT_FLOAT_EQ(bar->getBar()->mGaugeWidth, 150.0f);
    EXPECT_FLOAT_EQ(bar->getFrame()->mGaugeWidth, 300.0f);
    EXPECT_FLOAT_EQ(bar->getFrame()->getPositionX(), -150.0f);
}

TEST_F(GaugeTest, ColourAndOpacityLeaveTheFlashAlone)
{
    engine::Scene* running = scene();
    CProgressBar* bar = CProgressBar::create();
    running->addChild(bar);
    bar->setRatio(0.5f);
    bar->setBarColor(engine::Color3B(10, 200, 10));
    bar->setBackColor(engine::Color3B(40, 40, 40));
    bar->setOpacity(100);
    EXPECT_EQ(bar->getBar()->getMiddle()->getColor(), engine::Color3B(10, 200, 10));
    EXPECT_EQ(bar->getBack()->getLeftCap()->getColor(), engine::Color3B(40, 40, 40));
    EXPECT_EQ(bar->getFrame()->getRightCap()->getOpacity(), 100);
    EXPECT_EQ(bar->getFlash()->getOpacity(), 0);
    EXPECT_EQ(bar->getFlash()->getMiddle()->getColor(), engine::Color3B::WHITE);

    bar->flash();
    EXPECT_EQ(bar->getFlash()->getOpacity(), 255);
    wait(1.0f);
    EXPECT_EQ(bar->getFlash()->getOpacity(), 0);
}

// The frame is drawn over the fill: a half-full bar shows the fill's colour in its left half and the back's
// in its right half, not the frame's interior over both.
TEST_F(GaugeTest, HalfFullBarShowsItsFillOnTheLeft)
{
    engine::Scene* running = scene();
    CProgressBar* bar = CProgressBar::create();
    running->addChild(bar);
    bar->setPosition(320.0f, 480.0f);
    bar->setWidth(300.0f);
    bar->setBarColor(engine::Color3B(0, 200, 255));
    bar->setBackColor(engine::Color3B(0, 0, 0));
    bar->setRatio(0.5f);
    frames(2);

    // Centred at 320 and 300 wide, the bar spans 170 to 470 and the half fill ends at 320. These
    // points lie left of that edge, the next three right of it.
    for (const int x : {200, 240, 300})
    {
        SCOPED_TRACE(x);
        const auto fill = app->pixelAt(x, 480);
        EXPECT_GT(fill.g, 100);
        EXPECT_GT(fill.b, 50);
        EXPECT_LT(fill.r, 30);
    }
    for (const int x : {340, 400, 440})
    {
        SCOPED_TRACE(x);
        EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(x, 480), {0, 0, 0, 255}, 8));
    }
}

// A full bar is its owner's colour across its middle (the fever gauge's orange, the HUD's blue, the charge's
// yellow), not that colour darkened by the bar's own art into a dark olive that reads as empty.
TEST_F(GaugeTest, FullBarShowsTheColourItIsGiven)
{
    const engine::Color3B colours[] = {{255, 127, 0}, {0, 200, 255}, {255, 255, 0}};
    engine::Scene* running = scene();
    for (const engine::Color3B& colour : colours)
    {
        // The casts make the trace show numbers, as a byte-sized component would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
        CProgressBar* bar = CProgressBar::create();
        running->addChild(bar);
        bar->setPosition(320.0f, 480.0f);
        bar->setWidth(300.0f);
        bar->setBarColor(colour);
        bar->setBackColor(engine::Color3B(0, 0, 0));
        bar->setRatio(1.0f);
        frames(2);
        for (const int x : {200, 320, 440})
        {
            SCOPED_TRACE(x);
            EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(x, 481), {colour.r, colour.g, colour.b, 255}, 12));
        }
        // Keeps one bar on the scene at a time, so the next colour is not sampled with this bar
        // still under it.
        bar->removeFromParent();
    }
}

TEST_F(GaugeTest, TutorialArrowBlinksWhereItIsShown)
{
    engine::Scene* running = scene();
    CTutorialArrow* arrow = CTutorialArrow::create();
    ASSERT_NE(arrow, nullptr);
    running->addChild(arrow);
    EXPECT_FALSE(arrow->getSprite()->isVisible());
    EXPECT_FLOAT_EQ(arrow->getSprite()->getScale(), 2.0f);
    arrow->show(engine::Vec2(100, 200));
    EXPECT_TRUE(arrow->getSprite()->isVisible());
    EXPECT_EQ(arrow->getSprite()->getPosition(), engine::Vec2(100, 200));
    arrow->show(engine::Vec2(300, 50));
    EXPECT_EQ(arrow->getSprite()->getPosition(), engine::Vec2(300, 50));
    // Showing the arrow again must not stack a second blink on the first.
    EXPECT_EQ(arrow->getSprite()->getNumberOfRunningActions(), 1u);
}

} // namespace
