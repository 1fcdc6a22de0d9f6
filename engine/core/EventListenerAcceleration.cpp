/*
 * Adapts the generic event callback to one taking an acceleration sample.
 */
#include "engine/core/EventListenerAcceleration.h"

#include <new>

namespace engine
{

const std::string EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback)
{
    auto* ret = new (std::nothrow) EventListenerAcceleration();
    return autoreleaseIfInitialized(ret, ret != nullptr && ret->init(callback));
}

bool EventListenerAcceleration::init(const AccelerationCallback& callback)
{
    // Reads the public member at call time, so a callback replaced later takes effect. The cast
    // relies on only acceleration events arriving under this id.
    auto router = [this](Event* event)
    {
        auto* accEvent = static_cast<EventAcceleration*>(event);
        onAccelerationEvent(accEvent->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, router))
        return false;
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

// Goes through create because the router captures this; a copied router would still call the
// original listener.
EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return create(onAccelerationEvent);
}

} // namespace engine
