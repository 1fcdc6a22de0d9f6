#pragma once

#include "engine/platform/GLDrawArea.h"

#include <cstdint>
#include <vector>

namespace engine
{

// A current OpenGL ES 2.0 context and the framebuffer the engine treats as the default one: RGBA 8-bit
// colour, 24-bit depth and 8-bit stencil. In a window that is the window's own framebuffer (name 0); in a
// headless run it is an offscreen framebuffer object. Either way the pixels drawn are the same.
class GLSurface
{
public:
    virtual ~GLSurface() = default;

    virtual bool makeCurrent() = 0;
    // Shows the finished frame: a buffer swap in a window, a flush headless.
    virtual void present() = 0;
    // Whether the default framebuffer still holds the last frame's pixels after present().
    virtual bool keepsFrames() const { return false; }
    // The next present need only show these rectangles (none: nothing changed); see GLView.
    virtual void limitNextPresent(const std::vector<GL::PixelRect>& changed) { (void)changed; }

    // Where the text being typed is, in pixels from the top left: the input method opens its candidates
    // by it. Nothing where there is no input method.
    virtual void setTextInputBox(const GL::PixelRect& box) { (void)box; }

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    // The GL name of the default framebuffer: 0 for a window, the offscreen object headless.
    virtual uint32_t getDefaultFramebuffer() const = 0;
    virtual bool isHeadless() const = 0;

    // Sets, once and before any GL driver loads, what the driver reads from the environment: Mesa's
    // software rasterizer draws on the thread that calls GL, with no threads of its own. Each surface's
    // `create` calls it first.
    static void configureDriver();

    // Binds the default framebuffer and reads a rectangle of RGBA pixels, rows bottom-up as GL returns them.
    // False (and `out` empty) when the rectangle does not lie inside the surface or GL reports an error.
    bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>& out);
};

} // namespace engine
