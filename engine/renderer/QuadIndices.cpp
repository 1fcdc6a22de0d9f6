#include "engine/renderer/QuadIndices.h"

namespace engine
{

void fillQuadIndices(GLushort* out, int64_t quadCount)
{
    for (int64_t i = 0; i < quadCount; ++i, out += 6)
    {
        const GLushort v = static_cast<GLushort>(i * 4);
        out[0] = v;
        out[1] = static_cast<GLushort>(v + 1);
        out[2] = static_cast<GLushort>(v + 2);
        out[3] = static_cast<GLushort>(v + 3);
        out[4] = static_cast<GLushort>(v + 2);
        out[5] = static_cast<GLushort>(v + 1);
    }
}

} // namespace engine
