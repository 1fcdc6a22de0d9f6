/*
 * Builds acceleration events around their own copy of the sample, independent of the caller's
 * object.
 */
#include "engine/core/EventAcceleration.h"

namespace engine
{

Acceleration::~Acceleration() = default;

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

EventAcceleration::~EventAcceleration() = default;

} // namespace engine
