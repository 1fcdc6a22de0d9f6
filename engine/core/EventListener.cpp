#include "engine/core/EventListener.h"

namespace engine
{

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

// Puts the listener in its unregistered, paused but enabled state. The callback may be null, as
// the touch listeners pass.
bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

} // namespace engine
