/*
 * Checks how a slider turns touches and setter calls into a value, and how the bar and thumb
 * follow it. The track begins at x = 60 and is 200 points long, so with a range of 0 to 1 a touch
 * at x stands for (x - 60) / 200, cut to the allowed range. Value changes are recorded as "R:256".
 * Most tests start from showSlider, which sets the range again and empties the log, because a
 * newly created slider still has an allowed maximum of 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/controls/ControlSlider.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/controls/ControlsTestSupport.h"

using namespace engine;
using namespace engine::extension;
using controlstest::Log;
using controlstest::Recorder;
using Pixel = PlatformHost::Pixel;
using ET = Control::EventType;

namespace
{

// Makes an opaque sprite of one colour. The image takes width * height * 4 bytes, 16000 for the
// 200 x 20 track, and the texture is autoreleased, so the sprite must hold on to it.
Sprite* solidSprite(uint8_t r, uint8_t g, uint8_t b, int width, int height)
{
    std::vector<uint8_t> data(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < data.size(); i += 4)
    {
        data[i] = r;
        data[i + 1] = g;
        data[i + 2] = b;
        data[i + 3] = 255;
    }
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888,
                          width, height, Size(static_cast<float>(width), static_cast<float>(height)));
    texture->setAliasTexParameters();
    texture->autorelease();
    return Sprite::createWithTexture(texture);
}

class ControlSliderTest : public controlstest::ControlsTest
{
protected:
    // A 200-point grey track with a red bar and a 20 x 30 white thumb, its left end at (60, 200).
    ControlSlider* makeSlider()
    {
        ControlSlider* slider =
            ControlSlider::create(solidSprite(80, 80, 80, 200, 20), solidSprite(255, 0, 0, 200, 20),
                                  solidSprite(255, 255, 255, 20, 30));
        // Anchoring at the left middle puts the start of the track exactly at x = 60, which all
        // the touch positions below rely on.
        slider->setAnchorPoint(Vec2(0, 0.5f));
        slider->setPosition(60, 200);
        slider->addTargetWithActionForControlEvents(&recorder, Recorder::event(), ET::VALUE_CHANGED);
        return slider;
    }
    ControlSlider* showSlider()
    {
        ControlSlider* slider = makeSlider();
        slider->setMinimumValue(0);
        // Setting the maximum also raises the allowed maximum to 1. Without this call each touch
        // would be cut down to 0.
        slider->setMaximumValue(1);
        show(slider);
        // Drops whatever the setup reported, so a test sees only the events it causes itself.
        log.clear();
        return slider;
    }

    Log log;
    Recorder recorder{"R", log};
};

TEST_F(ControlSliderTest, CreationSetsTheRangeButNotTheAllowedRange)
{
    ControlSlider* slider = makeSlider();
    ASSERT_NE(slider, nullptr);
    // The width comes from the track and the height from the taller thumb.
    EXPECT_EQ(slider->getContentSize(), Size(200, 30));
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 0);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), 0);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 0);
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
    EXPECT_EQ(slider->getSelectedThumbSprite()->getColor(), Color3B(166, 166, 166));

    // Until the range is set again, touches give 0.
    show(slider);
    // This point is halfway along the track and would give 0.5, but the allowed maximum of 0 cuts
    // it to 0.
    app->touchesBegan({at(160, 200)});
    app->touchesEnded({at(160, 200)});
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
}

TEST_F(ControlSliderTest, ATouchSetsTheValueFromItsPlaceOnTheTrack)
{
    ControlSlider* slider = showSlider();
    down(110, 200); // a quarter of the way
    // (110 - 60) / 200 = 0.25. The move to x = 210 gives 0.75, and its different y has no effect.
    EXPECT_NEAR(slider->getValue(), 0.25f, 1e-3);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    move(210, 205);
    EXPECT_NEAR(slider->getValue(), 0.75f, 1e-3);
    up(210, 205);
    EXPECT_NEAR(slider->getValue(), 0.75f, 1e-3);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
    // One value-changed event per began, move and end.
    EXPECT_EQ(log, (Log{"R:256", "R:256", "R:256"}));
    // The thumb position is relative to the slider, not the screen: 0.75 * 200 = 150.
    EXPECT_NEAR(slider->getThumbSprite()->getPositionX(), 150, 0.5);
}

TEST_F(ControlSliderTest, TouchesBeyondTheTrackGiveTheEndsOfTheAllowedRange)
{
    ControlSlider* slider = showSlider();
    slider->setMinimumAllowedValue(0.2f);
    slider->setMaximumAllowedValue(0.6f);
    // 55 is 5 points before the track and would give a negative value, which is raised to the
    // allowed minimum. The later move to 300 passes the far end and stops at 0.6 in the same way.
    down(55, 200); // left of the track, within half a thumb
    EXPECT_FLOAT_EQ(slider->getValue(), 0.2f);
    move(300, 200);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
    up(300, 200);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
}

TEST_F(ControlSliderTest, TheThumbCanBeGrabbedUpToHalfItsWidthBeyondTheEnds)
{
    ControlSlider* slider = showSlider();
    struct Case
    {
        float x;
        bool taken;
    };
    // Half the 20-point thumb extends the track from 60 to 260 into a touch area from 50 to 270.
    // The cases lie one or two points on either side of those limits.
    for (const Case& c : {Case{51, true}, Case{48, false}, Case{269, true}, Case{272, false}})
    {
        log.clear();
        down(c.x, 200);
        up(c.x, 200);
        EXPECT_EQ(!log.empty(), c.taken) << c.x;
    }
    (void)slider;
}

TEST_F(ControlSliderTest, SetValueClampsAndAlwaysReports)
{
    ControlSlider* slider = showSlider();
    slider->setValue(1.5f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);
    // The value is already 1, yet the call still counts as one of the four events expected below.
    slider->setValue(1);
    slider->setValue(-3);
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
    // NaN must not be stored. The result is 0, the lower end of the range, and the event is still
    // sent.
    slider->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
    EXPECT_EQ(log, (Log{"R:256", "R:256", "R:256", "R:256"}));
}

TEST_F(ControlSliderTest, MovingOneEndPastTheOtherPushesIt)
{
    ControlSlider* slider = showSlider();
    slider->setValue(0.5f);
    slider->setMinimumValue(5);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 5);
    // The new minimum of 5 passes the old maximum of 1, so the maximum moves to 5 + 1 = 6 and the
    // value of 0.5 is raised to 5.
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6);
    EXPECT_FLOAT_EQ(slider->getValue(), 5);
    slider->setMaximumValue(2);
    // The other way round, a maximum of 2 lies below the minimum of 5, so the minimum drops to 2 -
    // 1 = 1 and the value falls from 5 to 2.
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 2);
    EXPECT_FLOAT_EQ(slider->getValue(), 2);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 2);
}

TEST_F(ControlSliderTest, TheBarIsCutAtTheThumb)
{
    ControlSlider* slider = showSlider();
    slider->setValue(0.5f);
    // The bar is shortened by narrowing its texture rectangle, here to 0.5 * 200 = 100, so it is
    // cut and not squeezed.
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 100);
    app->stepFrames(1);
    // The cut and the thumb's centre are both at x = 160, and the thumb covers 150 to 170. So 70
    // shows the bar, 200 the bare track and 160 the thumb.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(70, 200), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(200, 200), Pixel{80, 80, 80, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(160, 200), Pixel{255, 255, 255, 255})); // the thumb
}

TEST_F(ControlSliderTest, DisablingDimsTheThumbAndRefusesNewTouches)
{
    ControlSlider* slider = showSlider();
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    down(110, 200);
    up(110, 200);
    EXPECT_TRUE(log.empty());
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);

    // A drag already under way goes on.
    down(110, 200);
    slider->setEnabled(false);
    // The enabled flag matters when a touch begins, not while it moves, so the value still reaches
    // (160 - 60) / 200 = 0.5.
    move(160, 200);
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-3);
    up(160, 200);
}

TEST_F(ControlSliderTest, ASliderInAHiddenWindowTakesNoTouch)
{
    Node* window = Node::create();
    show(window);
    ControlSlider* slider = makeSlider();
    // Opens the allowed range up to 1, so a touch that got through would give 0.25 and the zero
    // check at the end can really fail.
    slider->setMaximumValue(1);
    show(slider, window);
    log.clear();
    window->setVisible(false);
    down(110, 200);
    up(110, 200);
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
}

TEST_F(ControlSliderTest, ACancelledDragLeavesTheSliderReleased)
{
    ControlSlider* slider = showSlider();
    down(110, 200);
    cancel(110, 200);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
    // A cancel releases the thumb but does not roll the value back to what it was before the drag.
    EXPECT_NEAR(slider->getValue(), 0.25f, 1e-3);
}

TEST_F(ControlSliderTest, MissingSpritesGiveNoSlider)
{
    // The track is missing here and the thumb in the next call. Either way create returns null, so
    // callers need to check the result.
    EXPECT_EQ(ControlSlider::create(nullptr, solidSprite(1, 1, 1, 4, 4), solidSprite(1, 1, 1, 4, 4)),
              nullptr);
    EXPECT_EQ(ControlSlider::create(solidSprite(1, 1, 1, 4, 4), solidSprite(1, 1, 1, 4, 4), nullptr),
              nullptr);
}

} // namespace
