/*
 * Sends touches through a headless app and compares the log of what the widgets report with the
 * expected order of calls. A touch goes from the app to the dispatcher and on to a widget's
 * listener, which hit-tests it, lets the widget ancestors see the phase and then runs the widget's
 * callback. The widgets, the ancestors and the backstop listener write to one shared log, so a
 * test that touches twice clears it in between. Widgets have to be added to the scene and settled
 * by a frame before the first touch, since dispatch order comes from the last visit.
 */
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Widget.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace engine;
using engine::ui::Widget;
using Log = std::vector<std::string>;

// Widgets may outlive a test inside the Director's scene, so their log outlives it too.
Log log;

const char* phaseName(Widget::TouchEventType type)
{
    switch (type)
    {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELED:
        return "canceled";
    }
    // Reached just for a value outside the four phases; it keeps the returned pointer valid for
    // the string joins that use it. Leaving out a default case lets the compiler warn when a phase
    // is added.
    return "?";
}

// A widget that logs its touch callback and the touches its descendants pass up; it can also pose as a
// clipping layout.
class TouchWidget : public Widget
{
public:
    // Position is the bottom left corner and the widget is ready for touches on return, but the
    // caller still has to add it to the scene.
    static TouchWidget* make(const std::string& name, const Vec2& position, const Size& size,
                             bool clipping = false)
    {
        auto* widget = new TouchWidget();
        widget->init();
        widget->autorelease();
        widget->setName(name);
        widget->_clipping = clipping;
        // Has to precede setContentSize, or the widget would keep its renderer's size and the hit
        // area would not be the one asked for.
        widget->ignoreContentAdaptWithSize(false);
        // With a zero anchor, a widget at (100, 100) sized 80 by 40 covers x from 100 to 180 and y
        // from 100 to 140, which the touch points below rely on.
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setContentSize(size);
        widget->setPosition(position);
        widget->setTouchEnabled(true);
        // The name is captured by value, so the callback does not depend on the caller's string. A
        // later addTouchEventListener replaces this logger.
        widget->addTouchEventListener([name](Ref*, Widget::TouchEventType type)
                                      { log.push_back(name + " " + phaseName(type)); });
        return widget;
    }

    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override
    {
        log.push_back(getName() + " intercepts " + sender->getName() + " " + phaseName(type));
        // The base passes the phase on to the next widget ancestor; without this call the chain
        // would end at the first parent.
        Widget::interceptTouchEvent(type, sender, touch);
    }

    // One flag answers both questions, so the widget counts as a layout exactly when it also
    // clips.
    bool isLayout() const override { return _clipping; }
    bool isClippingEnabled() const override { return _clipping; }

private:
    bool _clipping = false;
};

// Runs each test on a fresh scene in a window of fixed size, and takes its widgets out of the
// scene afterwards.
class WidgetTouchTest : public qxtest::HeadlessAppTest
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    WidgetTouchTest() : qxtest::HeadlessAppTest(kWidth, kHeight) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        // The log is global, so entries from an earlier test would otherwise show up in this one.
        log.clear();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // Gives the scene frames to start running and be visited before a test adds widgets to it.
        app->stepFrames(2);
        ASSERT_EQ(Director::getInstance()->getWinSize().width, kWidth);
    }

    void TearDown() override
    {
        // Only our widgets: the scene's default camera is one of its children too.
        const std::vector<Node*> children = scene->getChildren();
        // Walks a copy of the child list, because removeFromParent changes the scene's own list
        // during the loop.
        for (Node* child : children)
        {
            if (dynamic_cast<Widget*>(child) != nullptr)
            {
                child->removeFromParent();
            }
        }
        app->stepFrames(1);
        qxtest::HeadlessAppTest::TearDown();
    }

    // The dispatcher orders scene-graph listeners by the last visit.
    void settle() { app->stepFrames(1); }

    // Points in GL coordinates (origin bottom left), as the widgets see them.
    static EAGLTouch at(float x, float y) { return EAGLTouch{5, x, kHeight - y}; }
    // The app counts y from the top, so down(120, 110) is sent as 370 in a window 480 high.
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }

    // A listener behind everything that logs what reaches it.
    void addBackstop()
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](Touch*, Event*)
        {
            log.push_back("backstop began");
            // Declining the touch means no later phases are delivered here, so one tap leaves one
            // entry.
            return false;
        };
        // A fixed priority above zero places it after the widgets' listeners, so a touch that a
        // widget swallows does not get this far.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 100);
        _backstop = listener;
    }

    // A test that adds the backstop calls this before it ends, as TearDown removes widgets and not
    // this listener. Calling it with none added does nothing.
    void removeBackstop()
    {
        if (_backstop != nullptr)
        {
            Director::getInstance()->getEventDispatcher()->removeEventListener(_backstop);
            _backstop = nullptr;
        }
    }

    Scene* scene = nullptr;

private:
    EventListener* _backstop = nullptr;
};

TEST_F(WidgetTouchTest, TapInsideHighlightsWhilePressedAndEndsWithEnded)
{
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    scene->addChild(button);
    settle();

    down(120, 110);
    EXPECT_TRUE(button->isHighlighted());
    // The tolerance allows for rounding while the point is converted between window and scene
    // coordinates.
    EXPECT_NEAR(button->getTouchBeganPosition().x, 120, 0.5);
    EXPECT_NEAR(button->getTouchBeganPosition().y, 110, 0.5);
    // Lifts one unit away from the press, so that the begin and end positions can be told apart.
    up(121, 111);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log, (Log{"button began", "button ended"}));
    EXPECT_NEAR(button->getTouchEndPosition().x, 121, 0.5);
    EXPECT_NEAR(button->getTouchEndPosition().y, 111, 0.5);
}

TEST_F(WidgetTouchTest, HitTestIncludesTheEdgesAndMissesOutside)
{
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    scene->addChild(button);
    settle();

    // Both corners count as inside: (100, 100) and, with the size added, (180, 140). One unit
    // beyond either side is a miss.
    EXPECT_TRUE(button->hitTest(Vec2(100, 100)));
    EXPECT_TRUE(button->hitTest(Vec2(180, 140)));
    EXPECT_FALSE(button->hitTest(Vec2(181, 140)));
    EXPECT_FALSE(button->hitTest(Vec2(99, 120)));

    addBackstop();
    down(50, 50);
    up(50, 50);
    EXPECT_EQ(log, (Log{"backstop began"})) << "a miss is not claimed";
    removeBackstop();
}

// Lifting outside gives "canceled" and lifting inside gives "ended", in line with the highlight at
// that moment.
TEST_F(WidgetTouchTest, LeavingThePressedWidgetCancelsAndComingBackEnds)
{
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    scene->addChild(button);
    settle();

    down(120, 110);
    // The point is far outside the widget, yet "moved" is still reported, because the widget
    // claimed the touch when it began.
    move(300, 400);
    EXPECT_FALSE(button->isHighlighted());
    up(300, 400);
    EXPECT_EQ(log, (Log{"button began", "button moved", "button canceled"}));

    log.clear();
    down(120, 110);
    move(300, 400);
    // Coming back inside restores the highlight, so the lift counts as a normal end.
    move(130, 120);
    EXPECT_TRUE(button->isHighlighted());
    up(130, 120);
    EXPECT_EQ(log, (Log{"button began", "button moved", "button moved", "button ended"}));
}

TEST_F(WidgetTouchTest, CancelledTouchCancels)
{
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    scene->addChild(button);
    settle();
    down(120, 110);
    // The point is still inside the button, but a cancelled touch reports "canceled" and not
    // "ended".
    app->touchesCancelled({at(120, 110)});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log, (Log{"button began", "button canceled"}));
}

TEST_F(WidgetTouchTest, DisabledOrHiddenWidgetsAndTheirChildrenTakeNoTouch)
{
    TouchWidget* panel = TouchWidget::make("panel", Vec2(0, 0), Size(320, 480));
    // The panel takes no touches itself, so the rows below test just its effect on the button.
    panel->setTouchEnabled(false);
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    panel->addChild(button);
    scene->addChild(panel);
    settle();
    addBackstop();

    // Each row turns off one of the three flags, so a failure points to a single cause.
    struct Case
    {
        const char* what;
        bool panelEnabled;
        bool panelVisible;
        bool buttonEnabled;
    };
    const Case cases[] = {
        {"disabled widget parent", false, true, true},
        {"hidden parent", true, false, true},
        {"disabled itself", true, true, false},
    };
    for (const Case& c : cases)
    {
        panel->setEnabled(c.panelEnabled);
        panel->setVisible(c.panelVisible);
        button->setEnabled(c.buttonEnabled);
        settle();
        // Cleared after the flags are changed and settled, right before the tap, so each row is
        // judged on its own entries.
        log.clear();
        down(120, 110);
        up(120, 110);
        // The backstop entry proves that the touch was really sent and that no widget claimed it.
        EXPECT_EQ(log, (Log{"backstop began"})) << c.what;
        EXPECT_FALSE(button->isHighlighted()) << c.what;
    }
    removeBackstop();
}

TEST_F(WidgetTouchTest, WidgetParentSeesEachPhaseBeforeTheChildsOwnCallback)
{
    TouchWidget* scroller = TouchWidget::make("scroller", Vec2(0, 0), Size(320, 480));
    // With its own touch off, whatever the scroller logs comes from the button passing its touches
    // up.
    scroller->setTouchEnabled(false);
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    scroller->addChild(button);
    scene->addChild(scroller);
    settle();

    down(120, 110);
    move(125, 112);
    up(125, 112);
    EXPECT_EQ(log,
              (Log{"scroller intercepts button began", "button began", "scroller intercepts button moved",
                   "button moved", "scroller intercepts button ended", "button ended"}));

    log.clear();
    // Turning propagation off silences the parent; the button's own callback goes on as before.
    button->setPropagateTouchEvents(false);
    down(120, 110);
    up(120, 110);
    EXPECT_EQ(log, (Log{"button began", "button ended"}));
}

TEST_F(WidgetTouchTest, ClippingLayoutAboveLimitsWhereAChildCanBeHit)
{
    // The view shows only 0..100 x 0..100 of its content; the button reaches out to 150.
    TouchWidget* view = TouchWidget::make("view", Vec2(0, 0), Size(100, 100), true);
    view->setTouchEnabled(false);
    // A non-clipping widget in between, so the clipping one is not the button's direct parent and
    // has to be found further up.
    TouchWidget* inner = TouchWidget::make("inner", Vec2(0, 0), Size(100, 100));
    inner->setTouchEnabled(false);
    TouchWidget* button = TouchWidget::make("button", Vec2(50, 50), Size(100, 40));
    inner->addChild(button);
    view->addChild(inner);
    scene->addChild(view);
    settle();

    // At x 130 the point is inside the button, which spans 50 to 150, but outside the view, which
    // ends at 100.
    down(130, 60);
    up(130, 60);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log, Log{}) << "outside the clipping rectangle";
    // The rejected press has still recorded that a clipping ancestor applies to the button.
    EXPECT_TRUE(button->isAffectByClipping());

    log.clear();
    // At x 80 both rectangles contain the point. Each phase then climbs from the nearest parent
    // outwards before the button's own callback runs.
    down(80, 60);
    up(80, 60);
    EXPECT_EQ(log, (Log{"inner intercepts button began", "view intercepts button began", "button began",
                        "inner intercepts button ended", "view intercepts button ended", "button ended"}));
}

// Both widgets cover the same area; the one added last lies in front, is asked first and swallows
// the touch, so the other logs nothing.
TEST_F(WidgetTouchTest, FrontWidgetSwallowsTheTouch)
{
    TouchWidget* back = TouchWidget::make("back", Vec2(100, 100), Size(80, 40));
    TouchWidget* front = TouchWidget::make("front", Vec2(100, 100), Size(80, 40));
    scene->addChild(back);
    scene->addChild(front);
    settle();

    down(120, 110);
    up(120, 110);
    EXPECT_EQ(log, (Log{"front began", "front ended"}));
}

TEST_F(WidgetTouchTest, CallbackMayRemoveTheWidgetFromItsParent)
{
    TouchWidget* button = TouchWidget::make("button", Vec2(100, 100), Size(80, 40));
    // Replaces the logger installed by make, which is why "removed" is the whole log.
    button->addTouchEventListener(
        [](Ref* sender, Widget::TouchEventType type)
        {
            if (type == Widget::TouchEventType::ENDED)
            {
                // Drops the scene's reference while the widget is still handling the end of the
                // touch, so that handling has to cope with losing its parent midway.
                static_cast<Widget*>(sender)->removeFromParent();
                log.push_back("removed");
            }
        });
    scene->addChild(button);
    settle();

    down(120, 110);
    up(120, 110);
    EXPECT_EQ(log, Log{"removed"});
    EXPECT_EQ(scene->getChildByName("button"), nullptr);
    // Steps once more with the widget gone, so a listener or pointer left behind would have a
    // chance to show itself.
    app->stepFrames(1);
}

} // namespace
