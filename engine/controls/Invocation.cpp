/*
 * Creates autoreleased objects that tie a target to a member function, and later calls that
 * function with the stored event; since the target is held as a bare pointer, it must outlive
 * every invoke.
 */
#include "engine/controls/Invocation.h"

#include <new>

namespace engine
{
namespace extension
{

Invocation::Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent)
{
}

Invocation* Invocation::create(Ref* target, Control::Handler action, Control::EventType controlEvent)
{
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation != nullptr)
    {
        invocation->autorelease();
    }
    return invocation;
}

void Invocation::invoke(Ref* sender)
{
    if (_target != nullptr && _action != nullptr)
    {
        (_target->*_action)(sender, _controlEvent);
    }
}

} // namespace extension
} // namespace engine
