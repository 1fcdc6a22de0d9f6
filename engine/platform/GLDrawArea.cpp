/*
 * Keeps the callers' viewport and scissor state in file statics alongside GL's own, so it can be
 * read back without asking GL. While a frame box is set, GL's scissor holds the cut of that box
 * with the callers' scissor, and a change to either recomputes the cut. Clearing the frame box
 * hands the callers' state back to GL.
 */
#include "engine/platform/GLDrawArea.h"
#include "engine/platform/GLScissor.h"

#include <algorithm>

namespace engine
{
namespace GL
{

namespace
{

PixelRect s_viewport;
PixelRect s_scissorBox;
bool s_scissorTesting = false;
PixelRect s_frameBox;
bool s_inFrameBox = false;

// Sides are compared as edges, so frame box {0, 0, 100, 100} and scissor {80, 20, 50, 30} give
// {80, 20, 20, 30}. Boxes that do not meet give size 0, because glScissor rejects negative sizes.
PixelRect cutByFrameBox()
{
    if (!s_scissorTesting)
    {
        return s_frameBox;
    }
    const GLint x0 = std::max(s_frameBox.x, s_scissorBox.x);
    const GLint y0 = std::max(s_frameBox.y, s_scissorBox.y);
    const GLint x1 =
        std::min(farEdge(s_frameBox.x, s_frameBox.width), farEdge(s_scissorBox.x, s_scissorBox.width));
    const GLint y1 =
        std::min(farEdge(s_frameBox.y, s_frameBox.height), farEdge(s_scissorBox.y, s_scissorBox.height));
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

void applyFrameBox()
{
    const PixelRect box = cutByFrameBox();
    glScissor(box.x, box.y, box.width, box.height);
}

} // namespace

void viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    s_viewport = {x, y, width, height};
    glViewport(x, y, width, height);
}

void scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    s_scissorBox = {x, y, width, height};
    if (s_inFrameBox)
    {
        applyFrameBox();
        return;
    }
    glScissor(x, y, width, height);
}

void setScissorTest(bool on)
{
    s_scissorTesting = on;
    if (s_inFrameBox)
    {
        // GL's test stays enabled inside a frame box even when the callers turn theirs off; only
        // the cut changes.
        applyFrameBox();
        return;
    }
    if (on)
    {
        glEnable(GL_SCISSOR_TEST);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

const PixelRect& getViewport()
{
    return s_viewport;
}

const PixelRect& getScissorBox()
{
    return s_scissorBox;
}

bool isScissorTesting()
{
    return s_scissorTesting;
}

bool queryScissorTest()
{
    return s_inFrameBox ? s_scissorTesting : glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

PixelRect queryScissorBox()
{
    if (s_inFrameBox)
    {
        return s_scissorBox;
    }
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return {box[0], box[1], box[2], box[3]};
}

void setFrameBox(const PixelRect& box)
{
    if (!s_inFrameBox)
    {
        glEnable(GL_SCISSOR_TEST);
        s_inFrameBox = true;
    }
    s_frameBox = box;
    applyFrameBox();
}

void clearFrameBox()
{
    if (!s_inFrameBox)
    {
        return;
    }
    // Cleared first, so that setScissorTest below reaches GL instead of recomputing the cut.
    s_inFrameBox = false;
    glScissor(s_scissorBox.x, s_scissorBox.y, s_scissorBox.width, s_scissorBox.height);
    setScissorTest(s_scissorTesting);
}

bool getAppliedScissor(PixelRect& box)
{
    if (s_inFrameBox)
    {
        box = cutByFrameBox();
        return true;
    }
    // Filled in even when the result is false.
    box = s_scissorBox;
    return s_scissorTesting;
}

} // namespace GL
} // namespace engine
