#include "engine/math/Vec2.h"

namespace engine
{

const Vec2 Vec2::ZERO(0.0f, 0.0f);

} // namespace engine
