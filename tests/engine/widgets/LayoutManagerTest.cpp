/*
 * Runs the linear and relative layout managers on a fake container and compares the resulting
 * child positions with worked-out numbers. A test gives widgets a layout parameter, adds them to
 * the container's node and calls doLayout() once; the manager reads the size and the child list
 * through LayoutProtocol and writes positions. Widgets are anchored at their centre unless a test
 * changes it, so expected values include half the widget's size. Margins are given as left, top,
 * right, bottom.
 */
#include "engine/widgets/LayoutManager.h"

#include "engine/scene/Node.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/LayoutProtocol.h"
#include "engine/widgets/Widget.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using namespace engine::ui;

namespace
{

// A container reduced to what a manager sees of it.
class FakeContainer : public LayoutProtocol
{
public:
    explicit FakeContainer(const Size& size) : _size(size)
    {
        // The container owns its node through this retain, which the destructor's release
        // balances; the children live as long as the node.
        _node = Node::create();
        _node->retain();
    }
    ~FakeContainer() override { _node->release(); }

    // Tests create the manager they want and call it directly, so the container offers none and
    // its own doLayout() does nothing.
    LayoutManager* createLayoutManager() override { return nullptr; }
    Size getLayoutContentSize() const override { return _size; }
    // This is the node's own child list, so the order of addChild() is the order in which a
    // manager meets the children.
    const std::vector<Node*>& getLayoutElements() override { return _node->getChildren(); }
    void doLayout() override {}

    Node* node() { return _node; }

private:
    Node* _node;
    Size _size;
};

Widget* sizedWidget(float w, float h)
{
    Widget* widget = Widget::create();
    // Lets the given size stand instead of one taken from the content, which would be wrong for
    // these empty widgets.
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(w, h));
    return widget;
}

LinearLayoutParameter* linear(LinearLayoutParameter::LinearGravity gravity, const Margin& margin = Margin())
{
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

// The first string is the name siblings can refer to, the second the name of the sibling this
// widget is placed against. Both may stay empty for alignments to the container.
RelativeLayoutParameter* relative(RelativeLayoutParameter::RelativeAlign align, const std::string& name = "",
                                  const std::string& relativeTo = "", const Margin& margin = Margin())
{
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(relativeTo);
    parameter->setMargin(margin);
    return parameter;
}

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

} // namespace

// The first widget sits at the top left, at (25, 100 - 10). The second starts where the first
// ends, at x = 50, so its centre is at 75 plus its left margin, and gravity sets its height alone.
TEST(LinearHorizontalLayoutManager, PlacesSideBySideByGravity)
{
    struct Case
    {
        Gravity secondGravity;
        Margin secondMargin;
        Vec2 second;
    };
    // At the bottom the centre would be at 10, and the top margin of 5 lowers it to 5. With TOP
    // the left margin of 3 gives 50 + 3 + 25 = 78.
    const Case cases[] = {
        {Gravity::NONE, Margin(), Vec2(75, 90)},
        // The top margin is subtracted even against the bottom edge.
        {Gravity::BOTTOM, Margin(0, 5, 0, 0), Vec2(75, 5)},
        {Gravity::CENTER_VERTICAL, Margin(), Vec2(75, 50)},
        {Gravity::TOP, Margin(3, 0, 0, 0), Vec2(78, 90)},
    };
    for (const Case& c : cases)
    {
        FakeContainer container(Size(300, 100));
        Widget* a = sizedWidget(50, 20);
        Widget* b = sizedWidget(50, 20);
        a->setLayoutParameter(linear(Gravity::NONE));
        b->setLayoutParameter(linear(c.secondGravity, c.secondMargin));
        container.node()->addChild(a);
        container.node()->addChild(b);

        LinearHorizontalLayoutManager::create()->doLayout(&container);
        EXPECT_EQ(a->getPosition(), Vec2(25, 90));
        EXPECT_EQ(b->getPosition(), c.second) << "gravity " << static_cast<int>(c.secondGravity);
    }
}

// The next child starts at 50 + 10, which puts its centre at 85. The three children between them
// have no linear parameter and must neither move nor take up room; counting even one of them would
// shift b.
TEST(LinearHorizontalLayoutManager, RightMarginPushesTheNextChildAndOthersAreSkipped)
{
    FakeContainer container(Size(300, 100));
    Widget* a = sizedWidget(50, 20);
    Widget* noParameter = sizedWidget(10, 10);
    Widget* relativeOne = sizedWidget(10, 10);
    Node* plain = Node::create();
    Widget* b = sizedWidget(50, 20);
    a->setLayoutParameter(linear(Gravity::NONE, Margin(0, 0, 10, 0)));
    relativeOne->setLayoutParameter(relative(Align::PARENT_CENTER));
    b->setLayoutParameter(linear(Gravity::NONE));
    // Odd negative positions, different for each child, make any write by the manager show.
    noParameter->setPosition(Vec2(-7, -7));
    relativeOne->setPosition(Vec2(-8, -8));
    plain->setPosition(Vec2(-9, -9));
    for (Node* child : {static_cast<Node*>(a), static_cast<Node*>(noParameter),
                        static_cast<Node*>(relativeOne), plain, static_cast<Node*>(b)})
    {
        container.node()->addChild(child);
    }

    LinearHorizontalLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(a->getPosition(), Vec2(25, 90));
    EXPECT_EQ(b->getPosition(), Vec2(85, 90));
    EXPECT_EQ(noParameter->getPosition(), Vec2(-7, -7));
    EXPECT_EQ(relativeOne->getPosition(), Vec2(-8, -8));
    EXPECT_EQ(plain->getPosition(), Vec2(-9, -9));
}

// The first child's bottom margin of 10 adds to its height of 20, so the second has its top at 270
// and its centre at 260, whatever its gravity.
TEST(LinearVerticalLayoutManager, StacksFromTheTopByGravity)
{
    struct Case
    {
        Gravity gravity;
        Margin margin;
        float x;
    };
    // The plain centres are 25 at the left, 50 in the middle and 100 - 25 = 75 at the right. A
    // left margin of 2 moves even the right-aligned child further right, to 77.
    const Case cases[] = {
        {Gravity::NONE, Margin(), 25},
        {Gravity::LEFT, Margin(4, 0, 0, 0), 29},
        // Only the left margin counts across, also against the right edge.
        {Gravity::RIGHT, Margin(0, 0, 5, 0), 75},
        {Gravity::RIGHT, Margin(2, 0, 5, 0), 77},
        {Gravity::CENTER_HORIZONTAL, Margin(), 50},
    };
    for (const Case& c : cases)
    {
        FakeContainer container(Size(100, 300));
        Widget* a = sizedWidget(50, 20);
        Widget* b = sizedWidget(50, 20);
        a->setLayoutParameter(linear(Gravity::NONE, Margin(0, 0, 0, 10)));
        b->setLayoutParameter(linear(c.gravity, c.margin));
        container.node()->addChild(a);
        container.node()->addChild(b);

        LinearVerticalLayoutManager::create()->doLayout(&container);
        EXPECT_EQ(a->getPosition(), Vec2(25, 290));
        EXPECT_EQ(b->getPosition(), Vec2(c.x, 260)) << "gravity " << static_cast<int>(c.gravity);
    }
}

// The top margin of 7 puts the first centre at 300 - 7 - 10 = 283 and its lower edge at 273. The
// second is 40 high and anchored at its lower-left corner, so its position is 273 - 40 = 233 and x
// = 0, with no half sizes added.
TEST(LinearVerticalLayoutManager, TopMarginMovesTheChildAndEverythingBelow)
{
    FakeContainer container(Size(100, 300));
    Widget* a = sizedWidget(50, 20);
    Widget* b = sizedWidget(40, 40);
    a->setLayoutParameter(linear(Gravity::NONE, Margin(0, 7, 0, 0)));
    b->setAnchorPoint(Vec2(0, 0));
    b->setLayoutParameter(linear(Gravity::NONE));
    container.node()->addChild(a);
    container.node()->addChild(b);

    LinearVerticalLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(a->getPosition(), Vec2(25, 283));
    EXPECT_EQ(b->getPosition(), Vec2(0, 233));
}

TEST(RelativeLayoutManager, PlacesAgainstTheContainerEdges)
{
    // Child 40 x 20, anchor (0.5, 0.5), margins l 1, t 2, r 3, b 4; container 200 x 100.
    struct Case
    {
        Align align;
        Vec2 expected;
    };
    // Left is 1 + 20 = 21, right 200 - 3 - 20 = 177, top 100 - 2 - 10 = 88 and bottom 4 + 10 = 14.
    // A centred axis ignores its margins. The cast value in the last row expects (0, 0), so the
    // child is moved from its start even then.
    const Case cases[] = {
        {Align::NONE, Vec2(21, 88)},
        {Align::PARENT_TOP_LEFT, Vec2(21, 88)},
        {Align::PARENT_TOP_CENTER, Vec2(100, 88)},
        {Align::PARENT_TOP_RIGHT, Vec2(177, 88)},
        {Align::PARENT_LEFT_CENTER, Vec2(21, 50)},
        {Align::PARENT_CENTER, Vec2(100, 50)},
        {Align::PARENT_RIGHT_CENTER, Vec2(177, 50)},
        {Align::PARENT_BOTTOM_LEFT, Vec2(21, 14)},
        {Align::PARENT_BOTTOM_CENTER, Vec2(100, 14)},
        {Align::PARENT_BOTTOM_RIGHT, Vec2(177, 14)},
        {static_cast<Align>(22), Vec2(0, 0)},
    };
    for (const Case& c : cases)
    {
        FakeContainer container(Size(200, 100));
        Widget* child = sizedWidget(40, 20);
        child->setLayoutParameter(relative(c.align, "", "", Margin(1, 2, 3, 4)));
        // A start position that no row expects, so a child left untouched fails the test.
        child->setPosition(Vec2(-50, -50));
        container.node()->addChild(child);
        RelativeLayoutManager::create()->doLayout(&container);
        EXPECT_EQ(child->getPosition(), c.expected) << "align " << static_cast<int>(c.align);
    }
}

// The child's own margins keep it off the sibling, on the side that faces it as well as on the
// edge it is aligned with.
TEST(RelativeLayoutManager, PlacesBesideANamedSibling)
{
    // Sibling 40 x 20 at its lower-left corner (100, 100); child 10 x 6, anchor (0.5, 0.5), margins 1 2 3 4.
    struct Case
    {
        Align align;
        Vec2 expected;
    };
    // The sibling covers 100..140 by 100..120 and the child's half size is 5 x 3. Above gives y =
    // 120 + 4 + 3 = 127, below 100 - 2 - 3 = 95, left of x = 100 - 3 - 5 = 92 and right of 140 + 1
    // + 5 = 146. Aligned edges work alike: right-aligned is 140 - 3 - 5 = 132.
    const Case cases[] = {
        {Align::ABOVE_LEFT_ALIGNED, Vec2(106, 127)},      {Align::ABOVE_CENTERED, Vec2(120, 127)},
        {Align::ABOVE_RIGHT_ALIGNED, Vec2(132, 127)},     {Align::LEFT_OF_TOP_ALIGNED, Vec2(92, 115)},
        {Align::LEFT_OF_CENTERED, Vec2(92, 110)},         {Align::LEFT_OF_BOTTOM_ALIGNED, Vec2(92, 107)},
        {Align::RIGHT_OF_TOP_ALIGNED, Vec2(146, 115)},    {Align::RIGHT_OF_CENTERED, Vec2(146, 110)},
        {Align::RIGHT_OF_BOTTOM_ALIGNED, Vec2(146, 107)}, {Align::BELOW_LEFT_ALIGNED, Vec2(106, 95)},
        {Align::BELOW_CENTERED, Vec2(120, 95)},           {Align::BELOW_RIGHT_ALIGNED, Vec2(132, 95)},
    };
    for (const Case& c : cases)
    {
        FakeContainer container(Size(300, 300));
        Widget* sibling = sizedWidget(40, 20);
        sibling->setAnchorPoint(Vec2(0, 0));
        // With a zero anchor the left and bottom margins become the position itself.
        sibling->setLayoutParameter(relative(Align::PARENT_BOTTOM_LEFT, "base", "", Margin(100, 0, 0, 100)));
        Widget* child = sizedWidget(10, 6);
        child->setLayoutParameter(relative(c.align, "", "base", Margin(1, 2, 3, 4)));
        container.node()->addChild(child); // before the sibling: waits one pass for it
        container.node()->addChild(sibling);
        RelativeLayoutManager::create()->doLayout(&container);
        // The expected values all start from this corner, so the test stops if the sibling is
        // elsewhere.
        ASSERT_EQ(sibling->getPosition(), Vec2(100, 100));
        EXPECT_EQ(child->getPosition(), c.expected) << "align " << static_cast<int>(c.align);
    }
}

// The widgets are added in the reverse of the order they depend on. The first pass can place just
// a, the second b and the third c, so one walk through the list is not enough.
TEST(RelativeLayoutManager, ChainListedBackwardsIsPlacedOverSeveralPasses)
{
    FakeContainer container(Size(200, 300));
    Widget* a = sizedWidget(50, 20);
    Widget* b = sizedWidget(30, 10);
    Widget* c = sizedWidget(30, 10);
    a->setLayoutParameter(relative(Align::PARENT_TOP_LEFT, "A"));
    b->setLayoutParameter(relative(Align::BELOW_LEFT_ALIGNED, "B", "A"));
    c->setLayoutParameter(relative(Align::BELOW_LEFT_ALIGNED, "C", "B"));
    container.node()->addChild(c);
    container.node()->addChild(b);
    container.node()->addChild(a);
    RelativeLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(a->getPosition(), Vec2(25, 290));
    // Edges are compared and not positions, since the widgets differ in size: a ends at 280, b
    // fills 280..270 and c follows below it.
    EXPECT_FLOAT_EQ(b->getLeftBoundary(), a->getLeftBoundary());
    EXPECT_FLOAT_EQ(b->getTopBoundary(), a->getBottomBoundary());
    EXPECT_FLOAT_EQ(c->getLeftBoundary(), a->getLeftBoundary());
    EXPECT_FLOAT_EQ(c->getTopBoundary(), b->getBottomBoundary());
}

// References that cannot be satisfied must not keep the passes running for ever, so the call has
// to return with two widgets waiting for each other and one waiting for itself.
TEST(RelativeLayoutManager, UnresolvedReferences)
{
    FakeContainer container(Size(200, 300));
    Widget* a = sizedWidget(10, 10);
    Widget* b = sizedWidget(10, 10);
    Widget* self = sizedWidget(10, 10);
    Widget* lost = sizedWidget(10, 10);
    a->setLayoutParameter(relative(Align::BELOW_LEFT_ALIGNED, "A", "B"));
    b->setLayoutParameter(relative(Align::ABOVE_LEFT_ALIGNED, "B", "A"));
    self->setLayoutParameter(relative(Align::RIGHT_OF_CENTERED, "S", "S"));
    lost->setLayoutParameter(relative(Align::BELOW_LEFT_ALIGNED, "L", "nobody", Margin(3, 4, 0, 0)));
    a->setPosition(Vec2(1, 1));
    b->setPosition(Vec2(2, 2));
    self->setPosition(Vec2(3, 3));
    for (Widget* w : {a, b, self, lost})
    {
        container.node()->addChild(w);
    }
    RelativeLayoutManager::create()->doLayout(&container);
    // Children naming each other, or themselves, stay put.
    EXPECT_EQ(a->getPosition(), Vec2(1, 1));
    EXPECT_EQ(b->getPosition(), Vec2(2, 2));
    EXPECT_EQ(self->getPosition(), Vec2(3, 3));
    // A name matching no sibling: placed from (0, 0) with its margins.
    EXPECT_EQ(lost->getPosition(), Vec2(3, -4));
}

// A parameter of the wrong kind makes the manager pass the child over, as the linear manager does
// with a relative one.
TEST(RelativeLayoutManager, ChildWithALinearParameterStaysWhereItIs)
{
    FakeContainer container(Size(200, 300));
    Widget* a = sizedWidget(10, 10);
    a->setLayoutParameter(linear(Gravity::NONE));
    a->setPosition(Vec2(7, 8));
    container.node()->addChild(a);
    RelativeLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(a->getPosition(), Vec2(7, 8));
}
