/*
 * Routes named events to a typed callback, using the event name itself as the listener id.
 */
#include "engine/core/EventListenerCustom.h"

#include <new>

namespace engine
{

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const CustomCallback& callback)
{
    auto* ret = new (std::nothrow) EventListenerCustom();
    return autoreleaseIfInitialized(ret, ret != nullptr && ret->init(eventName, callback));
}

bool EventListenerCustom::init(const std::string& eventName, const CustomCallback& callback)
{
    onCustomEvent = callback;
    auto router = [this](Event* event)
    {
        // The callback is public and may be emptied after registration, so it is tested on each
        // call.
        if (onCustomEvent)
            onCustomEvent(static_cast<EventCustom*>(event));
    };
    // A name equal to a built-in id, such as "__cc_keyboard", would give this listener that same
    // id.
    return EventListener::init(Type::CUSTOM, eventName, router);
}

bool EventListenerCustom::checkAvailable()
{
    return _onEvent && onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone()
{
    return create(_listenerID, onCustomEvent);
}

} // namespace engine
