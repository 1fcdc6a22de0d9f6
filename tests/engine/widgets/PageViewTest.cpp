/*
 * Checks how a page view lays out its pages, turns them by drag, tap or call, takes touches over
 * from children, and copes with removed pages. The fixture keeps the view, its pages and a count
 * of turn events, and the tests send touches, step frames and read page positions. Turning is
 * animated, so the current index and the event count are read after enough frames have passed.
 */
#include "engine/widgets/PageView.h"

#include "tests/engine/widgets/UiScrollTestSupport.h"

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace
{

// A page view as wide as the window (320), 300 high at y 90, with three pages.
class PageViewTest : public uiscrolltest::UiScrollTest
{
protected:
    PageView* makeView()
    {
        PageView* view = PageView::create();
        view->setContentSize(Size(320, 300));
        view->setPosition(Vec2(0, 90));
        for (int i = 0; i < 3; ++i)
        {
            // Pages start at 10 x 10 so that a test can see the view resize them to its own size.
            // The fixture holds plain pointers, so the view's ownership keeps the pages alive.
            Layout* page = panel(Size(10, 10), Color3B(static_cast<GLubyte>(80 * i), 0, 200));
            pages.push_back(page);
            view->addPage(page);
        }
        view->addEventListener(
            [this](Ref* sender, int event)
            {
                EXPECT_EQ(sender, view_);
                EXPECT_EQ(event, 0);
                ++turnings;
            });
        // This has to be set before the view is shown, because the listener compares the sender
        // with it and a turn event may come from then on.
        view_ = view;
        show(view);
        return view;
    }

    // The pages themselves move when the view scrolls: page 0 reads -320 once page 1 is in place.
    float pageX(int index) const { return pages[static_cast<size_t>(index)]->getPosition().x; }

    void drag(float fromX, float toX)
    {
        down(fromX, 200);
        move(toX, 200);
        up(toX, 200);
    }

    PageView* view_ = nullptr;
    std::vector<Layout*> pages;
    int turnings = 0;
};

TEST_F(PageViewTest, PagesLieSideBySideAtTheViewsSize)
{
    PageView* view = makeView();
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_NEAR(pageX(0), 0.0f, 0.5f);
    EXPECT_NEAR(pageX(1), 320.0f, 0.5f);
    EXPECT_NEAR(pageX(2), 640.0f, 0.5f);
    EXPECT_EQ(pages[1]->getContentSize().width, 320.0f);
    EXPECT_EQ(pages[1]->getContentSize().height, 300.0f);

    // The same page twice, or none, changes nothing.
    view->addPage(pages[0]);
    view->addPage(nullptr);
    EXPECT_EQ(view->getPages().size(), 3);
    EXPECT_EQ(view->getDescription(), "PageView");
}

TEST_F(PageViewTest, ADragPastHalfAPageTurnsItInTwoTenthsOfASecond)
{
    PageView* view = makeView();
    // A turn needs more than half of the 320-point width, 160 points. This drag falls short and
    // the next one passes it.
    drag(200, 50); // 150 points: back to page 0
    EXPECT_NEAR(pageX(0), -150.0f, 0.5f);
    // The turn takes 12 frames, so 14 leave a little room.
    app->stepFrames(14);
    EXPECT_NEAR(pageX(0), 0.0f, 0.01f);
    EXPECT_EQ(view->getCurPageIndex(), 0);
    // Sliding back to the same page counts as a turn event as well.
    EXPECT_EQ(turnings, 1);

    turnings = 0;
    drag(200, 30); // 170 points: page 1
    EXPECT_TRUE(view->isAutoScrolling());
    const float released = pageX(0);
    app->stepFrames(6); // a constant speed: half the way in half the time
    // Page 0 is let go at -170 and has 150 points to go, so halfway it stands at -170 - 75 = -245.
    EXPECT_NEAR(pageX(0), released + (-320.0f - released) / 2.0f, 1.0f);
    EXPECT_EQ(turnings, 0);
    app->stepFrames(8);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(pageX(0), -320.0f, 0.01f);
    EXPECT_NEAR(pageX(1), 0.0f, 0.01f);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_EQ(turnings, 1);
    // Further frames must not report the finished turn again.
    app->stepFrames(5);
    EXPECT_EQ(turnings, 1);
}

TEST_F(PageViewTest, DragsStopAtTheFirstAndLastPages)
{
    PageView* view = makeView();
    down(100, 200);
    move(250, 200);
    // Page 0 is already at the left end, so a drag to the right moves nothing, even while the
    // finger is down.
    EXPECT_NEAR(pageX(0), 0.0f, 0.5f);
    up(250, 200);
    app->stepFrames(2);

    view->scrollToPage(2);
    app->stepFrames(20);
    EXPECT_NEAR(pageX(2), 0.0f, 0.5f);
    down(250, 200);
    move(50, 200);
    EXPECT_NEAR(pageX(2), 0.0f, 0.5f);
    up(50, 200);
    app->stepFrames(20);
    EXPECT_EQ(view->getCurPageIndex(), 2);
}

TEST_F(PageViewTest, ATapTurnsToTheSamePageOnTheNextFrame)
{
    makeView();
    down(160, 200);
    up(160, 200);
    // The release sends no event itself; it starts a turn of no distance, which ends on the next
    // frame.
    EXPECT_EQ(turnings, 0);
    app->stepFrames(1);
    EXPECT_EQ(turnings, 1);
}

// A button in a page keeps its touch until the finger has gone more than 5 points sideways.
TEST_F(PageViewTest, TakesOverAChildsTouchOnlyForHorizontalMovement)
{
    makeView();
    Layout* button = panel(Size(100, 100), Color3B(255, 255, 255));
    button->setTouchEnabled(true);
    button->setPosition(Vec2(100, 100)); // on the screen: 100..200 x 190..290
    pages[0]->addChild(button);
    app->stepFrames(1);

    down(150, 240);
    EXPECT_TRUE(button->isHighlighted());
    // 40 points straight up do not count towards the takeover, since the pages turn sideways.
    move(150, 280);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_NEAR(pageX(0), 0.0f, 0.5f);
    // Exactly 5 points is still within the limit; the sixth point below ends the button's
    // highlight.
    move(145, 280);
    EXPECT_TRUE(button->isHighlighted());
    move(144, 280);
    EXPECT_FALSE(button->isHighlighted());
    // The page moves by the last step, 144 - 145 = -1, and not by the 6 points gone since the
    // touch began.
    EXPECT_NEAR(pageX(0), -1.0f, 0.5f);
    up(144, 280);
}

TEST_F(PageViewTest, RemovingPagesKeepsTheViewSound)
{
    PageView* view = makeView();
    view->scrollToPage(2);
    app->stepFrames(20);
    // The current page is the one removed, so the view has to fall back to the new last page.
    view->removePageAtIndex(2);
    app->stepFrames(1);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_NEAR(pageX(1), 0.0f, 0.5f);
    view->removeAllPages();
    // Dragging a view without pages must neither crash nor move the index away from 0.
    drag(200, 40);
    app->stepFrames(5);
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_TRUE(view->getPages().empty());
}

TEST_F(PageViewTest, CloneCopiesThePages)
{
    PageView* view = makeView();
    auto* copy = static_cast<PageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPages().size(), 3);
    // Three children for three pages: cloning must not add the pages once as children and again as
    // pages.
    EXPECT_EQ(copy->getChildrenCount(), 3u);
}

} // namespace
