#pragma once

#include "engine/platform/linux/PlatformHost.h"

namespace qxtest
{

using Rgba8 = engine::PlatformHost::Pixel;

// The process's shared headless surface at 64 x 64 pixels, with the Director's projection and model-view
// set to the identity so that quad positions are clip coordinates.
class RenderTestContext
{
public:
    static constexpr int kSize = 64;

    // False when no headless context could be made.
    static bool ensure();
    // Clears the framebuffer to transparent black.
    static void clear();
    // Outside the frame a failure at the caller's line (see qxtest::framePixel).
    static Rgba8 pixelAt(int x, int y, const char* file = __builtin_FILE(), int line = __builtin_LINE());
};

} // namespace qxtest
