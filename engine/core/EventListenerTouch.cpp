/*
 * Implements the two touch listener kinds, one called per touch and one per batch. Both register
 * with a null generic callback, so their public touch callbacks do the work and must be assigned
 * between create and registration. Each clone starts from create, which leaves it unregistered and
 * paused, and then copies the callbacks.
 */
#include "engine/core/EventListenerTouch.h"

#include <new>

namespace engine
{

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    // The null test comes first so that init is not called on a failed allocation.
    auto* ret = new (std::nothrow) EventListenerTouchOneByOne();
    return autoreleaseIfInitialized(ret, ret != nullptr && ret->init());
}

bool EventListenerTouchOneByOne::init()
{
    // The dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    // Only onTouchBegan is required, since its bool result decides whether a touch is claimed; the
    // other three may stay empty.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    auto* ret = create();
    if (ret == nullptr)
        return nullptr;
    ret->onTouchBegan = onTouchBegan;
    ret->onTouchMoved = onTouchMoved;
    ret->onTouchEnded = onTouchEnded;
    ret->onTouchCancelled = onTouchCancelled;
    // Copies bare pointers without retaining them, so the clone starts with the same claimed
    // touches as the original.
    ret->_claimedTouches = _claimedTouches;
    ret->_needSwallow = _needSwallow;
    return ret;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    auto* ret = new (std::nothrow) EventListenerTouchAllAtOnce();
    return autoreleaseIfInitialized(ret, ret != nullptr && ret->init());
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // One callback of the four is enough, as no claim step is involved here.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    auto* ret = create();
    if (ret == nullptr)
        return nullptr;
    ret->onTouchesBegan = onTouchesBegan;
    ret->onTouchesMoved = onTouchesMoved;
    ret->onTouchesEnded = onTouchesEnded;
    ret->onTouchesCancelled = onTouchesCancelled;
    return ret;
}

} // namespace engine
