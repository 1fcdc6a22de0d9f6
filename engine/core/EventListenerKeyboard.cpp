/*
 * Splits key events into press and release callbacks. create takes no callbacks: the owner assigns
 * at least one before registering, or checkAvailable answers false.
 */
#include "engine/core/EventListenerKeyboard.h"

#include <new>

namespace engine
{

const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto* ret = new (std::nothrow) EventListenerKeyboard();
    return autoreleaseIfInitialized(ret, ret != nullptr && ret->init());
}

bool EventListenerKeyboard::init()
{
    auto router = [this](Event* event)
    {
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        // The nested test keeps the cases apart: a press without onKeyPressed is dropped and does
        // not reach onKeyReleased.
        if (keyEvent->isPressed())
        {
            if (onKeyPressed)
                onKeyPressed(keyEvent->getKeyCode(), event);
        }
        else if (onKeyReleased)
        {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, router);
}

bool EventListenerKeyboard::checkAvailable()
{
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    // create builds a router bound to the new listener, so only the two public callbacks need
    // copying.
    auto* ret = create();
    if (ret == nullptr)
        return nullptr;
    ret->onKeyPressed = onKeyPressed;
    ret->onKeyReleased = onKeyReleased;
    return ret;
}

} // namespace engine
