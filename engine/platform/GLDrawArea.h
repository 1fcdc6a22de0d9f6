#pragma once

#include <GLES2/gl2.h>

namespace engine
{
namespace GL
{

// A rectangle of the render target in pixels, from the bottom left.
struct PixelRect
{
    GLint x = 0;
    GLint y = 0;
    GLsizei width = 0;
    GLsizei height = 0;
};

// The viewport and the scissor test as last set through these, which also set GL. The renderer's work
// counter reads them for every draw it counts, where asking GL would cost more than the count. Code that
// changes them behind their back leaves the counter reading stale rectangles (what is drawn is the same).
// Main thread only.
void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void scissor(GLint x, GLint y, GLsizei width, GLsizei height);
void setScissorTest(bool on);

const PixelRect& getViewport();
const PixelRect& getScissorBox();
bool isScissorTesting();

} // namespace GL
} // namespace engine
