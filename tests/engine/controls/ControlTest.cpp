/*
 * Exercises Control through its public calls: registering handlers against event masks, sending
 * events, removing handlers, state flags, and touch geometry and delivery. The event tests share a
 * fixture whose recorders append to one log, so comparing that log with a literal list checks
 * which handlers ran, in what order and with which event value. Meddler handlers change the table,
 * or drop the control, while an event is being sent. The touch tests need their nodes in the
 * running scene and a frame stepped before fingers go down, which show() takes care of.
 */
#include <gtest/gtest.h>

#include "engine/controls/Control.h"
#include "engine/controls/Invocation.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/controls/ControlsTestSupport.h"

using namespace engine;
using namespace engine::extension;
using namespace controlstest;

namespace
{

using ET = Control::EventType;

// A control that claims every touch inside it, to see the base listener at work.
class ClaimingControl : public Control
{
public:
    // The autorelease pool owns the new control, so a test has to add it to a parent before
    // stepping a frame.
    static ClaimingControl* create()
    {
        auto* control = new ClaimingControl();
        control->init();
        control->autorelease();
        return control;
    }
    // The return value decides the claim: true keeps the touch and leads to onTouchEnded on the
    // lift, false leaves it for listeners further back.
    bool onTouchBegan(Touch* touch, Event*) override { return isTouchInside(touch); }
    int ended = 0;
    void onTouchEnded(Touch*, Event*) override { ++ended; }
};

class ControlEventsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The base set-up steps frames, which drains the autorelease pool, so the control has to
        // be created after it.
        ControlsTest::SetUp();
        control = Control::create();
        ASSERT_NE(control, nullptr);
    }

    Log log;
    // Both recorders hold log by reference. Declaring log first makes it outlive them, and sharing
    // it keeps their entries in call order.
    Recorder a{"A", log};
    Recorder b{"B", log};
    // Neither retained nor added to the scene: it lives until the autorelease pool drains, so a
    // test that steps frames needs a control of its own in the scene.
    Control* control = nullptr;
};

TEST_F(ControlEventsTest, AMaskRegistersOneInvocationPerBitAndEachCallCarriesItsOwnBit)
{
    // The mask is 32 | 1 = 33. It becomes two invocations, one under bit 1 and one under bit 32,
    // and neither keeps the combined value.
    control->addTargetWithActionForControlEvents(&a, Recorder::event(), ET::TOUCH_UP_INSIDE | ET::TOUCH_DOWN);
    EXPECT_EQ(control->getInvocationsForEvent(ET::TOUCH_DOWN).size(), 1u);
    EXPECT_EQ(control->getInvocationsForEvent(ET::TOUCH_UP_INSIDE).size(), 1u);
    EXPECT_EQ(control->getInvocationsForEvent(ET::TOUCH_UP_INSIDE)[0]->getControlEvent(),
              ET::TOUCH_UP_INSIDE);

    control->sendActionsForControlEvents(ET::TOUCH_DOWN);
    control->sendActionsForControlEvents(ET::TOUCH_UP_INSIDE);
    // No handler is registered for this bit, so sending it adds nothing to the log.
    control->sendActionsForControlEvents(ET::VALUE_CHANGED);
    EXPECT_EQ(log, (Log{"A:1", "A:32"}));
}

TEST_F(ControlEventsTest, HandlersRunByBitFromTheLowestThenInRegistrationOrder)
{
    control->addTargetWithActionForControlEvents(&b, Recorder::event(), ET::TOUCH_UP_INSIDE);
    control->addTargetWithActionForControlEvents(&a, Recorder::event(),
                                                 ET::TOUCH_UP_INSIDE | ET::VALUE_CHANGED);
    control->addTargetWithActionForControlEvents(&a, Recorder::other(), ET::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&b, Recorder::event(),
                                                 ET::TOUCH_UP_INSIDE); // twice: runs twice

    // The mask is 256 | 32 | 1 = 289, and the order in which its names are written has no effect.
    // Bit 1 runs A's other handler, bit 32 runs B, A, B as they were registered, and bit 256 runs
    // A last.
    control->sendActionsForControlEvents(ET::VALUE_CHANGED | ET::TOUCH_UP_INSIDE | ET::TOUCH_DOWN);
    EXPECT_EQ(log, (Log{"A other:1", "B:32", "A:32", "B:32", "A:256"}));
}

TEST_F(ControlEventsTest, RemovalMatchesTargetAndActionWithNullAsWildcard)
{
    struct Case
    {
        const char* what;
        bool targetA;
        bool withAction;
        Log expected;
    };
    // Before the removal, TOUCH_UP_INSIDE holds A's event handler, A's other handler and B's event
    // handler, in that order. The expected logs are what remains of those three.
    const Case cases[] = {
        {"everything of the event", false, false, {}},
        {"all of A's handlers", true, false, {"B:32"}},
        {"A's one handler", true, true, {"A other:32", "B:32"}},
        {"that handler of any target", false, true, {"A other:32"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.clear();
        // Removal changes the table, so every case starts from a new control with the same four
        // registrations.
        Control* fresh = Control::create();
        fresh->addTargetWithActionForControlEvents(&a, Recorder::event(),
                                                   ET::TOUCH_UP_INSIDE | ET::TOUCH_DOWN);
        fresh->addTargetWithActionForControlEvents(&a, Recorder::other(), ET::TOUCH_UP_INSIDE);
        fresh->addTargetWithActionForControlEvents(&b, Recorder::event(), ET::TOUCH_UP_INSIDE);

        // Null stands for "whichever". With a null target and the event action, A's and B's event
        // handlers both go and "A other:32" is left.
        fresh->removeTargetWithActionForControlEvents(
            c.targetA ? &a : nullptr, c.withAction ? Recorder::event() : nullptr, ET::TOUCH_UP_INSIDE);
        fresh->sendActionsForControlEvents(ET::TOUCH_UP_INSIDE);
        EXPECT_EQ(log, c.expected);

        // Other events keep their handlers.
        log.clear();
        // The TOUCH_DOWN handler was registered by the same call as one for TOUCH_UP_INSIDE, yet
        // removing the latter must not take it along.
        fresh->sendActionsForControlEvents(ET::TOUCH_DOWN);
        EXPECT_EQ(log, (Log{"A:1"}));
    }
}

TEST_F(ControlEventsTest, RemovingWhatIsNotRegisteredChangesNothing)
{
    control->addTargetWithActionForControlEvents(&a, Recorder::event(), ET::TOUCH_UP_INSIDE);
    // The two removals miss for different reasons: B has no handler for this event, and A has none
    // for TOUCH_CANCEL.
    control->removeTargetWithActionForControlEvents(&b, nullptr, ET::TOUCH_UP_INSIDE);
    control->removeTargetWithActionForControlEvents(&a, nullptr, ET::TOUCH_CANCEL);
    control->sendActionsForControlEvents(ET::TOUCH_UP_INSIDE);
    EXPECT_EQ(log, (Log{"A:32"}));
}

TEST_F(ControlEventsTest, InvocationWithoutTargetOrActionIsSkipped)
{
    // The incomplete invocations come first, so the single log entry also shows that skipping them
    // does not end the dispatch.
    control->addTargetWithActionForControlEvents(nullptr, Recorder::event(), ET::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&a, nullptr, ET::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&a, Recorder::event(), ET::TOUCH_DOWN);
    control->sendActionsForControlEvents(ET::TOUCH_DOWN);
    EXPECT_EQ(log, (Log{"A:1"}));
}

// Handlers that change the table of the event being sent.
class Meddler : public Ref
{
public:
    Control* control = nullptr;
    Recorder* victim = nullptr;
    Log* log = nullptr;
    int calls = 0;

    // The null action removes whatever handlers the victim has for the event, not one in
    // particular.
    void removeVictim(Ref*, Control::EventType event)
    {
        log->push_back("meddler");
        control->removeTargetWithActionForControlEvents(victim, nullptr, event);
    }
    // Registers itself again on each call, so the number of registrations doubles with every event
    // sent.
    void addAnother(Ref*, Control::EventType event)
    {
        ++calls;
        control->addTargetWithActionForControlEvents(this, controlHandler(&Meddler::addAnother), event);
    }
    // The log is reached through the Meddler, which does not belong to the control, so writing to
    // it after the removal does not depend on the control being alive.
    void dropControl(Ref*, Control::EventType)
    {
        control->removeFromParent(); // the scene held the last reference
        log->push_back("dropped");
    }
};

TEST_F(ControlEventsTest, AHandlerRemovedDuringTheDispatchIsNotCalledAfterwards)
{
    Meddler meddler;
    meddler.control = control;
    meddler.victim = &b;
    meddler.log = &log;
    control->addTargetWithActionForControlEvents(&meddler, controlHandler(&Meddler::removeVictim),
                                                 ET::TOUCH_UP_INSIDE);
    // B sits between the meddler and A. Its missing entry shows the removal took effect at once,
    // and A's entry shows the walk did not lose its place.
    control->addTargetWithActionForControlEvents(&b, Recorder::event(), ET::TOUCH_UP_INSIDE);
    control->addTargetWithActionForControlEvents(&a, Recorder::event(), ET::TOUCH_UP_INSIDE);

    control->sendActionsForControlEvents(ET::TOUCH_UP_INSIDE);
    EXPECT_EQ(log, (Log{"meddler", "A:32"}));
}

TEST_F(ControlEventsTest, AHandlerAddedDuringTheDispatchWaitsForTheNextEvent)
{
    Meddler meddler;
    meddler.control = control;
    control->addTargetWithActionForControlEvents(&meddler, controlHandler(&Meddler::addAnother),
                                                 ET::TOUCH_DOWN);
    // The first send calls one handler, which adds a second. The next send calls both, so calls
    // goes 1, then 1 + 2 = 3. Running new handlers within the same dispatch would never end.
    control->sendActionsForControlEvents(ET::TOUCH_DOWN);
    EXPECT_EQ(meddler.calls, 1);
    control->sendActionsForControlEvents(ET::TOUCH_DOWN);
    EXPECT_EQ(meddler.calls, 3);
}

TEST_F(ControlEventsTest, AControlReleasedByItsOwnHandlerLivesUntilTheDispatchEnds)
{
    auto* owned = Control::create();
    // Once the pool has drained, removeFromParent in the handler gives up the last outside
    // reference, so the dispatch itself has to keep the control alive until A's handler has run.
    scene->addChild(owned);
    app->stepFrames(1); // the autorelease pool lets go: the scene is the only holder now
    Meddler meddler;
    meddler.control = owned;
    meddler.log = &log;
    owned->addTargetWithActionForControlEvents(&meddler, controlHandler(&Meddler::dropControl),
                                               ET::TOUCH_UP_INSIDE);
    owned->addTargetWithActionForControlEvents(&a, Recorder::event(), ET::TOUCH_UP_INSIDE);
    owned->sendActionsForControlEvents(ET::TOUCH_UP_INSIDE); // ASan reports any use after free
    EXPECT_EQ(log, (Log{"dropped", "A:32"}));
}

TEST_F(ControlEventsTest, EnablingSetsTheStateAndFlagsStartAsDocumented)
{
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(control->isSelected());
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setHighlighted(true);
    EXPECT_EQ(control->getState(), Control::State::DISABLED); // the base leaves the state to subclasses
    // The highlight flag was set while disabled and is not cleared here, yet enabling gives
    // NORMAL, not a highlighted state.
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
}

TEST_F(ControlEventsTest, OpacityModifiesColourReachesEveryChild)
{
    auto* child = Sprite::create();
    control->addChild(child);
    // Both values are sent, so the checks do not depend on the flag a new sprite starts with.
    control->setOpacityModifyRGB(false);
    EXPECT_FALSE(child->isOpacityModifyRGB());
    control->setOpacityModifyRGB(true);
    EXPECT_TRUE(control->isOpacityModifyRGB());
    EXPECT_TRUE(child->isOpacityModifyRGB());
}

TEST(ControlGeometry, UnionOfRectsSpansBoth)
{
    // In x the rectangles run from -5 to 10 + 30 = 40, a width of 45. In y they run from 20 to 22
    // + 40 = 62, a height of 42.
    const Rect u = unionOfRects(Rect(10, 20, 30, 5), Rect(-5, 22, 10, 40));
    EXPECT_FLOAT_EQ(u.origin.x, -5);
    EXPECT_FLOAT_EQ(u.origin.y, 20);
    EXPECT_FLOAT_EQ(u.size.width, 45);
    EXPECT_FLOAT_EQ(u.size.height, 42);
}

TEST_F(ControlsTest, TouchInsideCountsTheEdgesOfTheBoundingBoxInTheParentsSpace)
{
    auto* parent = Node::create();
    parent->setPosition(40, 60);
    auto* control = Control::create();
    control->setContentSize(Size(100, 50));
    control->setPosition(10, 10); // a layer ignores its anchor: box (10, 10) to (110, 60) in the parent
    // The orthographic projection converts touches exactly, so the edges can be hit.
    Director::getInstance()->setProjection(Director::Projection::_2D);
    parent->addChild(control);
    show(parent);

    struct Case
    {
        float x, y;
        bool inside;
    };
    // The parent sits at (40, 60), so in the window the box runs from (50, 70) to (150, 120).
    // Points at x = 150 and y = 120 lie on its edges and count as inside, one point further does
    // not.
    const Case cases[] = {
        {100, 95, true}, {150, 95, true},  {151, 95, false},
        {49, 95, false}, {100, 120, true}, {100, 121, false},
    };
    for (const Case& c : cases)
    {
        Touch touch;
        // Touch positions are measured from the top of the window, so y is flipped: 95 becomes 480
        // - 95 = 385.
        touch.setTouchInfo(0, c.x, kHeight - c.y);
        EXPECT_EQ(control->isTouchInside(&touch), c.inside) << c.x << ", " << c.y;
    }
    Touch touch;
    // The point (50, 70) is the control's lower-left corner in the window, which is the origin of
    // its own space.
    touch.setTouchInfo(0, 50, kHeight - 70);
    const Vec2 local = control->getTouchLocation(&touch);
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    // The projection is set on the shared director, so it is changed again here. The checks above
    // are EXPECTs, which do not leave the test, so a failed case still reaches this line.
    Director::getInstance()->setProjection(Director::Projection::_3D);
}

TEST_F(ControlsTest, HiddenAncestorsAreSeen)
{
    auto* outer = Node::create();
    auto* inner = Node::create();
    auto* control = Control::create();
    outer->addChild(inner);
    inner->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    // The hidden node is the grandparent, so looking at the direct parent alone would miss it.
    outer->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
    // A control without a parent has nothing above it that could be hidden.
    EXPECT_TRUE(Control::create()->hasVisibleParents());
}

TEST_F(ControlsTest, AClaimedTouchIsSwallowedAndARefusedOnePassesOn)
{
    int behind = 0;
    auto* back = Node::create();
    back->setContentSize(Size(kWidth, kHeight));
    scene->addChild(back, -1);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&behind](Touch*, Event*)
    {
        ++behind;
        return true;
    };
    // The priority follows the scene graph: back is at z order -1, behind the control, so its
    // listener hears of a touch after the control's.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, back);

    auto* control = ClaimingControl::create();
    control->setContentSize(Size(100, 100));
    control->setPosition(0, 0);
    show(control);

    down(50, 50);
    up(50, 50);
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(control->ended, 1);

    // This point is outside the 100 x 100 control, which refuses it, so the touch reaches the node
    // behind.
    down(200, 300);
    up(200, 300);
    EXPECT_EQ(behind, 1);
    EXPECT_EQ(control->ended, 1);

    // The base class refuses every touch.
    control->removeFromParent();
    auto* plain = Control::create();
    plain->setContentSize(Size(100, 100));
    show(plain);
    // The same point was swallowed earlier. With a plain control in that place it gets through and
    // behind rises from 1 to 2.
    down(50, 50);
    up(50, 50);
    EXPECT_EQ(behind, 2);
}

} // namespace
