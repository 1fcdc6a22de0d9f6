#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace qxtest
{

struct Rgba8
{
    uint8_t r, g, b, a;
};

// A surfaceless OpenGL ES 2.0 context made current once per process, drawing into a 64 x 64 offscreen
// framebuffer; the Director's projection is the identity, so positions are clip coordinates.
class RenderTestContext
{
public:
    static constexpr int kSize = 64;

    // False when no context could be made.
    static bool ensure();
    // Clears the framebuffer to transparent black.
    static void clear();
    static Rgba8 pixelAt(int x, int y);
};

} // namespace qxtest
