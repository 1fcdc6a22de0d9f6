/*
 * Checks the short-lived toast and the loading layer on a running test scene. Toasts are followed
 * through time, from popping in to removing themselves, and their height is compared with and
 * without ads. Touches are checked with a counting listener underneath: a toast has to let a tap
 * through to it, while the loading layer has to hold it back for as long as it is visible.
 */
#include "UiTestSupport.h"

#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CLoadingLayer.h"

#include <gtest/gtest.h>

namespace
{

class ToastTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the scene is run.
        if (HasFatalFailure())
            return;
        scene = runTestScene();
    }

    uitest::TestScene* scene = nullptr;
};

TEST_F(ToastTest, StandsBelowTheTopAndBelowTheBannerWhenAdsAreOn)
{
    struct Case
    {
        bool ads;
        float y;
        float expected;
    };
    // A y of 0 or -3 stands for the default of 720, and ads take 100 off: 720 - 100 = 620, and a
    // given 500 becomes 400.
    for (const Case& c : {Case{true, 0.0f, 620.0f}, Case{false, 0.0f, 720.0f}, Case{true, 500.0f, 400.0f},
                          Case{false, -3.0f, 720.0f}})
    {
        SCOPED_TRACE(testing::Message() << "ads " << c.ads << " y " << c.y);
        setAds(c.ads);
        CInstantMessageWindow* toast = CInstantMessageWindow::show("体力回复了 30 ！", c.y, 2.0f);
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->getParent(), scene);
        EXPECT_FLOAT_EQ(toast->getPositionX(), 320.0f);
        EXPECT_FLOAT_EQ(toast->getPositionY(), c.expected);
        EXPECT_EQ(toast->getLabel()->getString(), "体力回复了 30 ！");
    }
}

TEST_F(ToastTest, PopsInWaitsPopsOutAndRemovesItself)
{
    CInstantMessageWindow* toast = CInstantMessageWindow::show("好", 0.0f, 1.0f);
    // The toast removes itself in the end, and this reference keeps it valid for the parent check
    // after that.
    toast->retain();
    EXPECT_FLOAT_EQ(toast->getScale(), 0.0f);
    wait(0.1f);
    EXPECT_FLOAT_EQ(toast->getScale(), 1.0f);
    // About 0.9 s have passed, so a toast of one second still stands at full size. The next wait
    // goes to 1.25 s, which leaves room for the pop-out.
    wait(0.8f);
    EXPECT_EQ(toast->getParent(), scene);
    EXPECT_FLOAT_EQ(toast->getScale(), 1.0f);
    wait(0.35f);
    EXPECT_EQ(toast->getParent(), nullptr);
    toast->release();
}

TEST_F(ToastTest, ZeroSecondsStillPopsInAndOut)
{
    CInstantMessageWindow* toast = CInstantMessageWindow::show("好", 0.0f, 0.0f);
    toast->retain();
    // A few frames in, the toast must be visibly growing: zero seconds shorten the stay but do not
    // skip the animation.
    frames(3);
    EXPECT_GT(toast->getScale(), 0.0f);
    EXPECT_EQ(toast->getParent(), scene);
    wait(0.2f);
    EXPECT_EQ(toast->getParent(), nullptr);
    toast->release();
}

TEST_F(ToastTest, TakesNoTouches)
{
    int below = 0;
    engine::Node* target = engine::Node::create();
    target->setContentSize(engine::Size(640, 960));
    scene->addChild(target);
    addSwallowingTouchListener(target,
                               [&below](engine::Touch*, engine::Event*)
                               {
                                   ++below;
                                   return true;
                               });
    CInstantMessageWindow::show("好", 0.0f, 2.0f);
    wait(0.2f);
    tap(320.0f, 720.0f);
    // The listener lies under the toast, so its count goes up only if the toast left the tap
    // alone.
    EXPECT_EQ(below, 1);
}

// Derived only to reuse the running scene that ToastTest sets up.
class LoadingLayerTest : public ToastTest
{
};

TEST_F(LoadingLayerTest, SwallowsTapsWhileVisibleAndPulsesItsLabel)
{
    int below = 0;
    engine::Node* menu = engine::Node::create();
    scene->addChild(menu);
    // The listener returns true without looking at the position, so the menu needs no size to
    // claim a tap.
    addSwallowingTouchListener(menu,
                               [&below](engine::Touch*, engine::Event*)
                               {
                                   ++below;
                                   return true;
                               });
    CLoadingLayer* loading = CLoadingLayer::create();
    ASSERT_NE(loading, nullptr);
    scene->addChild(loading, 256);
    frames(1);
    EXPECT_EQ(loading->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(loading->getOpacity(), 180);
    EXPECT_EQ(loading->getContentSize().width, 640.0f);
    ASSERT_NE(loading->getLabel(), nullptr);
    EXPECT_EQ(loading->getLabel()->getString(), "Loading...");
    EXPECT_FLOAT_EQ(loading->getLabel()->getScale(), 4.0f);
    EXPECT_EQ(loading->getLabel()->getPosition(), engine::Vec2(320.0f, 480.0f));

    tap(100.0f, 100.0f);
    // The tap was far from the label in the middle, so it is the whole layer that swallows it.
    EXPECT_EQ(below, 0);

    // Half a pulse: down towards 127; a whole one: back at 255.
    wait(1.0f);
    // The frames need not land exactly on the turning point of the pulse, hence the tolerance of
    // 5.
    EXPECT_NEAR(loading->getLabel()->getOpacity(), 127, 5);
    wait(1.0f);
    EXPECT_NEAR(loading->getLabel()->getOpacity(), 255, 5);

    loading->setVisible(false);
    frames(1);
    // The same tap as before now reaches the menu: a hidden layer stays in the scene but no longer
    // swallows.
    tap(100.0f, 100.0f);
    EXPECT_EQ(below, 1);
}

} // namespace
