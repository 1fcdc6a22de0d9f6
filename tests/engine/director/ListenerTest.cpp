/*
 * Tests listeners and events one at a time on a dispatcher without a director or a scene: what a
 * listener needs to be registered, which callback an event is routed to, and what a clone carries
 * over. Each fixture test has its own dispatcher, and listeners go in by fixed priority, as there
 * are no nodes to order them by. Callbacks mostly record into locals of the test by reference, so
 * events are sent only while the test body runs. The last test looks at fresh events and needs no
 * dispatcher.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace
{

class ListenerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Owned by the fixture through the reference that comes with new; TearDown gives it up.
        _dispatcher = new EventDispatcher();
        _dispatcher->setEnabled(true);
    }

    void TearDown() override
    {
        // The dispatcher goes before the pool is cleared, so the listeners the tests created are
        // still held by the pool while it is taken down.
        _dispatcher->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    EventDispatcher* _dispatcher = nullptr;
};

// One row of the table. The listener is made by a function and not stored, so each is created
// inside the loop, under the trace that names its row. The flag is the expected answer both of
// checkAvailable and of the registration.
struct AvailabilityCase
{
    const char* name;
    std::function<EventListener*()> make;
    bool available;
};

// A one-by-one listener needs began, because only began can claim a touch and the other steps go
// to claimed touches alone. For the all-at-once and keyboard kinds one callback of several is
// enough, and a custom listener needs its single one.
TEST_F(ListenerTest, RegistrationNeedsTheCallbacksTheKindRoutesTo)
{
    const std::vector<AvailabilityCase> cases = {
        {"one-by-one without began", [] { return EventListenerTouchOneByOne::create(); }, false},
        {"one-by-one with moved, ended and cancelled but no began",
         []
         {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = [](Touch*, Event*) {};
             l->onTouchEnded = [](Touch*, Event*) {};
             l->onTouchCancelled = [](Touch*, Event*) {};
             return l;
         },
         false},
        {"one-by-one with only began",
         []
         {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         true},
        {"all-at-once with none", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with only ended",
         []
         {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
             return l;
         },
         true},
        {"keyboard with none", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with only released",
         []
         {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
             return l;
         },
         true},
        {"custom without callback", [] { return EventListenerCustom::create("x", nullptr); }, false},
        {"custom with callback", [] { return EventListenerCustom::create("x", [](EventCustom*) {}); }, true},
        {"acceleration", [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->checkAvailable(), c.available);

        // Read before registering because the pool already holds a share; what counts is the
        // difference, one more if accepted and none if refused.
        const uint32_t before = listener->getReferenceCount();
        _dispatcher->addEventListenerWithFixedPriority(listener, 1);
        EXPECT_EQ(listener->isRegistered(), c.available);
        // A refused listener is not retained.
        EXPECT_EQ(listener->getReferenceCount(), before + (c.available ? 1u : 0u));
        // Runs for refused listeners as well: removing one that was never registered must not
        // release a reference the dispatcher does not hold.
        _dispatcher->removeEventListener(listener);
        EXPECT_EQ(listener->getReferenceCount(), before);
    }
}

// Paused and enabled are separate states, and a new listener starts with both set. The other tests
// never resume one by hand, so registering with a fixed priority is enough to make it receive
// events.
TEST_F(ListenerTest, NewListenerIsUnregisteredPausedAndEnabled)
{
    auto* listener = EventListenerCustom::create("name", [](EventCustom*) {});
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_TRUE(listener->isPaused());
    EXPECT_TRUE(listener->isEnabled());
    EXPECT_EQ(listener->getListenerID(), "name");
    EXPECT_EQ(listener->getType(), EventListener::Type::CUSTOM);
}

TEST_F(ListenerTest, KeyboardRouterCallsOnlyTheCallbackForTheKeyDirection)
{
    int pressed = 0;
    int released = 0;
    auto* onlyReleased = EventListenerKeyboard::create();
    onlyReleased->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*)
    {
        EXPECT_EQ(code, EventKeyboard::KeyCode::KEY_BACK);
        ++released;
    };
    _dispatcher->addEventListenerWithFixedPriority(onlyReleased, 1);

    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    // The listener has no pressed callback, so this event must pass without a call, and it must
    // not be handed to the released callback instead.
    _dispatcher->dispatchEvent(&press);
    EXPECT_EQ(released, 0);

    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    _dispatcher->dispatchEvent(&release);
    EXPECT_EQ(released, 1);

    auto* both = EventListenerKeyboard::create();
    both->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++pressed; };
    both->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { ++released; };
    _dispatcher->addEventListenerWithFixedPriority(both, 2);
    // Both listeners get the press. Only the pressed callback of the second may run, so released
    // stays at 1 from before.
    _dispatcher->dispatchEvent(&press);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
}

// Five events and one dispatch by name are sent, and two of them match. The near miss is another
// custom event whose name differs at the end; the others are of different kinds altogether.
TEST_F(ListenerTest, CustomListenerReceivesOnlyEventsOfItsName)
{
    std::vector<std::string> received;
    void* userData = nullptr;
    auto* listener = EventListenerCustom::create("director_after_draw",
                                                 [&](EventCustom* event)
                                                 {
                                                     received.push_back(event->getEventName());
                                                     // Overwritten by each call: the first delivery
                                                     // brings the address of marker, and the last one,
                                                     // sent by name, leaves null.
                                                     userData = event->getUserData();
                                                 });
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);

    int marker = 0;
    EventCustom afterDraw("director_after_draw");
    afterDraw.setUserData(&marker);
    EventCustom afterVisit("director_after_visit");
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    EventAcceleration acc(Acceleration(0.1, 0.2, 0.3, 4.0));
    EventTouch touch;
    touch.setEventCode(EventTouch::EventCode::BEGAN);

    _dispatcher->dispatchEvent(&afterVisit);
    _dispatcher->dispatchEvent(&key);
    _dispatcher->dispatchEvent(&acc);
    _dispatcher->dispatchEvent(&touch);
    _dispatcher->dispatchEvent(&afterDraw);
    _dispatcher->dispatchCustomEvent("director_after_draw", nullptr);

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "director_after_draw");
    EXPECT_EQ(userData, nullptr);
}

TEST_F(ListenerTest, AccelerationRouterHandsOverTheEventsSample)
{
    Acceleration seen;
    Event* seenEvent = nullptr;
    auto* listener = EventListenerAcceleration::create(
        [&](Acceleration* acc, Event* event)
        {
            // Copies the values, because the pointer leads to the sample of the event being
            // dispatched.
            seen = *acc;
            seenEvent = event;
        });
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);

    EventAcceleration event(Acceleration(0.5, -1.0, 0.25, 12.5));
    _dispatcher->dispatchEvent(&event);
    // Compares addresses: the callback gets the very event that was sent, not a copy.
    EXPECT_EQ(seenEvent, &event);
    EXPECT_DOUBLE_EQ(seen.x, 0.5);
    EXPECT_DOUBLE_EQ(seen.y, -1.0);
    EXPECT_DOUBLE_EQ(seen.z, 0.25);
    EXPECT_DOUBLE_EQ(seen.timestamp, 12.5);
}

TEST_F(ListenerTest, CloneOfOneByOneKeepsClaimsAndSwallowButStartsUnregistered)
{
    // Claims are kept as pointers, so both touches have to outlive the listener's and the clone's
    // use of them.
    Touch first;
    Touch second;
    first.setTouchInfo(0, 1.0f, 1.0f);
    second.setTouchInfo(1, 2.0f, 2.0f);

    int began = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*)
    {
        ++began;
        return true;
    };
    listener->setSwallowTouches(true);
    _dispatcher->addEventListenerWithFixedPriority(listener, -1);

    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&first, &second});
    _dispatcher->dispatchEvent(&event);
    // Both touches were claimed by now and the counter stands at 2.
    ASSERT_EQ(listener->getClaimedTouches().size(), 2u);

    EventListenerTouchOneByOne* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    // The clone takes over the claims but not the registration, so the dispatcher does not know it
    // and it starts out paused like a new listener.
    EXPECT_EQ(copy->getClaimedTouches(), listener->getClaimedTouches());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    EXPECT_TRUE(copy->checkAvailable());
    // Called directly, since the clone gets no events. Its callback shares the captured counter
    // with the original, which takes it from 2 to 3.
    copy->onTouchBegan(&first, &event);
    EXPECT_EQ(began, 3);
}

TEST_F(ListenerTest, ClonesOfTheOtherKindsCopyTheirCallbacks)
{
    int calls = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesCancelled = [&](const std::vector<Touch*>&, Event*) { ++calls; };
    auto* allCopy = all->clone();
    ASSERT_NE(allCopy, nullptr);
    EXPECT_TRUE(allCopy->checkAvailable());

    auto* custom = EventListenerCustom::create("copy me", [&](EventCustom*) { ++calls; });
    auto* customCopy = custom->clone();
    ASSERT_NE(customCopy, nullptr);
    EXPECT_EQ(customCopy->getListenerID(), "copy me");
    EXPECT_TRUE(customCopy->checkAvailable());
    // Only the clone is registered, so the single call counted below must have come through its
    // copied callback and name.
    _dispatcher->addEventListenerWithFixedPriority(customCopy, 5);
    _dispatcher->dispatchCustomEvent("copy me");
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, FreshEventsHaveTheirDocumentedState)
{
    EventTouch touch;
    EXPECT_EQ(touch.getType(), Event::Type::TOUCH);
    EXPECT_TRUE(touch.getTouches().empty());
    // Room for 15 touches is reserved in advance, so filling an event up to that number does not
    // reallocate the vector.
    EXPECT_GE(touch.getTouches().capacity(), 15u);
    EXPECT_FALSE(touch.isStopped());
    EXPECT_EQ(touch.getCurrentTarget(), nullptr);

    EventCustom custom("name");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getUserData(), nullptr);
    // Works on an event that is not being dispatched: the stop is a state of the event itself,
    // which starts out unset.
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());
}

} // namespace
