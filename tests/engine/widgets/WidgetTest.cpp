/*
 * Drives widgets directly, without sending touches, and checks their rules for size, position,
 * flipping, press look, layout parameters, cloning and focus, along with the tag search and UTF-8
 * helper. SizedWidget supplies a known renderer size and logs its look hooks, while the fixture
 * builds a running tree where a test needs a parent to measure against. Objects from create or
 * make belong to the current autorelease pool, so a test that clears the pool midway must retain
 * what it still needs. Running roots are held separately and are exited and released before the
 * final clear.
 */
#include "engine/widgets/Widget.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventFocus.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/widgets/Helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using engine::Node;
using engine::Size;
using engine::Vec2;
using engine::ui::LayoutParameter;
using engine::ui::LinearLayoutParameter;
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using engine::ui::Widget;

// A widget whose renderer has a natural size, and which records its press-look hooks.
class SizedWidget : public Widget
{
public:
    // The returned widget is owned by the current pool, so callers don't release it and must
    // retain it if it has to outlive a clear.
    static SizedWidget* make(const Size& rendererSize = Size(30, 10))
    {
        auto* widget = new SizedWidget();
        // Stored before init, because init already sizes the widget from it: a fresh widget
        // reports 30 by 10 with no further call.
        widget->_rendererSize = rendererSize;
        // Init also applies the normal look, which leaves one "normal" entry in the log before a
        // test does anything.
        widget->init();
        widget->autorelease();
        return widget;
    }

    // Supplies the content size for as long as the widget ignores its custom size.
    Size getVirtualRendererSize() const override { return _rendererSize; }
    // Gives tests a view of the inherited callback, so they can tell whether it was cloned without
    // having to raise an event.
    bool hasEventCallback() const { return static_cast<bool>(_eventCallback); }

    // Hook calls in the order they happened, starting with the one from init; tests that count
    // looks clear it first.
    std::vector<std::string> looks;

protected:
    void onPressStateChangedToNormal() override { looks.push_back("normal"); }
    void onPressStateChangedToPressed() override { looks.push_back("pressed"); }
    void onPressStateChangedToDisabled() override { looks.push_back("disabled"); }
    // Lets clone start from the same class and renderer size; the clone test checks the class with
    // a cast.
    Widget* createCloneInstance() override { return SizedWidget::make(_rendererSize); }

private:
    Size _rendererSize;
};

// Owns the running trees a test builds and empties the autorelease pool after it, so that objects
// don't carry over into the next test.
class WidgetTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Node* root : _running)
        {
            // Pairs with the onEnter made by hand in runningParent, and comes before the release
            // because that may leave the root with no owner but the pool.
            root->onExit();
            root->release();
        }
        // No frame is stepped in these tests, so the pool is drained by hand. It comes last, since
        // it can destroy the roots and the trees below them.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A widget parent of the given size, running, with `child` inside it.
    Widget* runningParent(const Size& size, Widget* child = nullptr)
    {
        Widget* parent = Widget::create();
        // Without this the parent would keep its renderer's size, and the fractions of its
        // children would be measured against the wrong numbers.
        parent->ignoreContentAdaptWithSize(false);
        parent->setContentSize(size);
        if (child != nullptr)
        {
            parent->addChild(child);
        }
        // The root is a plain node, so the returned widget has no widget above it and its own size
        // is the base of the child's percentages.
        Node* root = Node::create();
        root->setContentSize(Size(640, 960));
        root->addChild(parent);
        // Keeps the root valid until TearDown even if the test body clears the pool.
        root->retain();
        // Entering comes after the whole tree is joined: it marks the nodes as running, and it is
        // the moment when a child fits itself to its parent.
        root->onEnter();
        _running.push_back(root);
        return parent;
    }

private:
    std::vector<Node*> _running;
};

// Pins the defaults other code may rely on, so a changed default fails here rather than in some
// distant layout.
TEST_F(WidgetTest, NewWidgetIsBrightNotTouchableCentredAndFollowsItsRenderer)
{
    Widget* widget = Widget::create();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getDescription(), "Widget");
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isBright());
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_FALSE(widget->isSwallowTouches());
    EXPECT_FALSE(widget->isHighlighted());
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::NORMAL);
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    // The plain widget has no separate renderer and answers with itself.
    EXPECT_EQ(widget->getVirtualRenderer(), widget);
    EXPECT_TRUE(widget->isFocusEnabled());
    // Focus changes have a handler from the start, while the choice of the next widget is left
    // empty for the owner to fill.
    EXPECT_TRUE(static_cast<bool>(widget->onFocusChanged));
    EXPECT_FALSE(static_cast<bool>(widget->onNextFocusedWidget));

    SizedWidget* sized = SizedWidget::make();
    EXPECT_EQ(sized->getContentSize(), Size(30, 10));
    EXPECT_EQ(sized->looks, (std::vector<std::string>{"normal"}));
}

TEST_F(WidgetTest, TouchListenerIsMadeSwallowingAndDroppedWithTheFlag)
{
    Widget* widget = Widget::create();
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The dispatcher is shared, so the test compares against the count found at the start instead
    // of assuming zero.
    const size_t before = dispatcher->getListenerCount(engine::EventListenerTouchOneByOne::LISTENER_ID);

    widget->setTouchEnabled(true);
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_TRUE(widget->isSwallowTouches());
    // Enabling twice must not add a second listener, or one touch would be handled twice; the
    // count stays at one more than before.
    widget->setTouchEnabled(true);
    EXPECT_EQ(dispatcher->getListenerCount(engine::EventListenerTouchOneByOne::LISTENER_ID), before + 1);

    widget->setTouchEnabled(false);
    EXPECT_FALSE(widget->isSwallowTouches());
    EXPECT_EQ(dispatcher->getListenerCount(engine::EventListenerTouchOneByOne::LISTENER_ID), before);
}

// Two sizes are kept side by side, and the ignore flag picks which one becomes the content size.
TEST_F(WidgetTest, ContentSizeFollowsTheRendererWhileIgnoringAndTheCustomSizeOtherwise)
{
    SizedWidget* widget = SizedWidget::make();
    // While the flag is on, 100 by 50 goes into the custom size and the content size stays at the
    // renderer's 30 by 10.
    widget->setContentSize(Size(100, 50));
    EXPECT_EQ(widget->getContentSize(), Size(30, 10)) << "ignore size is on after init";
    EXPECT_EQ(widget->getCustomSize(), Size(100, 50));

    widget->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(100, 50)) << "the custom size asked for earlier comes back";
    widget->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(widget->getContentSize(), Size(30, 10));
}

// With unify size on, a size that is set takes effect at once even though the ignore flag is still
// true.
TEST_F(WidgetTest, UnifySizeKeepsTheIgnoreFlagAndReappliesTheCustomSize)
{
    SizedWidget* widget = SizedWidget::make();
    widget->setUnifySizeEnabled(true);
    widget->setContentSize(Size(70, 40));
    EXPECT_EQ(widget->getContentSize(), Size(70, 40)) << "unify size: the setter's size stands";

    // Asking to stop ignoring does not clear the flag in this mode; the call just puts the custom
    // 70 by 40 back in force.
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getContentSize(), Size(70, 40));

    // The flag is still true, so a new texture size wins over the custom one.
    widget->updateContentSizeWithTextureSize(Size(12, 8));
    EXPECT_EQ(widget->getContentSize(), Size(12, 8));
}

TEST_F(WidgetTest, TextureSizeUpdateKeepsTheCustomSizeWhenNotIgnoring)
{
    SizedWidget* widget = SizedWidget::make();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(80, 20));
    // Here the flag is off, so the 5 by 5 texture leaves the chosen 80 by 20 alone.
    widget->updateContentSizeWithTextureSize(Size(5, 5));
    EXPECT_EQ(widget->getContentSize(), Size(80, 20));
}

TEST_F(WidgetTest, SizePercentOfARunningWidgetTakesThatShareOfTheParent)
{
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    runningParent(Size(200, 100), child);

    // Half of 200 is 100 and a quarter of 100 is 25; the result is stored as the custom size as
    // well.
    child->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(child->getContentSize(), Size(100, 25));
    EXPECT_EQ(child->getCustomSize(), Size(100, 25));

    // The reverse direction: 50 of 200 gives 0.25 and 50 of 100 gives 0.5, so size and fractions
    // stay in step.
    child->setContentSize(Size(50, 50));
    EXPECT_EQ(child->getSizePercent(), Vec2(0.25f, 0.5f)) << "the content-size setter measures back";
}

// With no running parent there is nothing to take a share of, so the fractions wait and the size
// stays at 40 by 30.
TEST_F(WidgetTest, SizePercentOfAStoppedWidgetOnlyStoresTheFractions)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(40, 30));
    widget->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getSizePercent(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getContentSize(), Size(40, 30));
}

// The position is kept exactly as given whatever the parent's size; the fraction is derived from
// it.
TEST_F(WidgetTest, PositionOfARunningWidgetIsMeasuredAgainstItsWidgetParent)
{
    struct Case
    {
        Size parent;
        Vec2 position;
        Vec2 percent;
    };
    // In the first row 50 of 200 is 0.25 and 20 of 100 is 0.2. A parent with either side zero
    // gives zero for both fractions, not just for the flat axis, so no division by zero reaches
    // the result.
    const Case cases[] = {
        {Size(200, 100), Vec2(50, 20), Vec2(0.25f, 0.2f)},
        {Size(0, 100), Vec2(50, 20), Vec2(0, 0)},
        {Size(200, 0), Vec2(50, 20), Vec2(0, 0)},
    };
    for (const Case& c : cases)
    {
        Widget* child = Widget::create();
        // Each pass adds another running root; they stay alive together until TearDown.
        runningParent(c.parent, child);
        child->setPosition(c.position);
        EXPECT_EQ(child->getPositionPercent(), c.percent) << c.parent.width << " x " << c.parent.height;
        EXPECT_EQ(child->getPosition(), c.position);
    }
}

TEST_F(WidgetTest, PositionPercentPlacesARunningWidgetAndIsOnlyStoredOtherwise)
{
    Widget* loose = Widget::create();
    loose->setPosition(Vec2(7, 7));
    // The loose widget remembers the fractions but does not move from (7, 7).
    loose->setPositionPercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(loose->getPosition(), Vec2(7, 7));
    EXPECT_EQ(loose->getPositionPercent(), Vec2(0.5f, 0.5f));

    Widget* child = Widget::create();
    runningParent(Size(200, 100), child);
    // Half of 200 is 100 and a tenth of 100 is 10.
    child->setPositionPercent(Vec2(0.5f, 0.1f));
    EXPECT_EQ(child->getPosition(), Vec2(100, 10));
    // Setting x alone still refreshes the fraction: 40 of 200 is 0.2, while y stays at 10 of 100.
    child->setPositionX(40);
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.2f, 0.1f)) << "every position setter measures back";
}

// Fractions stored before the widget runs take effect on entering, and again whenever the parent's
// size changes.
TEST_F(WidgetTest, EnteringFitsPercentSizeAndPositionAndParentResizeRefitsChildren)
{
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    // The percent types make the fractions the source of truth; with the absolute types the next
    // test uses, entering works the other way round.
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.75f));

    Widget* parent = runningParent(Size(200, 100), child);
    EXPECT_EQ(child->getContentSize(), Size(100, 50));
    EXPECT_EQ(child->getPosition(), Vec2(50, 75));

    // Doubling the parent doubles the child: half of 400 by 200 is 200 by 100, and the position
    // becomes 0.25 of 400 and 0.75 of 200.
    parent->setContentSize(Size(400, 200));
    EXPECT_EQ(child->getContentSize(), Size(200, 100));
    EXPECT_EQ(child->getPosition(), Vec2(100, 150));
}

// Size and position stay as set, and the fractions are worked out from them on entering: 50 of
// 200, 25 of 100, 100 of 200 and 10 of 100.
TEST_F(WidgetTest, EnteringWithAbsoluteTypesMeasuresTheFractions)
{
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(50, 25));
    child->setPosition(Vec2(100, 10));
    runningParent(Size(200, 100), child);
    EXPECT_EQ(child->getSizePercent(), Vec2(0.25f, 0.25f));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.5f, 0.1f));
}

// With the centred anchor the left edge is 100 minus half of 40, which is 80, and the right edge
// lies 40 further on; vertically, 50 minus 10 gives 40.
TEST_F(WidgetTest, BoundariesFollowAnchorAndSize)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(40, 20));
    widget->setPosition(Vec2(100, 50));
    EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 80);
    EXPECT_FLOAT_EQ(widget->getRightBoundary(), 120);
    EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 40);
    EXPECT_FLOAT_EQ(widget->getTopBoundary(), 60);
}

// The getters report the scale as it was set, while the transform carries the sign. With no
// rotation, m[0] is the x factor and m[5] the y factor.
TEST_F(WidgetTest, FlipsAreFoldedIntoTheSignOfTheScale)
{
    Widget* widget = Widget::create();
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_LT(widget->getNodeToParentTransform().m[0], 0.0f) << "drawn mirrored";
    EXPECT_GT(widget->getNodeToParentTransform().m[5], 0.0f);

    // A new scale must not lose the flip: x reads back as 3 and is drawn as -3. With unequal
    // factors getScale answers with the x one.
    widget->setScale(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(widget->getScale(), 3.0f);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], -3.0f);

    widget->setFlippedY(true);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 4.0f);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[5], -4.0f);

    // Each axis has its own flag, so undoing the x flip restores a positive 3 and leaves y
    // mirrored.
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], 3.0f);
    EXPECT_TRUE(widget->isFlippedY());
    EXPECT_FALSE(widget->isFlippedX());
}

TEST_F(WidgetTest, PressLookFollowsHighlightAndBrightness)
{
    SizedWidget* widget = SizedWidget::make();
    // Drops the "normal" that init logged, so the lists below hold just what the test causes.
    widget->looks.clear();

    widget->setHighlighted(true);
    // Repeating the same state is ignored, which is why a single "pressed" is expected.
    widget->setHighlighted(true);
    widget->setHighlighted(false);
    EXPECT_EQ(widget->looks, (std::vector<std::string>{"pressed", "normal"}));
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::NORMAL);

    widget->looks.clear();
    // A widget that isn't bright shows the disabled look whatever its highlight: one call comes
    // from here and one from each of the two highlight changes.
    widget->setBright(false);
    widget->setHighlighted(true);
    widget->setHighlighted(false);
    EXPECT_EQ(widget->looks, (std::vector<std::string>{"disabled", "disabled", "disabled"}));

    widget->looks.clear();
    widget->setBright(true);
    EXPECT_EQ(widget->looks, (std::vector<std::string>{"normal"}));
}

TEST_F(WidgetTest, LayoutParametersAreKeptOnePerKindAndTheLastKindSetIsCurrent)
{
    Widget* widget = Widget::create();
    LinearLayoutParameter* first = LinearLayoutParameter::create();
    LinearLayoutParameter* second = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    // An extra reference, so the count can still be read after the widget has let go of this
    // parameter.
    first->retain();

    widget->setLayoutParameter(first);
    // Three owners: the pool, the test's own retain and the widget.
    EXPECT_EQ(first->getReferenceCount(), 3u);
    widget->setLayoutParameter(second);
    EXPECT_EQ(widget->getLayoutParameter(), second);
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the replaced one is released";

    // The linear parameter stays stored next to the relative one; the kind set last is what the
    // getter without an argument returns.
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    EXPECT_EQ(widget->getLayoutParameter(LayoutParameter::Type::LINEAR), second);

    // Null is ignored and does not clear the current parameter.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), relative);

    first->release();
}

TEST_F(WidgetTest, SettingTheStoredParameterAgainKeepsItAlive)
{
    Widget* holder = Widget::create();
    holder->retain();
    LinearLayoutParameter* p = LinearLayoutParameter::create();
    holder->setLayoutParameter(p);
    // Takes away the pool's reference and leaves the widget as the sole owner. The holder survives
    // because it was retained above.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(p->getReferenceCount(), 1u);
    // Replacing a parameter by itself must not release it down to zero before taking it again; the
    // count has to come out as 1.
    holder->setLayoutParameter(p);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_EQ(holder->getLayoutParameter(), p);
    holder->release();
}

// Each property gets a value unlike its default, so one that is not copied shows up as a mismatch.
TEST_F(WidgetTest, CloneCopiesPropertiesParametersAndWidgetChildrenButNotTheEventCallback)
{
    SizedWidget* source = SizedWidget::make();
    source->ignoreContentAdaptWithSize(false);
    source->setContentSize(Size(120, 60));
    source->setSizeType(Widget::SizeType::PERCENT);
    source->setSizePercent(Vec2(0.3f, 0.4f));
    source->setPositionType(Widget::PositionType::PERCENT);
    source->setPositionPercent(Vec2(0.1f, 0.2f));
    // The source isn't running, so moving it does not measure back, and the fractions stay at 0.1
    // and 0.2.
    source->setPosition(Vec2(11, 22));
    source->setScale(2.0f);
    source->setFlippedX(true);
    source->setRotation(30);
    source->setColor(engine::Color3B(10, 20, 30));
    source->setOpacity(99);
    source->setTag(5);
    source->setName("box");
    source->setActionTag(77);
    source->setTouchEnabled(true);
    source->setEnabled(false);
    // Both lambdas capture their counter by reference, so a call made through the copy counts in
    // the same variable.
    int touchCalls = 0;
    int eventCalls = 0;
    source->addTouchEventListener([&touchCalls](engine::Ref*, Widget::TouchEventType) { ++touchCalls; });
    source->addEventListener([&eventCalls](engine::Ref*, int) { ++eventCalls; });

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    source->setLayoutParameter(relative);
    source->setLayoutParameter(linear); // linear is current

    Widget* inner = Widget::create();
    inner->setName("inner");
    inner->addChild(Widget::create());
    source->addChild(inner);
    source->addChild(Node::create()); // not a widget: not cloned

    Widget* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(dynamic_cast<SizedWidget*>(copy), nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(120, 60));
    EXPECT_EQ(copy->getCustomSize(), source->getCustomSize());
    EXPECT_EQ(copy->getSizeType(), Widget::SizeType::PERCENT);
    EXPECT_EQ(copy->getSizePercent(), Vec2(0.3f, 0.4f));
    EXPECT_EQ(copy->getPositionType(), Widget::PositionType::PERCENT);
    EXPECT_EQ(copy->getPositionPercent(), Vec2(0.1f, 0.2f));
    EXPECT_EQ(copy->getPosition(), Vec2(11, 22));
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_TRUE(copy->isFlippedX());
    // Comparing the transforms proves the flip sign arrived exactly once; applying it twice would
    // cancel it out.
    EXPECT_FLOAT_EQ(copy->getNodeToParentTransform().m[0], source->getNodeToParentTransform().m[0]);
    EXPECT_FLOAT_EQ(copy->getRotation(), 30);
    EXPECT_EQ(copy->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 99);
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(copy->getName(), "box");
    EXPECT_EQ(copy->getActionTag(), 77);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(copy->isIgnoreContentAdaptWithSize());

    auto* copiedLinear = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedLinear, nullptr) << "the source's current kind stays current";
    // The copy needs parameters of its own, or changing its margin would change the source's too.
    EXPECT_NE(copiedLinear, linear);
    EXPECT_TRUE(copiedLinear->getMargin().equals(Margin(1, 2, 3, 4)));
    auto* copiedRelative =
        dynamic_cast<RelativeLayoutParameter*>(copy->getLayoutParameter(LayoutParameter::Type::RELATIVE));
    ASSERT_NE(copiedRelative, nullptr);
    EXPECT_NE(copiedRelative, relative);
    EXPECT_EQ(copiedRelative->getRelativeName(), "r");

    // The source has two children, but the plain node is left out.
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    auto* copiedInner = dynamic_cast<Widget*>(copy->getChildren()[0]);
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(copiedInner->getName(), "inner");
    // Cloning goes down through the widget children, so the unnamed grandchild is there as well.
    EXPECT_EQ(copiedInner->getChildrenCount(), 1u);

    // The touch callback travels, the event callback does not.
    copy->onTouchCancelled(nullptr, nullptr);
    // Calling the cancel handler directly runs the copied callback once, with no need for a real
    // touch.
    EXPECT_EQ(touchCalls, 1);
    EXPECT_TRUE(static_cast<SizedWidget*>(source)->hasEventCallback());
    EXPECT_FALSE(static_cast<SizedWidget*>(copy)->hasEventCallback());
    EXPECT_EQ(eventCalls, 0);
}

TEST_F(WidgetTest, FocusMovesBetweenWidgetsAndIsAnnounced)
{
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The dispatcher is shared by the program, so its state is noted here and put back at the end.
    // The checks are EXPECTs, which don't leave early and skip that.
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);

    // A null loser is accepted when no widget has had the focus yet.
    a->dispatchFocusEvent(nullptr, a);
    EXPECT_TRUE(a->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);

    // A "losing" widget that is not focused stands for whichever widget is.
    b->dispatchFocusEvent(b, b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    b->dispatchFocusEvent(b, b);
    EXPECT_TRUE(b->isFocused()) << "no change when both are the same";

    // Neither widget has a parent or a retain, so this destroys both and the pointers a and b must
    // not be used afterwards. The shared focus pointer has to be reset too, or it would dangle.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr) << "destroying the focused widget clears it";
    dispatcher->setEnabled(wasEnabled);
}

TEST_F(WidgetTest, NextFocusedWidgetComesFromTheOwnersChoiceFirst)
{
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    // The owner's choice is asked first; here it has an answer for one direction and returns null
    // for the others.
    a->onNextFocusedWidget = [b](Widget::FocusDirection direction)
    { return direction == Widget::FocusDirection::RIGHT ? b : nullptr; };

    // Finding the next widget also moves the focus to it, as the following check shows.
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::RIGHT, a), b);
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::LEFT, a), a) << "no choice: stays";
    // Without a current widget there is nowhere to start from, so the answer is null.
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::LEFT, nullptr), nullptr);
}

TEST_F(WidgetTest, SeekByActionTagSearchesDepthFirstThroughWidgetsOnly)
{
    Widget* root = Widget::create();
    Widget* first = Widget::create();
    Widget* deep = Widget::create();
    Widget* second = Widget::create();
    Node* plain = Node::create();
    Widget* hidden = Widget::create();
    root->setActionTag(1);
    first->setActionTag(2);
    deep->setActionTag(3);
    // The same tag as the deeper widget on purpose: the search finishes the first branch before it
    // looks at the second, so the deeper one is found.
    second->setActionTag(3);
    hidden->setActionTag(4);
    root->addChild(first);
    first->addChild(deep);
    root->addChild(second);
    root->addChild(plain);
    plain->addChild(hidden);

    using engine::ui::Helper;
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(nullptr, 1), nullptr);
    // The starting widget is itself a candidate, not just what lies below it.
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 1), root);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 3), deep);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 4), nullptr) << "not below a plain node";
}

// Makes no widgets, so it does without the fixture and its pool clearing.
TEST(WidgetHelper, Utf8SubstringsCountCharacters)
{
    // One, two, three and one bytes.
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD"
                             "b";
    // Start and length count characters, not bytes: the text has four characters in seven bytes.
    struct Case
    {
        size_t start;
        size_t length;
        std::string expected;
    };
    // Start 1 with length 2 skips one byte and returns five. A length past the end is cut to what
    // is left, and a start at or past the end gives an empty string. The literals are split before
    // the b because a hex escape would otherwise swallow it as another digit.
    const Case cases[] = {
        {0, 2, "a\xC3\xA9"},
        {1, 2, "\xC3\xA9\xE4\xB8\xAD"},
        {0, 0, ""},
        {2, std::string::npos,
         "\xE4\xB8\xAD"
         "b"},
        {3, 10, "b"},
        {4, 1, ""},
        {9, 1, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(engine::ui::Helper::getSubStringOfUTF8String(text, c.start, c.length), c.expected)
            << c.start << "+" << c.length;
    }
    // The wanted character is a plain "a", yet the result is empty: an invalid byte anywhere
    // rejects the whole string.
    EXPECT_EQ(engine::ui::Helper::getSubStringOfUTF8String("ab\xFF", 0, 1), "");
    // The last lead byte announces three bytes and only two are there, which counts as invalid as
    // well.
    EXPECT_EQ(engine::ui::Helper::getSubStringOfUTF8String("ab\xE4\xB8", 0, 1), "") << "cut-short character";
    EXPECT_EQ(engine::ui::Helper::getSubStringOfUTF8String("", 0, 1), "");
}

} // namespace
