/*
 * Defines the zero constants and the union of two rectangles, which accepts negative sizes.
 */
#include "engine/math/Geometry.h"

#include <algorithm>

namespace engine
{

const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

Rect Rect::unionWithRect(const Rect& o) const
{
    // Both edges are compared because a negative width swaps them: x 10 with width -4 spans 6 to
    // 10.
    const float minX = std::min(std::min(getMinX(), getMaxX()), std::min(o.getMinX(), o.getMaxX()));
    const float minY = std::min(std::min(getMinY(), getMaxY()), std::min(o.getMinY(), o.getMaxY()));
    const float maxX = std::max(std::max(getMinX(), getMaxX()), std::max(o.getMinX(), o.getMaxX()));
    const float maxY = std::max(std::max(getMinY(), getMaxY()), std::max(o.getMinY(), o.getMaxY()));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace engine
