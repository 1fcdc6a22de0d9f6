/*
 * Builds custom events, tagging each with its type and name.
 */
#include "engine/core/EventCustom.h"

namespace engine
{

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

EventCustom::~EventCustom() = default;

} // namespace engine
