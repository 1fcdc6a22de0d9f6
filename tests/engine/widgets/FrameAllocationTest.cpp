#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/Slider.h"
#include "support/AllocationCounter.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;
using uiwidgetstest::Rgb;

namespace
{

using FrameAllocationTest = uiwidgetstest::UiWidgetsTest;

// A progress bar or slider moved every frame and a resized image must not allocate more than still ones.
TEST_F(FrameAllocationTest, MovingValuesAndRefitsAllocateNothingPerFrame)
{
    const std::string image = solidImage("img.png", 40, 20, Rgb{255, 0, 0});
    ui::Button* button = ui::Button::create(image);
    button->setPosition(60, 60);
    ui::CheckBox* box = ui::CheckBox::create(image, image, image, image, image);
    box->setPosition(160, 60);
    ui::Slider* slider = ui::Slider::create();
    slider->loadBarTexture(image);
    slider->loadProgressBarTexture(image);
    slider->loadSlidBallTextures(image, image, image);
    slider->setPosition(60, 160);
    ui::ImageView* view = ui::ImageView::create(image);
    view->ignoreContentAdaptWithSize(false);
    view->setPosition(160, 160);
    ui::LoadingBar* bar = ui::LoadingBar::create(image, 10.0f);
    bar->setPosition(60, 260);
    ui::LoadingBar* sliced = ui::LoadingBar::create(image, 10.0f);
    sliced->setScale9Enabled(true);
    sliced->setContentSize(Size(100, 20));
    sliced->setPosition(160, 260);
    for (Node* node : std::initializer_list<Node*>{button, box, slider, view, bar, sliced})
    {
        scene->addChild(node);
    }
    // Whole frames in both counts: idle frames drawn in part would draw nothing, and the driver's own
    // allocations for the passes of a changed frame are not the widgets'.
    Director::getInstance()->setFramesDrawnInPart(false);
    down(60, 60);
    app->stepFrames(3);

    ASSERT_TRUE(qxtest::AllocationCounter::available());
    // Drawing itself is measured apart: only what changing the values adds counts here.
    long idleFrames = 0;
    {
        qxtest::AllocationCounter idle;
        app->stepFrames(20);
        idleFrames = idle.count();
    }
    auto changeEveryFrame = [&]()
    {
        for (int i = 0; i < 20; ++i)
        {
            bar->setPercent(static_cast<float>(i * 5));
            sliced->setPercent(static_cast<float>(i * 5));
            slider->setPercent(i * 5);
            view->setContentSize(Size(40.0f + static_cast<float>(i), 20.0f));
            app->stepFrames(1);
        }
    };
    // The first pass may grow shared buffers once.
    changeEveryFrame();
    long changingFrames = 0;
    {
        qxtest::AllocationCounter changing;
        changeEveryFrame();
        changingFrames = changing.count();
    }
    // The frame loop itself varies by an allocation or two; one per change and frame would add 80.
    EXPECT_LT(changingFrames, idleFrames + 10);
    up(60, 60);
}

} // namespace
