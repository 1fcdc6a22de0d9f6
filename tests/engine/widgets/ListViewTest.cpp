/*
 * Checks how a list view places, inserts, removes, aligns, scrolls, selects and clones its items.
 * The tests build a list with makeList, fill it with plain panels from item, show it, and then
 * read positions inside the inner container, which count up from its bottom edge. Changes made
 * after the list is shown need a stepped frame before the new layout is read. The last test drives
 * scrolling, updating and visiting by hand to count allocations.
 */
#include "engine/widgets/ListView.h"

#include "engine/math/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "support/AllocationCounter.h"
#include "tests/engine/widgets/UiScrollTestSupport.h"

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace
{

class ListViewTest : public uiscrolltest::UiScrollTest
{
protected:
    // A vertical list at (60, 90), 200 wide.
    ListView* makeList(float height, float margin)
    {
        ListView* list = ListView::create();
        list->setContentSize(Size(200, height));
        list->setPosition(Vec2(60, 90));
        list->setItemsMargin(margin);
        return list;
    }

    static Layout* item(float width, float height) { return panel(Size(width, height), Color3B(0, 0, 200)); }

    static float bottomOf(Widget* widget) { return widget->getBottomBoundary(); }

    // The cast is unchecked, so this works just for widgets whose layout parameter is a linear
    // one, as it is for items the list has taken in.
    static Margin marginOf(Widget* widget)
    {
        return static_cast<LinearLayoutParameter*>(widget->getLayoutParameter())->getMargin();
    }
};

TEST_F(ListViewTest, ItemsStackFromTheTopWithTheirMargins)
{
    ListView* list = makeList(300, 10);
    Layout* a = item(200, 100);
    Layout* b = item(200, 50);
    Layout* c = item(200, 100);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(b);
    list->pushBackCustomItem(c);
    show(list);
    // 270 points of items, raised to the view's 300.
    EXPECT_EQ(list->getInnerContainerSize().height, 300.0f);
    // Counting down from the container's top at 300: a ends at 300 - 100 = 200, b at 200 - 10 - 50
    // = 140 and c at 140 - 10 - 100 = 30.
    EXPECT_NEAR(bottomOf(a), 200.0f, 0.5f);
    EXPECT_NEAR(bottomOf(b), 140.0f, 0.5f);
    EXPECT_NEAR(bottomOf(c), 30.0f, 0.5f);
    // The gap belongs to the later of two neighbours, as its top margin, so the first item has
    // none.
    EXPECT_EQ(marginOf(a).top, 0.0f);
    EXPECT_EQ(marginOf(b).top, 10.0f);
    EXPECT_EQ(marginOf(c).top, 10.0f);
    EXPECT_EQ(list->getItems().size(), 3);
    EXPECT_EQ(list->getIndex(b), 1);
}

TEST_F(ListViewTest, AShortListIsTopAlignedAndScrollsByTheRest)
{
    ListView* list = makeList(200, 10);
    for (float height : {100.0f, 50.0f, 100.0f})
    {
        list->pushBackCustomItem(item(200, height));
    }
    show(list);
    EXPECT_EQ(list->getInnerContainerSize().height, 270.0f);
    // With 270 points of content in a 200-point view, top alignment puts the container's bottom at
    // 200 - 270 = -70. Scrolling to the bottom raises it by those 70 points to 0.
    EXPECT_NEAR(list->getInnerContainer()->getPosition().y, -70.0f, 0.5f);
    list->jumpToBottom();
    EXPECT_NEAR(list->getInnerContainer()->getPosition().y, 0.0f, 0.5f);
}

TEST_F(ListViewTest, InsertRemoveAndRefreshKeepTheMarginsAndOrder)
{
    ListView* list = makeList(300, 10);
    Layout* a = item(200, 100);
    Layout* b = item(200, 50);
    Layout* c = item(200, 100);
    for (Layout* each : {a, b, c})
    {
        list->pushBackCustomItem(each);
    }
    show(list);

    Layout* inserted = item(200, 40);
    list->insertCustomItem(inserted, 1);
    app->stepFrames(1);
    EXPECT_EQ(list->getIndex(inserted), 1);
    // Four items and three gaps: 100 + 40 + 50 + 100 + 3 * 10 = 320.
    EXPECT_EQ(list->getInnerContainerSize().height, 320.0f);
    // The local z-order follows the index, so b moves from 1 to 2 when an item goes in before it.
    EXPECT_EQ(inserted->getLocalZOrder(), 1);
    EXPECT_EQ(b->getLocalZOrder(), 2);
    // The container is now 20 points taller than the view, yet its top edge stays at the view's
    // top.
    EXPECT_NEAR(list->getInnerContainer()->getTopBoundary(), 300.0f, 0.5f);

    // Without this extra reference the removal could destroy a before its parent and count are
    // checked. After the matching release a must not be used again.
    a->retain();
    list->removeItem(0);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u); // only ours: the list let it go
    a->release();
    app->stepFrames(1);
    EXPECT_EQ(list->getItem(0), inserted);
    // The inserted item had a margin of 10 as second item and must lose it on becoming the first.
    EXPECT_EQ(marginOf(inserted).top, 0.0f);
    EXPECT_EQ(list->getInnerContainerSize().height, 300.0f); // 220 raised
    // Down from 300 again: 300 - 40 = 260, 260 - 10 - 50 = 200, 200 - 10 - 100 = 90.
    EXPECT_NEAR(bottomOf(inserted), 260.0f, 0.5f);
    EXPECT_NEAR(bottomOf(b), 200.0f, 0.5f);
    EXPECT_NEAR(bottomOf(c), 90.0f, 0.5f);

    list->removeLastItem();
    EXPECT_EQ(list->getItems().size(), 2);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getChildrenCount(), 0u);
    list->removeItem(5); // nothing there
}

// An 80-point item in a 200-point list leaves 120 points over: all on the left for RIGHT, half of
// it, 60, for CENTER_HORIZONTAL, none for LEFT.
TEST_F(ListViewTest, GravityAlignsItemsAcrossTheList)
{
    struct Case
    {
        ListView::Gravity gravity;
        float left;
    };
    for (const Case& each : {Case{ListView::Gravity::LEFT, 0.0f}, Case{ListView::Gravity::RIGHT, 120.0f},
                             Case{ListView::Gravity::CENTER_HORIZONTAL, 60.0f}})
    {
        SCOPED_TRACE(static_cast<int>(each.gravity));
        ListView* list = makeList(300, 0);
        Layout* narrow = item(80, 50);
        list->setGravity(each.gravity);
        list->pushBackCustomItem(narrow);
        show(list);
        EXPECT_NEAR(narrow->getLeftBoundary(), each.left, 0.5f);
        // The next case builds its own list at the same place, so this one has to leave the scene
        // first.
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, DirectionTakesOnlyOneAxis)
{
    ListView* list = makeList(300, 0);
    // BOTH is refused and the list stays vertical. The layout type has to change along with the
    // direction, since it decides the axis on which items are stacked.
    list->setDirection(ScrollView::Direction::BOTH);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::VERTICAL);
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::HORIZONTAL);

    // Horizontal: items go left to right with the margin on their left.
    list->setItemsMargin(5);
    Layout* a = item(100, 50);
    Layout* b = item(150, 50);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(b);
    show(list);
    // 100 + 5 + 150 = 255, wider than the 200-point view, so the container keeps the content's
    // width. Item b starts at 100 + 5 = 105.
    EXPECT_EQ(list->getInnerContainerSize().width, 255.0f);
    EXPECT_NEAR(a->getLeftBoundary(), 0.0f, 0.5f);
    EXPECT_NEAR(b->getLeftBoundary(), 105.0f, 0.5f);
}

TEST_F(ListViewTest, ATapOnAnItemSendsSelectionStartAndEnd)
{
    ListView* list = makeList(300, 0);
    Layout* a = item(200, 100);
    a->setTouchEnabled(true);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(item(200, 100));
    std::vector<int> events;
    list->addEventListener(
        [&events, list](Ref* sender, int event)
        {
            EXPECT_EQ(sender, list);
            events.push_back(event);
        });
    show(list);
    // The first layout pass scrolled the content into place; those scroll events are not the point here.
    events.clear();
    // Item a spans y 290..390 on the screen.
    down(160, 340);
    // Event 0 comes on touch down and 1 on release. The 3-point move between them does not cancel
    // the selection.
    EXPECT_EQ(events, (std::vector<int>{0}));
    move(160, 343);
    up(160, 343);
    EXPECT_EQ(events, (std::vector<int>{0, 1}));

    // The second item takes no touches, nor does the background: no selection.
    events.clear();
    // The second item spans y 190..290, so this tap lands in its middle.
    down(160, 240);
    up(160, 240);
    EXPECT_TRUE(events.empty());
    // The listener holds a reference to the local vector, so it is dropped before that vector goes
    // out of scope.
    list->addEventListener(Widget::ccWidgetEventCallback());
}

TEST_F(ListViewTest, CloneCopiesTheItemsAndSettings)
{
    ListView* list = makeList(300, 7);
    list->setGravity(ListView::Gravity::RIGHT);
    list->pushBackCustomItem(item(100, 50));
    list->pushBackCustomItem(item(100, 60));
    auto* copy = static_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 2);
    EXPECT_EQ(copy->getItemsMargin(), 7.0f);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::RIGHT);
    // The second item's height shows that the order is copied as well as the number of items.
    EXPECT_EQ(copy->getItem(1)->getContentSize().height, 60.0f);
    EXPECT_EQ(copy->getDescription(), "ListView");
}

} // namespace

namespace
{

// The same frame as the list-view benchmark, counted: nothing is allocated once the list is laid out.
TEST_F(ListViewTest, AFrameOfTwoHundredItemsAllocatesNothingOnceSteady)
{
    // The content is 200 * 30 + 199 * 4 = 6796 points high, which leaves 6496 to scroll. At 40
    // points a frame that takes about 163 frames, so 200 counted frames are enough to reach the
    // end and turn back.
    ListView* list = makeList(300, 4);
    for (int i = 0; i < 200; ++i)
    {
        list->pushBackCustomItem(item(180, 30));
    }
    show(list);
    app->stepFrames(2);
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    float step = 40.0f;
    auto frame = [&]
    {
        // A false result means the list could not scroll further that way, so the next frame goes
        // the other way.
        if (!list->scrollChildren(0.0f, step))
        {
            step = -step;
        }
        list->update(1.0f / 60.0f);
        list->visit(renderer, Mat4::IDENTITY, 0);
        renderer->clean();
    };
    // One uncounted frame lets buffers grow to the size that scrolling needs.
    frame();
    qxtest::AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
    {
        frame();
    }
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
