#include "engine/core/Event.h"

namespace engine
{

Event::~Event() = default;

} // namespace engine
