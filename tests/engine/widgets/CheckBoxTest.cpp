/*
 * Drives a check box through simulated touches and direct calls, then compares its selection, the
 * visibility of its image renderers, rendered pixels and reported callbacks with fixed
 * expectations. Tests that touch or draw the box add it with show() first, while those about plain
 * state read it right after the call. Listeners installed by fullBox() append to one log in the
 * fixture, so the order of touch phases and selection events is checked as a single list.
 * Visibility is read at once, but pixels are read only after a frame has been stepped.
 */
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/widgets/CheckBox.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;
using engine::ui::CheckBox;
using engine::ui::Widget;
using uiwidgetstest::Log;
using uiwidgetstest::Pixel;
using uiwidgetstest::Rgb;

namespace
{

class CheckBoxTest : public uiwidgetstest::UiWidgetsTest
{
protected:
    // A 30 x 30 check box at (100, 100), bottom left, with five distinct images; every touch phase and
    // event goes into `log`.
    CheckBox* fullBox()
    {
        // Each image has its own colour, so one pixel read back from the framebuffer tells which
        // image was drawn there.
        CheckBox* box = CheckBox::create(solidImage("box.png", 30, 30, Rgb{255, 0, 0}),
                                         solidImage("pressed.png", 30, 30, Rgb{0, 255, 0}),
                                         solidImage("cross.png", 10, 10, Rgb{255, 255, 255}),
                                         solidImage("boxoff.png", 30, 30, Rgb{0, 0, 255}),
                                         solidImage("crossoff.png", 10, 10, Rgb{128, 128, 128}));
        // ASSERT_NE can't be used here: it leaves the function with a plain return, which a
        // function returning a pointer doesn't allow.
        EXPECT_NE(box, nullptr);
        // With a zero anchor the box covers 100 to 130 on both axes, so (115, 115) is its centre
        // and (102, 102) lies just inside a corner.
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(100, 100);
        // Both listeners capture the fixture, so they may run only while it is alive.
        box->addTouchEventListener([this](Ref*, Widget::TouchEventType type)
                                   { log.push_back("touch " + std::to_string(static_cast<int>(type))); });
        box->addEventListener([this](Ref*, int event) { log.push_back("event " + std::to_string(event)); });
        return box;
    }

    Log log;
};

TEST_F(CheckBoxTest, NewCheckBoxIsNotSelectedAndHidesItsCross)
{
    CheckBox* box = CheckBox::create();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getDescription(), "CheckBox");
    EXPECT_FALSE(box->isSelected());
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(box->isTouchEnabled());
}

TEST_F(CheckBoxTest, TapsToggleAndSendTheirEventAfterTheTouchEnds)
{
    CheckBox* box = fullBox();
    show(box);
    tap(115, 115);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    tap(115, 115);
    EXPECT_FALSE(box->isSelected());
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    // Event 0 reports selecting and event 1 unselecting; each follows the "touch 2" of its own
    // tap.
    EXPECT_EQ(log, (Log{"touch 0", "touch 2", "event 0", "touch 0", "touch 2", "event 1"}));
}

TEST_F(CheckBoxTest, PressedBoxShowsWhileTheFingerIsDown)
{
    CheckBox* box = fullBox();
    show(box);
    down(115, 115);
    EXPECT_TRUE(box->getRendererBackgroundSelected()->isVisible());
    EXPECT_FALSE(box->getRendererBackground()->isVisible());
    app->stepFrames(1);
    // The corner is sampled because it is expected to show the background both before and after
    // the release; the centre turns to the cross's white once selected.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(102, 102), Pixel{0, 255, 0, 255}));
    up(115, 115);
    EXPECT_TRUE(box->getRendererBackground()->isVisible());
    EXPECT_FALSE(box->getRendererBackgroundSelected()->isVisible());
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(102, 102), Pixel{255, 0, 0, 255}));
    // The cross covers the whole box once selected, fitted to the box's size.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(115, 115), Pixel{255, 255, 255, 255}));
}

TEST_F(CheckBoxTest, TouchThatEndsOutsideDoesNotToggle)
{
    CheckBox* box = fullBox();
    show(box);
    down(115, 115);
    move(200, 200);
    up(200, 200);
    EXPECT_FALSE(box->isSelected());
    // A release outside arrives as phase 3 instead of 2, and no "event" entry follows it.
    EXPECT_EQ(log, (Log{"touch 0", "touch 1", "touch 3"}));
}

TEST_F(CheckBoxTest, SetSelectedShowsTheCrossWithoutAnEvent)
{
    CheckBox* box = fullBox();
    box->setSelected(true);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    box->setSelected(false);
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(log.empty());
}

TEST_F(CheckBoxTest, DisabledLookShowsTheDisabledCrossOnlyWhenSelected)
{
    struct Case
    {
        bool selected;
        bool disabledCrossShown;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        // Adds the case's selected value to failure messages, since both cases run the same
        // checks.
        SCOPED_TRACE(c.selected);
        CheckBox* box = fullBox();
        box->setSelected(c.selected);
        box->setBright(false);
        EXPECT_TRUE(box->getRendererBackgroundDisabled()->isVisible());
        EXPECT_FALSE(box->getRendererBackground()->isVisible());
        EXPECT_FALSE(box->getRendererBackgroundSelected()->isVisible());
        EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
        EXPECT_EQ(box->getRendererFrontCrossDisabled()->isVisible(), c.disabledCrossShown);

        box->setBright(true);
        EXPECT_TRUE(box->getRendererBackground()->isVisible());
        EXPECT_FALSE(box->getRendererFrontCrossDisabled()->isVisible());
        // The selection outlives the disabled look: the normal cross comes back only in the case
        // that was selected before.
        EXPECT_EQ(box->getRendererFrontCross()->isVisible(), c.selected);
    }
}

TEST_F(CheckBoxTest, EachImageIsFittedToTheCustomSizeByItsOwnSize)
{
    CheckBox* box = CheckBox::create();
    box->loadTextureBackGround(solidImage("box.png", 30, 30, Rgb{255, 0, 0}));
    box->loadTextureFrontCross(solidImage("cross.png", 40, 40, Rgb{255, 255, 255}));
    // While the box adapts to its content it takes the background's 30 x 30, not the larger
    // cross's 40 x 40.
    EXPECT_TRUE(box->getContentSize().equals(Size(30, 30)));
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(60, 60));
    show(box);
    // Each scale is the box size over the image's own size: 60 / 30 = 2 for the background, 60 /
    // 40 = 1.5 for the cross.
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleY(), 1.5f);
    EXPECT_TRUE(box->getRendererBackground()->getPosition().equals(Vec2(30, 30)));
    EXPECT_TRUE(box->getRendererFrontCross()->getPosition().equals(Vec2(30, 30)));

    box->ignoreContentAdaptWithSize(true);
    app->stepFrames(1);
    EXPECT_TRUE(box->getContentSize().equals(Size(30, 30)));
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleX(), 1.0f);
}

TEST_F(CheckBoxTest, SameFileAndKindIsNotLoadedAgain)
{
    const std::string small = solidImage("small.png", 20, 20, Rgb{255, 0, 0});
    CheckBox* box = CheckBox::create();
    box->loadTextureBackGround(small);
    Texture2D* texture = box->getRendererBackground()->getTexture();
    box->setContentSize(Size(5, 5));
    box->loadTextureBackGround(small);
    EXPECT_EQ(box->getRendererBackground()->getTexture(), texture);
    // Registers a frame under the very name of the file, so that only the kind passed to the next
    // load differs. The size of 40 x 40 then proves that the frame was used.
    addFrame(small, solidImage("big.png", 40, 40, Rgb{0, 255, 0}));
    box->loadTextureBackGround(small, 1);
    EXPECT_NE(box->getRendererBackground()->getTexture(), texture);
    EXPECT_TRUE(box->getContentSize().equals(Size(40, 40)));
}

TEST_F(CheckBoxTest, CloneKeepsImagesSelectionAndEventCallback)
{
    CheckBox* box = fullBox();
    box->setSelected(true);
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_TRUE(copy->getRendererFrontCross()->isVisible());
    copy->setPosition(200, 300);
    show(copy);
    // The copy covers x 200 to 230 and y 300 to 330, so this hits its centre. The original was
    // never shown, so the logged event comes from the copy's callback.
    tap(215, 315);
    EXPECT_FALSE(copy->isSelected());
    EXPECT_EQ(log.back(), "event 1");
}

} // namespace
