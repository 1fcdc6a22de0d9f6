/*
 * Checks the order, routing and list upkeep of an event dispatcher: listeners write to a shared
 * log, synthetic events are sent, and the log is compared with the expected entries. The fixture
 * puts a new scene on the director before each test and uses the dispatcher that belongs to that
 * director, so whatever a test registers has to be taken out again in TearDown. Events go out
 * through send or began, which dispatch at once, so the log can be read as soon as the call
 * returns. Several tests add, remove or dispatch from inside a callback, to pin down what may
 * change while a walk over the listeners is under way and what waits until it ends.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace
{

const std::string& oneByOneID()
{
    return EventListenerTouchOneByOne::LISTENER_ID;
}

const std::string& allAtOnceID()
{
    return EventListenerTouchAllAtOnce::LISTENER_ID;
}

// A running scene to order scene-graph listeners against, and a log of who heard what.
class DispatcherTest : public testing::Test
{
protected:
    // Scene-graph tests depend on the scene being the running one by the end of this, because a
    // listener whose node is outside the running scene stays paused. That is why two frames are
    // run and the result is asserted; a fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        // From here on time moves by the advance in step, not by the speed of the machine.
        FrameClock::useManualClock(true);
        _director = Director::getInstance();
        _dispatcher = _director->getEventDispatcher();
        // A disabled dispatcher delivers nothing, so a test must not inherit that state.
        _dispatcher->setEnabled(true);
        _scene = Scene::create();
        _director->replaceScene(_scene);
        step();
        step();
        ASSERT_EQ(_director->getRunningScene(), _scene);
        // Ids and positions differ, but the log tells the two touches apart by address, see
        // touchName.
        _first.setTouchInfo(0, 10.0f, 10.0f);
        _second.setTouchInfo(1, 20.0f, 20.0f);
    }

    // The listeners' lambdas capture the fixture, which gtest destroys after each test. A listener
    // left in the director's dispatcher would then write to a log that no longer exists, so both
    // touch kinds and the custom names are cleared here.
    void TearDown() override
    {
        _dispatcher->setEnabled(true);
        _dispatcher->removeEventListenersForId(oneByOneID());
        _dispatcher->removeEventListenersForId(allAtOnceID());
        // Removal goes by name: a test that listens for a further custom event must add its name
        // here.
        _dispatcher->removeCustomEventListeners("test_event");
        _dispatcher->removeCustomEventListeners("other_event");
        _scene->removeAllChildren();
        // Comes last, so that nodes and listeners already dropped by the scene and the dispatcher
        // also lose the pool's reference before the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs one frame of a sixtieth of a second; the clock is advanced first so that the main loop
    // sees the time as passed.
    void step()
    {
        FrameClock::advance(1.0 / 60.0);
        _director->mainLoop();
    }

    // The caller gets a borrowed pointer. The pool and the parent hold the node, and once a test
    // clears the pool only the parent does.
    Node* addNode(Node* parent, int localZ = 0)
    {
        Node* node = Node::create();
        parent->addChild(node, localZ);
        return node;
    }

    // Builds a listener whose four callbacks each log name, step and touch, for example
    // "below:began#1". The claim flag is what began returns, and it decides whether later steps of
    // that touch arrive; swallow hides claimed touches from listeners further down the order. The
    // result is held by the pool alone, so it must be registered or retained before the pool is
    // cleared.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claim = true, bool swallow = false)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        // Name and claim are captured by value because the lambda lives on after this call
        // returns.
        listener->onTouchBegan = [this, name, claim](Touch* touch, Event*)
        {
            _log.push_back(name + ":began" + touchName(touch));
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*)
        { _log.push_back(name + ":moved" + touchName(touch)); };
        listener->onTouchEnded = [this, name](Touch* touch, Event*)
        { _log.push_back(name + ":ended" + touchName(touch)); };
        listener->onTouchCancelled = [this, name](Touch* touch, Event*)
        { _log.push_back(name + ":cancelled" + touchName(touch)); };
        listener->setSwallowTouches(swallow);
        return listener;
    }

    // Logs one entry per call, not per touch, so the size and order of a batch can be read from
    // it: both touches in one call give "all:began#1#2". Only began is set, so the later steps
    // leave no trace in the log.
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this, name](const std::vector<Touch*>& touches, Event*)
        {
            std::string entry = name + ":began";
            for (Touch* touch : touches)
                entry += touchName(touch);
            _log.push_back(entry);
        };
        return listener;
    }

    // Compares addresses, which works as long as the dispatcher passes on the same Touch objects
    // it was given. A touch that is neither of the two shows up as "#?" and fails the comparison
    // of the log.
    std::string touchName(Touch* touch) const
    {
        if (touch == &_first)
            return "#1";
        if (touch == &_second)
            return "#2";
        return "#?";
    }

    // The event lives on the stack for just this dispatch, so a callback must not keep a pointer
    // to it. Calling this from inside a callback is allowed, and it is how the tests produce a
    // nested dispatch.
    void send(EventTouch::EventCode code, const std::vector<Touch*>& touches)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        _dispatcher->dispatchEvent(&event);
    }

    void began(const std::vector<Touch*>& touches) { send(EventTouch::EventCode::BEGAN, touches); }

    Director* _director = nullptr;
    EventDispatcher* _dispatcher = nullptr;
    // Borrowed: the fixture neither retains nor releases it.
    Scene* _scene = nullptr;
    // Members rather than locals, so their addresses stay the same through a whole test, including
    // nested dispatches and claims carried from one event to the next.
    Touch _first;
    Touch _second;
    // Entries in call order. Some callbacks also read it, using an empty log as the sign that they
    // are called for the first time since it was cleared.
    std::vector<std::string> _log;
};

using Log = std::vector<std::string>;

// The listeners are registered in mixed order, so the expected order cannot come from
// registration. Fixed priorities run in ascending order on both sides of the scene graph, and
// among the nodes the sibling added later is on top and hears first. Nobody swallows, so all five
// hear the touch.
TEST_F(DispatcherTest, NegativeFixedThenSceneGraphTopMostFirstThenPositiveFixed)
{
    Node* below = addNode(_scene);
    Node* above = addNode(_scene);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("fixed3"), 3);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("below"), below);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("fixed-1"), -1);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("above"), above);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("fixed-5"), -5);

    began({&_first});

    EXPECT_EQ(_log, (Log{"fixed-5:began#1", "fixed-1:began#1", "above:began#1", "below:began#1",
                         "fixed3:began#1"}));
    // Counts the priorities below zero, here -5 and -1.
    EXPECT_EQ(_dispatcher->getNegativeFixedPriorityCount(oneByOneID()), 2);
}

// The dispatcher's own custom listener is registered first and still runs second, which shows that
// registration order does not decide between it and a scene-graph listener.
TEST_F(DispatcherTest, CustomEventListenerOfTheDispatcherRunsAfterSceneGraphListeners)
{
    Node* node = addNode(_scene);
    _dispatcher->addCustomEventListener("test_event", [this](EventCustom*) { _log.push_back("custom"); });
    auto* sceneGraph =
        EventListenerCustom::create("test_event", [this](EventCustom*) { _log.push_back("node"); });
    _dispatcher->addEventListenerWithSceneGraphPriority(sceneGraph, node);

    _dispatcher->dispatchCustomEvent("test_event");
    EXPECT_EQ(_log, (Log{"node", "custom"}));
}

// Which node hears a touch first depends on drawing order: global z, then (within one global z) negative
// children, the node itself, then its other children in child-list order.
TEST_F(DispatcherTest, SceneGraphOrderFollowsDrawingOrder)
{
    // The tree has two branches under the scene: parent, with behind at -1 and front at 1, and
    // then lateSibling. deepRaised hangs below behind, the node drawn first.
    Node* parent = addNode(_scene);
    Node* behind = addNode(parent, -1);
    Node* front = addNode(parent, 1);
    Node* lateSibling = addNode(_scene);
    Node* deepRaised = addNode(behind);
    // Without this, drawing would go behind, deepRaised, parent, front, lateSibling. The raised
    // global z takes deepRaised out of its branch and puts it at the end, so it is the first to
    // hear.
    deepRaised->setGlobalZOrder(5.0f);

    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("parent"), parent);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("behind"), behind);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("front"), front);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("lateSibling"), lateSibling);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("deepRaised"), deepRaised);

    began({&_first});

    // Exactly the reverse of the drawing order.
    EXPECT_EQ(_log, (Log{"deepRaised:began#1", "lateSibling:began#1", "front:began#1", "parent:began#1",
                         "behind:began#1"}));
}

// Both nodes start at local z 0, where the later sibling b hears first; raising a to 2 has to turn
// the order round. The change is made while the dispatcher is off, so the test also covers that
// the notice survives until a dispatch can act on it.
TEST_F(DispatcherTest, ReorderingANodeResortsItsListenersAtTheNextDispatch)
{
    Node* a = addNode(_scene);
    Node* b = addNode(_scene);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("a"), a);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("b"), b);
    began({&_first});
    EXPECT_EQ(_log, (Log{"b:began#1", "a:began#1"}));

    // While disabled nothing is delivered and the reorder notice waits.
    _dispatcher->setEnabled(false);
    a->setLocalZOrder(2);
    step(); // the visit sorts the children; the dispatcher walks them in list order
    _log.clear();
    // This dispatch is refused and must not use up the waiting reorder, or the next one would
    // still run in the old order.
    began({&_second});
    EXPECT_TRUE(_log.empty());

    _dispatcher->setEnabled(true);
    began({&_second});
    EXPECT_EQ(_log, (Log{"a:began#2", "b:began#2"}));
}

// The node above is the later sibling, so it hears first, claims the touch and swallows it. The
// move that follows goes to it alone, since the node below never had a chance to claim.
TEST_F(DispatcherTest, SwallowingListenerHidesTheTouchFromLaterListeners)
{
    Node* below = addNode(_scene);
    Node* above = addNode(_scene);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("below"), below);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("above", true, true), above);

    began({&_first});
    send(EventTouch::EventCode::MOVED, {&_first});
    EXPECT_EQ(_log, (Log{"above:began#1", "above:moved#1"}));
}

TEST_F(DispatcherTest, OnlyClaimedTouchesFollowToMovedEndedAndCancelled)
{
    // One row: what began returns, whether the listener swallows, the step that finishes the
    // touch, and the log expected after all four events.
    struct Case
    {
        bool claim;
        bool swallow;
        EventTouch::EventCode last;
        Log expected;
    };
    // Swallowing without a claim changes nothing, so the second row expects the same log as the
    // first. The two claiming rows finish differently, which covers both ways a claim can end.
    const std::vector<Case> cases = {
        {false, false, EventTouch::EventCode::ENDED, {"l:began#1"}},
        {false, true, EventTouch::EventCode::CANCELLED, {"l:began#1"}},
        {true, false, EventTouch::EventCode::ENDED, {"l:began#1", "l:moved#1", "l:ended#1"}},
        {true, true, EventTouch::EventCode::CANCELLED, {"l:began#1", "l:moved#1", "l:cancelled#1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "claim " << c.claim << " swallow " << c.swallow);
        _log.clear();
        // A new listener per row, so no claim can carry over from the row before.
        auto* listener = oneByOne("l", c.claim, c.swallow);
        _dispatcher->addEventListenerWithFixedPriority(listener, 1);
        began({&_first});
        send(EventTouch::EventCode::MOVED, {&_first});
        send(c.last, {&_first});
        // After the end the touch is no longer claimed: a stray move reaches nobody.
        send(EventTouch::EventCode::MOVED, {&_first});
        EXPECT_EQ(_log, c.expected);
        // Both ended and cancelled have to clear the claim, otherwise the list would keep pointing
        // at a touch that is over.
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        // If it stayed registered, the next row would log each of its entries twice.
        _dispatcher->removeEventListener(listener);
    }
}

// The touch is claimed, so moved and ended are routed to this listener although it has no callback
// for them. They must be skipped without a call, and the claim must still be dropped at the end.
TEST_F(DispatcherTest, OneByOneWithOnlyBeganSkipsTheOtherSteps)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch*, Event*)
    {
        _log.push_back("began");
        return true;
    };
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);
    began({&_first});
    send(EventTouch::EventCode::MOVED, {&_first});
    send(EventTouch::EventCode::ENDED, {&_first});
    EXPECT_EQ(_log, (Log{"began"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

TEST_F(DispatcherTest, SwallowedTouchesAreMissingFromAllAtOnceListeners)
{
    auto* swallowFirst = EventListenerTouchOneByOne::create();
    // Captured by reference so the test can switch the behaviour between two dispatches. The
    // listener stays registered until TearDown and outlives this local, so nothing may be
    // dispatched after the test body.
    bool swallowBoth = false;
    swallowFirst->onTouchBegan = [this, &swallowBoth](Touch* touch, Event*)
    { return swallowBoth || touch == &_first; };
    swallowFirst->setSwallowTouches(true);
    _dispatcher->addEventListenerWithFixedPriority(swallowFirst, -1);
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);

    // Only the first touch is claimed and swallowed, so the batch of two shrinks to the second.
    began({&_first, &_second});
    EXPECT_EQ(_log, (Log{"all:began#2"}));

    _log.clear();
    swallowBoth = true;
    // Now both are swallowed. An all-at-once listener is not called with an empty batch; it is not
    // called at all.
    began({&_first, &_second});
    EXPECT_TRUE(_log.empty());
}

// With no one-by-one listener registered nothing can be swallowed, so both touches arrive in one
// call and in the order they were sent.
TEST_F(DispatcherTest, AllAtOnceAloneGetsTheWholeBatch)
{
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    began({&_first, &_second});
    EXPECT_EQ(_log, (Log{"all:began#1#2"}));
}

// Stopping at the first touch cuts off three things: the second touch for the same listener, the
// one-by-one listener after it, and the all-at-once phase. A stop that covered just the current
// touch would log "stopper" twice.
TEST_F(DispatcherTest, StopPropagationEndsTheWholeTouchDispatch)
{
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch*, Event* event)
    {
        _log.push_back("stopper");
        event->stopPropagation();
        return true;
    };
    _dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("later"), 1);
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);

    began({&_first, &_second});
    EXPECT_EQ(_log, (Log{"stopper"}));
}

// A listener may remove itself while it is being called. It then gets no second touch, but its
// entry and the dispatcher's reference stay until the dispatch is over, so the running callback is
// not destroyed under itself.
TEST_F(DispatcherTest, ListenerRemovedInItsCallbackHearsNothingMoreAndLeavesAtTheEnd)
{
    auto* self = EventListenerTouchOneByOne::create();
    self->onTouchBegan = [this, self](Touch* touch, Event*)
    {
        _log.push_back("self" + touchName(touch));
        _dispatcher->removeEventListener(self);
        EXPECT_FALSE(self->isRegistered());
        // Still listed (and held) until the dispatch ends.
        EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 2u);
        // The claim comes from a listener that is already unregistered, and the claimed list is
        // expected to be empty afterwards.
        return true;
    };
    // Keeps the listener alive for the checks after the dispatcher has let go of it; paired with
    // the release at the end of the test.
    self->retain();
    _dispatcher->addEventListenerWithFixedPriority(self, -1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("other"), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The pool's share is gone, which leaves this test and the dispatcher.
    EXPECT_EQ(self->getReferenceCount(), 2u);

    began({&_first, &_second});

    // The removed listener misses the second touch, while the other one hears both.
    EXPECT_EQ(_log, (Log{"self#1", "other:began#1", "other:began#2"}));
    EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 1u);
    EXPECT_TRUE(self->getClaimedTouches().empty());
    EXPECT_EQ(self->getReferenceCount(), 1u);
    self->release();
}

// The new listener has priority 2 and the adder 1, so a direct insert would put it ahead of the
// walk and let it hear the touch it was added in. It is queued instead and joins the list when the
// dispatch ends.
TEST_F(DispatcherTest, ListenerAddedInACallbackWaitsForTheNextDispatch)
{
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [this](Touch*, Event*)
    {
        if (_log.empty())
        {
            _dispatcher->addEventListenerWithFixedPriority(oneByOne("added"), 2);
            EXPECT_EQ(_dispatcher->getQueuedListenerCount(), 1u);
        }
        _log.push_back("adder");
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(adder, 1);

    began({&_first, &_second});
    EXPECT_EQ(_log, (Log{"adder", "adder"}));
    EXPECT_EQ(_dispatcher->getQueuedListenerCount(), 0u);

    // Emptying the log makes the adder register a second "added" during the next dispatch. That
    // one waits in turn, so just the first one is heard.
    _log.clear();
    began({&_first});
    EXPECT_EQ(_log, (Log{"adder", "added:began#1"}));
}

// Adds and removes the same listener within one callback, before the queue is ever inserted. The
// counts go from 2 to 3 on queueing and back to 2 on removal, so the queue holds a reference of
// its own and gives it up.
TEST_F(DispatcherTest, RemovingAQueuedListenerTakesItOutAndReleasesIt)
{
    EventListenerTouchOneByOne* queued = oneByOne("queued");
    queued->retain();
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [this, queued](Touch*, Event*)
    {
        _dispatcher->addEventListenerWithFixedPriority(queued, 2);
        EXPECT_EQ(queued->getReferenceCount(), 3u); // test, pool, dispatcher
        _dispatcher->removeEventListener(queued);
        EXPECT_EQ(_dispatcher->getQueuedListenerCount(), 0u);
        EXPECT_FALSE(queued->isRegistered());
        EXPECT_EQ(queued->getReferenceCount(), 2u);
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(adder, 1);

    began({&_first});
    // The second round starts from the same counts, and an empty log shows that the removed
    // listener was not inserted when the first dispatch ended.
    began({&_first});
    EXPECT_EQ(_log, Log{});
    queued->release();
}

// Removal during a dispatch leaves the entry listed until the end, so adding the listener again
// could give it a second entry or have the pending cleanup take it out. Expected are two listeners
// in all, the juggler and this one, and an unchanged reference count.
TEST_F(DispatcherTest, ListenerRemovedAndAddedAgainInOneDispatchIsListedOnce)
{
    EventListenerTouchOneByOne* again = oneByOne("again");
    again->retain();
    auto* juggler = EventListenerTouchOneByOne::create();
    juggler->onTouchBegan = [this, again](Touch*, Event*)
    {
        if (_log.empty())
        {
            _dispatcher->removeEventListener(again);
            _dispatcher->addEventListenerWithFixedPriority(again, 2);
        }
        _log.push_back("juggler");
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(juggler, 1);
    _dispatcher->addEventListenerWithFixedPriority(again, 2);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(again->getReferenceCount(), 2u); // test, dispatcher

    began({&_first});
    EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 2u);
    EXPECT_TRUE(again->isRegistered());
    EXPECT_EQ(again->getReferenceCount(), 2u);

    _log.clear();
    // The log is empty again, so the juggler removes and adds the listener in this dispatch too.
    // It is still heard in the same walk, unlike a listener that is added for the first time.
    began({&_first});
    EXPECT_EQ(_log, (Log{"juggler", "again:began#1"}));
    again->release();
}

// A callback that dispatches again, for the same id, and removes listeners: the outer walk must still reach
// every listener after it in order.
TEST_F(DispatcherTest, NestedDispatchOfTheSameIdDoesNotDisturbTheOuterWalk)
{
    EventListenerTouchOneByOne* early = oneByOne("early");
    auto* nester = EventListenerTouchOneByOne::create();
    nester->onTouchBegan = [this, early](Touch* touch, Event*)
    {
        _log.push_back("nester" + touchName(touch));
        // The nested dispatch sends the second touch, so this test on the first one also stops the
        // recursion after one level.
        if (touch == &_first)
        {
            _dispatcher->removeEventListener(early);
            began({&_second});
            // The nested dispatch did not compact the list the outer walk is on.
            EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 4u);
        }
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(early, -2);
    _dispatcher->addEventListenerWithFixedPriority(nester, -1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("late1"), 1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("late2"), 2);

    began({&_first});

    // The nested dispatch runs to its end before the outer one goes on: the second touch reaches
    // nester, late1 and late2, and then the first touch reaches late1 and late2. The early
    // listener appears once, from before its removal.
    EXPECT_EQ(_log, (Log{"early:began#1", "nester#1", "nester#2", "late1:began#2", "late2:began#2",
                         "late1:began#1", "late2:began#1"}));
    // With the outermost dispatch over, the removed entry is gone and the negative count has
    // dropped from 2 to 1.
    EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 3u);
    EXPECT_EQ(_dispatcher->getNegativeFixedPriorityCount(oneByOneID()), 1);

    _log.clear();
    began({&_second});
    EXPECT_EQ(_log, (Log{"nester#2", "late1:began#2", "late2:began#2"}));
}

// Unlike a nested dispatch of the same id, this one works on a list no outer walk is using, so it
// may drop removed entries right away. Insertion is stricter: queued listeners of any id wait
// until no dispatch is running.
TEST_F(DispatcherTest, NestedDispatchOfAnotherIdDeliversAtOnceButInsertsOnlyAtTheOutermostEnd)
{
    auto* removedInner =
        EventListenerCustom::create("other_event", [this](EventCustom*) { _log.push_back("removedInner"); });
    _dispatcher->addEventListenerWithFixedPriority(removedInner, 1);
    _dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("other_event", [this](EventCustom*) { _log.push_back("inner"); }), 2);

    auto* outer = EventListenerTouchOneByOne::create();
    outer->onTouchBegan = [this, removedInner](Touch*, Event*)
    {
        _dispatcher->removeEventListener(removedInner);
        _dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("other_event", [this](EventCustom*) { _log.push_back("queued"); }),
            3);
        _dispatcher->dispatchCustomEvent("other_event");
        // Compacted for its own id ...
        EXPECT_EQ(_dispatcher->getListenerCount("other_event"), 1u);
        // ... but the queue waits for the outer dispatch.
        EXPECT_EQ(_dispatcher->getQueuedListenerCount(), 1u);
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(outer, 1);

    began({&_first});
    EXPECT_EQ(_log, (Log{"inner"}));
    // The inner listener plus the queued one, inserted when the touch dispatch ended.
    EXPECT_EQ(_dispatcher->getListenerCount("other_event"), 2u);

    _log.clear();
    _dispatcher->dispatchCustomEvent("other_event");
    EXPECT_EQ(_log, (Log{"inner", "queued"}));
}

// The one-by-one phase's callbacks can empty the all-at-once lists (through a nested dispatch) and have the
// emptied entry dropped (by a removal that visits every entry) before the all-at-once phase runs.
TEST_F(DispatcherTest, AllAtOnceEntryDroppedDuringTheOneByOnePhaseIsNotUsedAfterwards)
{
    // Three steps in the callback bring the situation about: the removal marks the listener, the
    // nested dispatch empties its list, and removing a listener that was never registered walks
    // all entries and drops the empty one. The outer dispatch then reaches its all-at-once phase
    // with that entry gone.
    auto* all = allAtOnce("all");
    _dispatcher->addEventListenerWithFixedPriority(all, 1);
    EventListenerTouchOneByOne* neverRegistered = oneByOne("never");
    // The nested dispatch calls the remover again; this flag makes that second call do nothing.
    bool nested = false;
    auto* remover = EventListenerTouchOneByOne::create();
    remover->onTouchBegan = [&](Touch*, Event*)
    {
        if (!nested)
        {
            nested = true;
            _dispatcher->removeEventListener(all);
            began({&_second});
            _dispatcher->removeEventListener(neverRegistered);
            EXPECT_FALSE(_dispatcher->hasEventListener(allAtOnceID()));
        }
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(remover, -1);

    began({&_first});
    EXPECT_TRUE(_log.empty());
}

TEST_F(DispatcherTest, ListenerOfANodeOutsideTheRunningSceneWaitsUntilItEnters)
{
    // Until addChild only the pool holds this node, so the pool must not be cleared before then.
    Node* detached = Node::create();
    auto* listener = oneByOne("detached");
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, detached);
    EXPECT_TRUE(listener->isPaused());

    began({&_first});
    EXPECT_TRUE(_log.empty());

    _scene->addChild(detached);
    EXPECT_FALSE(listener->isPaused());
    began({&_first});
    EXPECT_EQ(_log, (Log{"detached:began#1"}));

    // Leaving the running scene pauses it again.
    _log.clear();
    // Passing false leaves out the node's cleanup, so what silences the listener here is leaving
    // the scene.
    detached->removeFromParentAndCleanup(false);
    began({&_second});
    EXPECT_TRUE(_log.empty());
}

TEST_F(DispatcherTest, TargetOperationsReachTheWholeSubtreeWhenRecursive)
{
    Node* parent = addNode(_scene);
    Node* child = addNode(parent);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("parent"), parent);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("child"), child);

    _dispatcher->pauseEventListenersForTarget(parent, true);
    began({&_first});
    EXPECT_TRUE(_log.empty());

    // Without recursion just the parent's own listener wakes up; the child's stays paused.
    _dispatcher->resumeEventListenersForTarget(parent, false);
    began({&_first});
    EXPECT_EQ(_log, (Log{"parent:began#1"}));

    // Both are resumed before the removal, so the silence that follows comes from the listeners
    // being gone and not from a pause.
    _dispatcher->resumeEventListenersForTarget(parent, true);
    _dispatcher->removeEventListenersForTarget(parent, true);
    _log.clear();
    began({&_first});
    EXPECT_TRUE(_log.empty());
    EXPECT_FALSE(_dispatcher->hasEventListener(oneByOneID()));
}

// The killer's node is the later sibling and hears first, so the other node is destroyed just
// before its listener's turn. The captured pointer dangles after that, which is why this test
// sends a single event.
TEST_F(DispatcherTest, DestroyingANodeDuringADispatchUnregistersItsListeners)
{
    Node* doomed = addNode(_scene);
    Node* top = addNode(_scene);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("doomed"), doomed);
    auto* killer = EventListenerTouchOneByOne::create();
    killer->onTouchBegan = [this, doomed](Touch*, Event*)
    {
        _log.push_back("killer");
        doomed->removeFromParent();
        return false;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(killer, top);
    PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds the only reference

    began({&_first});
    EXPECT_EQ(_log, (Log{"killer"}));
    EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 1u);
}

// The second call with another priority must neither add an entry nor lead to a second delivery.
TEST_F(DispatcherTest, RegisteringTheSameListenerTwiceKeepsOneEntry)
{
    auto* listener = oneByOne("twice");
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);
    _dispatcher->addEventListenerWithFixedPriority(listener, 2);
    EXPECT_EQ(_dispatcher->getListenerCount(oneByOneID()), 1u);
    began({&_first});
    EXPECT_EQ(_log, (Log{"twice:began#1"}));
}

TEST_F(DispatcherTest, EventsWithoutListenerKindsReachNobodyButStillFlushDirtyNodes)
{
    Node* a = addNode(_scene);
    Node* b = addNode(_scene);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("a"), a);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("b"), b);
    // Gives the list a sorted order, b before a, for the later change to overturn.
    began({&_first});
    _log.clear();

    // No frame is run after this: a global z, unlike the local z in the reorder test, takes effect
    // without the children being sorted by a visit.
    a->setGlobalZOrder(3.0f);
    Event mouse(Event::Type::MOUSE);
    _dispatcher->dispatchEvent(&mouse);
    EXPECT_TRUE(_log.empty());

    // The mouse event has already taken in the change of z, and the new order must not be lost
    // with it.
    began({&_first});
    EXPECT_EQ(_log, (Log{"a:began#1", "b:began#1"}));
}

} // namespace
