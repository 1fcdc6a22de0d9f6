#pragma once

#include "engine/math/Mat4.h"
#include "engine/renderer/FrameDamage.h"

namespace rendertest
{

// Describes a flat picture from (x0, y0) to (x1, y1) in window pixels, as a quad's vertices would: its box,
// and, when it paints over what is below, the quad that hides.
inline void addRectangle(engine::DrawFootprint& footprint, float x0, float y0, float x1, float y1, bool opaque)
{
    const float low[3] = {x0, y0, 0};
    const float high[3] = {x1, y1, 0};
    footprint.addBox(engine::Mat4::IDENTITY, low, high);
    if (opaque)
    {
        const float corners[4][3] = {{x0, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x1, y0, 0}};
        footprint.setOpaqueQuad(engine::Mat4::IDENTITY, corners);
    }
}

} // namespace rendertest
