#pragma once

#include "engine/platform/GLDrawArea.h"

#include <cstdint>

namespace engine
{
namespace GL
{

// The right or top edge of a scissor box: origin + size, stopping at GLint's ends. The box of a node placed
// at an extreme (each value within 2^30 pixels of the origin) has an edge one past what a GLint holds.
inline GLint farEdge(GLint origin, GLsizei size)
{
    const int64_t edge = static_cast<int64_t>(origin) + size;
    return static_cast<GLint>(edge > INT32_MAX ? INT32_MAX : edge < INT32_MIN ? INT32_MIN : edge);
}

// The scissor test and box asked of GL, so that what code set with GL's own calls shows too; while a frame
// box is set (GL then holds its cut), the ones the callers of scissor and setScissorTest set.
bool queryScissorTest();
PixelRect queryScissorBox();

} // namespace GL
} // namespace engine
