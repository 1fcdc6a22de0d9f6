#include "engine/core/EventTouch.h"

namespace engine
{

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    // Room for 15 touches up front avoids reallocation while adding them.
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

} // namespace engine
