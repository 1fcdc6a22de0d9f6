#include "engine/widgets/ScrollView.h"

#include "tests/engine/widgets/UiScrollTestSupport.h"

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace
{

using Event = ScrollView::EventType;

// A vertical view of 200 x 300 at (60, 90) over thirty rows of 200 x 50; the first row is at the top.
class ScrollViewTest : public uiscrolltest::UiScrollTest
{
protected:
    static constexpr float kLeft = 60.0f;
    static constexpr float kBottom = 90.0f;

    ScrollView* makeView(bool bounce, bool touchableRows = false)
    {
        ScrollView* view = ScrollView::create();
        view->setContentSize(Size(200, 300));
        view->setPosition(Vec2(kLeft, kBottom));
        view->setBounceEnabled(bounce);
        view->setInnerContainerSize(Size(200, 1500));
        for (int i = 0; i < 30; ++i)
        {
            Layout* row = panel(Size(200, 50), Color3B(0, static_cast<GLubyte>(i * 8), 200));
            row->setPosition(Vec2(0, 1500 - 50 * (i + 1)));
            row->setTouchEnabled(touchableRows);
            row->setName("row" + std::to_string(i));
            view->addChild(row);
        }
        view->addEventListener(
            [this](Ref* sender, Event event)
            {
                EXPECT_EQ(sender, view_);
                events.push_back(event);
            });
        view_ = view;
        show(view);
        events.clear();
        return view;
    }

    float contentY() const { return view_->getInnerContainer()->getPosition().y; }

    ScrollView* view_ = nullptr;
    std::vector<Event> events;
};

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainer)
{
    ScrollView* view = makeView(false);
    EXPECT_EQ(view->getChildrenCount(), 30u);
    EXPECT_EQ(view->getChildren().size(), 30u);
    Node* row = view->getChildByName("row3");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getParent(), view->getInnerContainer());
    for (Node* child : view->getChildren())
    {
        EXPECT_NE(child, view->getInnerContainer());
    }
    view->removeChild(row);
    EXPECT_EQ(view->getChildrenCount(), 29u);
    view->removeAllChildren();
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(view->getDescription(), "ScrollView");
}

TEST_F(ScrollViewTest, InnerSizeIsRaisedToTheViewAndGrowingKeepsTheTopEdge)
{
    ScrollView* view = makeView(false);
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f); // the first row at the top
    view->setInnerContainerSize(Size(200, 1600));
    EXPECT_NEAR(view->getInnerContainer()->getTopBoundary(), 300.0f, 0.5f);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), Event::SCROLLING);
    view->setInnerContainerSize(Size(50, 20));
    EXPECT_EQ(view->getInnerContainerSize().width, 200.0f);
    EXPECT_EQ(view->getInnerContainerSize().height, 300.0f);
    EXPECT_NEAR(contentY(), 0.0f, 0.5f);
}

// Drags through the real touch path on the view's own background: the content follows the finger and stops
// exactly on the edges, sending the scroll-to events in the order steps reach them.
TEST_F(ScrollViewTest, DragFollowsTheFingerAndStopsOnTheEdgesWithoutBounce)
{
    makeView(false);
    down(160, 200);
    move(160, 260);
    move(160, 300);
    up(160, 300);
    EXPECT_NEAR(contentY(), -1100.0f, 0.5f);
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLLING}));

    // Down past the top edge: stops on it.
    events.clear();
    down(160, 300);
    move(160, 150);
    move(160, 100);
    up(160, 100);
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLL_TO_TOP, Event::SCROLLING,
                                          Event::SCROLL_TO_TOP}));

    // Up past the bottom edge.
    view_->jumpToPercentVertical(95.0f);
    events.clear();
    down(160, 100);
    move(160, 380);
    up(160, 380);
    EXPECT_NEAR(contentY(), 0.0f, 0.5f);
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLL_TO_BOTTOM}));
}

// Pulled into the bounce zone and let go, the content springs back in 0.2 s, in a straight line.
TEST_F(ScrollViewTest, BouncesBackAtBothEndsInTheEventOrder)
{
    makeView(true);
    down(160, 300);
    move(160, 240);
    EXPECT_NEAR(contentY(), -1260.0f, 0.5f);
    up(160, 240);
    EXPECT_TRUE(view_->isBouncing());
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLL_TO_TOP}));
    app->stepFrames(6);
    EXPECT_NEAR(contentY(), -1230.0f, 0.5f);
    app->stepFrames(8);
    EXPECT_FALSE(view_->isBouncing());
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLL_TO_TOP, Event::BOUNCE_TOP}));

    // The zone ends a third of the view past the edge.
    events.clear();
    down(160, 380);
    move(160, 180);
    EXPECT_NEAR(view_->getInnerContainer()->getTopBoundary(), 200.0f, 0.5f);
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLL_TO_TOP}));
    up(160, 180);
    app->stepFrames(20);
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);

    // The bottom end.
    view_->jumpToBottom();
    EXPECT_NEAR(contentY(), 0.0f, 0.5f);
    events.clear();
    down(160, 100);
    move(160, 160);
    up(160, 160);
    EXPECT_NEAR(contentY(), 60.0f, 0.5f);
    app->stepFrames(20);
    EXPECT_NEAR(contentY(), 0.0f, 0.5f);
    EXPECT_EQ(events, (std::vector<Event>{Event::SCROLLING, Event::SCROLL_TO_BOTTOM, Event::BOUNCE_BOTTOM}));
}

// A fling of 60 points in 0.05 s would be 1200 points per second: capped at 1000, it coasts 500 points in
// 1 s and then stays; a drag without any frame in between stops dead.
TEST_F(ScrollViewTest, InertiaIsCappedAndStops)
{
    makeView(false);
    down(160, 100);
    move(160, 160);
    up(160, 160);
    EXPECT_FALSE(view_->isAutoScrolling());

    const float start = contentY();
    down(160, 100);
    app->stepFrames(1);
    move(160, 130);
    app->stepFrames(1);
    move(160, 160);
    app->stepFrames(1);
    up(160, 160);
    EXPECT_TRUE(view_->isAutoScrolling());
    EXPECT_NEAR(contentY(), start + 60.0f, 0.5f);
    app->stepFrames(30);
    const float halfway = contentY();
    EXPECT_NEAR(halfway, start + 60.0f + 375.0f, 20.0f); // v t + a t^2 / 2 at t = 0.5
    app->stepFrames(40);
    EXPECT_FALSE(view_->isAutoScrolling());
    const float rest = contentY();
    EXPECT_NEAR(rest, start + 60.0f + 500.0f, 20.0f);
    app->stepFrames(10);
    EXPECT_EQ(contentY(), rest);
}

// A touch on a row is the row's; the view takes it over once it has moved more than 5 points.
TEST_F(ScrollViewTest, TakesOverAChildsTouchAfterFivePoints)
{
    makeView(false, true);
    auto* row = static_cast<Widget*>(view_->getChildByName("row0"));
    // row0 spans y 340..390 on the screen.
    down(160, 360);
    EXPECT_TRUE(row->isHighlighted());
    move(160, 365);
    EXPECT_TRUE(row->isHighlighted());
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);
    move(160, 366);
    EXPECT_FALSE(row->isHighlighted());
    EXPECT_NEAR(contentY(), -1199.0f, 0.5f);
    move(160, 396);
    EXPECT_NEAR(contentY(), -1169.0f, 0.5f);
    up(160, 396);
    EXPECT_FALSE(row->isHighlighted());
}

TEST_F(ScrollViewTest, JumpsAndPercentScrollsLandInsideTheContent)
{
    ScrollView* view = makeView(false);
    view->jumpToBottom();
    EXPECT_NEAR(contentY(), 0.0f, 0.5f);
    view->jumpToTop();
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);
    view->jumpToPercentVertical(50.0f);
    EXPECT_NEAR(contentY(), -600.0f, 0.5f);
    view->jumpToPercentVertical(250.0f); // clamped
    EXPECT_NEAR(contentY(), 0.0f, 0.5f);
    view->jumpToRight(); // a vertical view does not move sideways
    EXPECT_NEAR(view->getInnerContainer()->getPosition().x, 0.0f, 0.5f);

    view->jumpToPercentVertical(50.0f);
    view->scrollToPercentVertical(25.0f, 0.5f, false);
    EXPECT_TRUE(view->isAutoScrolling());
    app->stepFrames(15);
    EXPECT_NEAR(contentY(), -750.0f, 1.0f);
    app->stepFrames(20);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(contentY(), -900.0f, 0.5f);

    // Attenuated: more than half the way at half the time.
    view->scrollToTop(0.5f, true);
    app->stepFrames(15);
    EXPECT_LT(contentY(), -900.0f - 150.0f);
    app->stepFrames(20);
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);

    // A press stops it.
    view->scrollToBottom(1.0f, false);
    app->stepFrames(3);
    down(160, 200);
    up(160, 200);
    const float stopped = contentY();
    app->stepFrames(5);
    EXPECT_EQ(contentY(), stopped);
}

TEST_F(ScrollViewTest, DirectionNoneMovesNothingAndSendsNothing)
{
    ScrollView* view = makeView(true);
    view->setDirection(ScrollView::Direction::NONE);
    down(160, 200);
    move(160, 300);
    up(160, 300);
    view->setInnerContainerSize(Size(200, 1700));
    app->stepFrames(20);
    EXPECT_TRUE(events.empty());
}

// An inner horizontal view inside an outer vertical one: each takes the part of the drag along its axis.
TEST_F(ScrollViewTest, NestedViewsHandTheDragToTheRightOne)
{
    ScrollView* outer = makeView(false);
    outer->removeAllChildren();
    ScrollView* inner = ScrollView::create();
    inner->setDirection(ScrollView::Direction::HORIZONTAL);
    inner->setContentSize(Size(200, 200));
    inner->setInnerContainerSize(Size(1000, 200));
    inner->setPosition(Vec2(0, 1300)); // on the screen: y 190..390
    inner->addChild(panel(Size(1000, 200), Color3B(200, 0, 0)));
    outer->addChild(inner);
    app->stepFrames(1);

    down(160, 300);
    move(100, 300);
    up(100, 300);
    EXPECT_NEAR(inner->getInnerContainer()->getPosition().x, -60.0f, 0.5f);
    EXPECT_NEAR(contentY(), -1200.0f, 0.5f);

    down(160, 300);
    move(160, 360);
    up(160, 360);
    EXPECT_NEAR(inner->getInnerContainer()->getPosition().x, -60.0f, 0.5f);
    EXPECT_NEAR(contentY(), -1140.0f, 0.5f);
}

TEST_F(ScrollViewTest, CloneKeepsSettingsAndChildren)
{
    ScrollView* view = makeView(true);
    view->setLayoutType(Layout::Type::VERTICAL);
    auto* copy = static_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getChildrenCount(), 30u);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(copy->getInnerContainerSize().height, 1500.0f);
}

} // namespace
