/*
 * Drives the focus search of layouts and checks both the widget it answers and the focus it moves.
 * A test builds a small tree, puts the focus on a start widget and calls findNextFocusedWidget()
 * on the layout around it; linear layouts step along their axis, and entering a layout from
 * outside picks a child by distance. The focused widget is shared by the whole process, so the
 * fixture clears it after each test.
 */
#include "engine/widgets/Layout.h"

#include "engine/scene/Node.h"
#include "engine/widgets/LayoutParameter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace
{

using Direction = Widget::FocusDirection;

// Focusable 10 x 10 widgets centred on their positions.
Widget* item(const Vec2& position)
{
    Widget* widget = Widget::create();
    // Without this the widget would take its size from its content, and the 10 x 10 would not
    // hold.
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(10, 10));
    widget->setPosition(position);
    return widget;
}

Layout* layoutOf(Layout::Type type, const Size& size = Size(200, 200))
{
    Layout* layout = Layout::create();
    layout->setLayoutType(type);
    layout->setContentSize(size);
    return layout;
}

// Passes no loser of the focus, just the new holder. Layouts answer differently for a widget that
// is not focused, so tests call this before they search.
void focus(Widget* widget)
{
    widget->dispatchFocusEvent(nullptr, widget);
}

// Keeps a root node alive for the trees and leaves no focus behind for the next test.
class LayoutFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _root = Node::create();
        _root->retain();
    }
    void TearDown() override
    {
        // The focus is taken away before the root is released, while the widget is still alive in
        // its tree; otherwise the shared pointer could outlast it.
        if (Widget* focused = Widget::getCurrentFocusedWidget())
        {
            focused->dispatchFocusEvent(focused, nullptr);
        }
        _root->release();
    }

    Node* _root = nullptr;
};

} // namespace

// DOWN steps to the next child and UP to the previous one. The search itself moves the focus, so
// each call can start from the last answer without another focus() call. At either end the same
// widget is answered and stays focused.
TEST_F(LayoutFocus, VerticalLayoutStepsThroughItsChildrenAndKeepsFocusAtTheEnds)
{
    Layout* column = layoutOf(Layout::Type::VERTICAL);
    _root->addChild(column);
    Widget* first = item(Vec2());
    Widget* second = item(Vec2());
    Widget* third = item(Vec2());
    column->addChild(first);
    column->addChild(second);
    column->addChild(third);
    focus(first);

    EXPECT_EQ(column->findNextFocusedWidget(Direction::DOWN, first), second);
    EXPECT_TRUE(second->isFocused());
    EXPECT_FALSE(first->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), second);

    EXPECT_EQ(column->findNextFocusedWidget(Direction::DOWN, second), third);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::DOWN, third), third);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::UP, third), second);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::UP, second), first);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::UP, first), first);
    EXPECT_TRUE(first->isFocused());
    // Across its axis, with no layout around it, focus stays.
    EXPECT_EQ(column->findNextFocusedWidget(Direction::LEFT, first), first);
}

// A widget with focus switched off and a plain node lie between the two ends, so one step in
// either direction must jump over both.
TEST_F(LayoutFocus, ChildrenWithoutFocusAreSkipped)
{
    Layout* row = layoutOf(Layout::Type::HORIZONTAL);
    _root->addChild(row);
    Widget* a = item(Vec2());
    Widget* off = item(Vec2());
    Node* plain = Node::create();
    Widget* c = item(Vec2());
    off->setFocusEnabled(false);
    row->addChild(a);
    row->addChild(off);
    row->addChild(plain);
    row->addChild(c);
    focus(a);
    EXPECT_EQ(row->findNextFocusedWidget(Direction::RIGHT, a), c);
    EXPECT_EQ(row->findNextFocusedWidget(Direction::LEFT, c), a);
}

// The search needs a focused widget as its start. Null is answered with null, an unfocused widget
// with itself, and an absolute layout, which has no axis to step along, also answers the focused
// widget.
TEST_F(LayoutFocus, WidgetsOutsideAFocusedChainAreAnsweredThemselves)
{
    Layout* column = layoutOf(Layout::Type::VERTICAL);
    Widget* a = item(Vec2());
    column->addChild(a);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::DOWN, nullptr), nullptr);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::DOWN, a), a); // not focused
    Layout* absolute = layoutOf(Layout::Type::ABSOLUTE);
    Widget* b = item(Vec2());
    absolute->addChild(b);
    focus(b);
    EXPECT_EQ(absolute->findNextFocusedWidget(Direction::DOWN, b), b);
}

TEST_F(LayoutFocus, LeavesANestedLayoutIntoItsNextSibling)
{
    Layout* row = layoutOf(Layout::Type::HORIZONTAL, Size(400, 200));
    _root->addChild(row);
    Layout* left = layoutOf(Layout::Type::VERTICAL, Size(100, 200));
    Layout* right = layoutOf(Layout::Type::VERTICAL, Size(100, 200));
    row->addChild(left);
    row->addChild(right);
    // The layouts must be done before the search, because the choice in the neighbouring column
    // goes by distance. All items start at (0, 0) and would otherwise tie inside their column.
    row->doLayout();
    Widget* l1 = item(Vec2());
    Widget* l2 = item(Vec2());
    Widget* r1 = item(Vec2());
    Widget* r2 = item(Vec2());
    left->addChild(l1);
    left->addChild(l2);
    right->addChild(r1);
    right->addChild(r2);
    left->doLayout();
    right->doLayout();

    focus(l2);
    Widget* next = left->findNextFocusedWidget(Direction::RIGHT, l2);
    // The nearest widget of the right column to the lower left one.
    EXPECT_EQ(next, r2);
    EXPECT_TRUE(r2->isFocused());
    EXPECT_FALSE(l2->isFocused());

    // The right column is the last child of every horizontal layout above: focus stays.
    EXPECT_EQ(right->findNextFocusedWidget(Direction::RIGHT, r2), r2);
    EXPECT_TRUE(r2->isFocused());
}

// The first focusable child, at x = 20, decides the rule, and the base's side of it chooses
// between nearest and farthest.
TEST_F(LayoutFocus, EnteringFromBesideTakesTheNearestOrTheFarthestChild)
{
    Layout* target = layoutOf(Layout::Type::ABSOLUTE);
    _root->addChild(target);
    Widget* a = item(Vec2(20, 50));
    Widget* b = item(Vec2(100, 50));
    target->addChild(a);
    target->addChild(b);

    // Coming from the right of the first plain widget: the nearest.
    Widget* fromRight = item(Vec2(50, 50));
    _root->addChild(fromRight);
    focus(fromRight);
    target->setPassFocusToChild(true);
    // From x = 50 the children are 30 and 50 away, so the nearest is a.
    EXPECT_EQ(target->findNextFocusedWidget(Direction::LEFT, fromRight), a);

    // From its left (or level with it): the farthest.
    Widget* fromLeft = item(Vec2(10, 50));
    _root->addChild(fromLeft);
    focus(fromLeft);
    // A search clears the flag, as the last line of the test shows, so it has to be set again
    // before the second one.
    target->setPassFocusToChild(true);
    // From x = 10 the distances are 10 and 90, so the farthest is b.
    EXPECT_EQ(target->findNextFocusedWidget(Direction::LEFT, fromLeft), b);
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(target->isPassFocusToChild());
}

// Answers are indices among all children, so the plain node counts as 0 although it can never be
// chosen.
TEST_F(LayoutFocus, DistancesChooseTheLowerIndexOnTiesAndTruncateNestedOnes)
{
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE);
    _root->addChild(layout);
    Node* plain = Node::create();
    Widget* a = item(Vec2(20, 50));
    Widget* b = item(Vec2(100, 50));
    layout->addChild(plain);
    layout->addChild(a);
    layout->addChild(b);
    Widget* base = item(Vec2(60, 50));
    _root->addChild(base);
    // The base is 40 away from both widgets. A tie keeps the first one found, for the nearest as
    // well as for the farthest.
    EXPECT_EQ(layout->findNearestChildWidgetIndex(Direction::LEFT, base), 1);
    EXPECT_EQ(layout->findFarthestChildWidgetIndex(Direction::LEFT, base), 1);

    // A direct child at 10.5 loses to a nested one at 10.7, counted as 10.
    Layout* other = layoutOf(Layout::Type::ABSOLUTE);
    _root->addChild(other);
    Widget* direct = item(Vec2(10.5f, 0));
    Layout* nested = layoutOf(Layout::Type::ABSOLUTE, Size(0, 0));
    nested->addChild(item(Vec2(0, 10.7f)));
    other->addChild(direct);
    other->addChild(nested);
    Widget* origin = item(Vec2(0, 0));
    _root->addChild(origin);
    // 10 is less than 10.5, so the nested layout at index 1 wins, although its widget is really
    // farther away.
    EXPECT_EQ(other->findNearestChildWidgetIndex(Direction::UP, origin), 1);
    EXPECT_FLOAT_EQ(nested->calculateNearestDistance(origin), 10.0f);

    // No base, or the layout itself: the first focusable child.
    a->setFocusEnabled(false);
    // With a switched off, b at index 2 is the first that can take focus; distance plays no part
    // in either call.
    EXPECT_EQ(layout->findNearestChildWidgetIndex(Direction::LEFT, nullptr), 2);
    EXPECT_EQ(layout->findFarthestChildWidgetIndex(Direction::LEFT, layout), 2);
}

// Even when told to pass the focus on, a layout that finds no taker answers itself and not null.
TEST_F(LayoutFocus, LayoutWithoutFocusableChildrenAnswersItself)
{
    Layout* empty = layoutOf(Layout::Type::VERTICAL);
    _root->addChild(empty);
    Widget* off = item(Vec2());
    off->setFocusEnabled(false);
    empty->addChild(off);
    empty->setPassFocusToChild(true);
    EXPECT_EQ(empty->findNextFocusedWidget(Direction::DOWN, nullptr), empty);
}

// These trees have nowhere for the focus to go. What matters first is that the calls end.
TEST_F(LayoutFocus, DeadEndsEndTheSearch)
{
    // A focusable layout whose only descendants cannot take focus: the question would go up and down
    // between the two layouts for ever.
    Layout* outer = layoutOf(Layout::Type::VERTICAL);
    Layout* middle = layoutOf(Layout::Type::VERTICAL);
    Layout* inner = layoutOf(Layout::Type::VERTICAL);
    _root->addChild(outer);
    outer->addChild(middle);
    middle->addChild(inner);
    Widget* off = item(Vec2());
    off->setFocusEnabled(false);
    inner->addChild(off);
    outer->setPassFocusToChild(true);
    outer->findNextFocusedWidget(Direction::DOWN, outer); // returns at all

    // Stepping from a child that lost its focus wraps onto itself without end unless stopped.
    Layout* column = layoutOf(Layout::Type::VERTICAL);
    _root->addChild(column);
    Widget* only = item(Vec2());
    column->addChild(only);
    column->addChild(Node::create());
    focus(only);
    // The widget still holds the focus but can no longer be chosen as a target, so a step finds no
    // candidate in either direction and must fall back to its start.
    only->setFocusEnabled(false);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::DOWN, only), only);
    EXPECT_EQ(column->findNextFocusedWidget(Direction::UP, only), only);
}

// Both axes are measured in one vertical layout: along its axis sizes are summed, across it the
// sum is divided by the number of widgets, 22 / 2 = 11.
TEST_F(LayoutFocus, AccumulatedSizeSharesTheAxisOfALinearLayout)
{
    Layout* column = layoutOf(Layout::Type::VERTICAL);
    Widget* a = item(Vec2());
    Widget* b = item(Vec2());
    column->addChild(a);
    column->addChild(b);
    // The cast relies on the vertical layout having given its child a linear parameter when it was
    // added; the test sets none itself.
    auto* parameter = static_cast<LinearLayoutParameter*>(a->getLayoutParameter());
    parameter->setMargin(Margin(2, 4, 2, 4));
    // Heights add up (10 + 4 + 10); widths: one child's share of (10 + 2 + 10).
    EXPECT_EQ(column->getLayoutAccumulatedSize(), Size(11, 24));

    Layout* none = layoutOf(Layout::Type::HORIZONTAL);
    none->addChild(Node::create());
    // A plain node has no size to add, and with no widgets there is nothing to share out, so both
    // axes are 0.
    EXPECT_EQ(none->getLayoutAccumulatedSize(), Size(0, 0));
}
