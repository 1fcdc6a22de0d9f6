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
// The scissor box and test as the callers of scissor and setScissorTest set them.
const PixelRect& getScissorBox();
bool isScissorTesting();

// A frame drawn in part draws each of its boxes under a scissor box of its own. While one is set, GL tests
// against the part of it inside the callers' scissor box (when their test is on); what the callers set and
// read above stays theirs, so a node that clips to its rectangle clips inside each box as it would whole.
void setFrameBox(const PixelRect& box);
void clearFrameBox();
// The box GL tests fragments against now (the frame box's cut included); false when the test is off.
bool getAppliedScissor(PixelRect& box);

} // namespace GL
} // namespace engine
