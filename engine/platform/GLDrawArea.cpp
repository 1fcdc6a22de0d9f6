#include "engine/platform/GLDrawArea.h"

namespace engine
{
namespace GL
{

namespace
{

PixelRect s_viewport;
PixelRect s_scissorBox;
bool s_scissorTesting = false;

} // namespace

void viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    s_viewport = {x, y, width, height};
    glViewport(x, y, width, height);
}

void scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    s_scissorBox = {x, y, width, height};
    glScissor(x, y, width, height);
}

void setScissorTest(bool on)
{
    s_scissorTesting = on;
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

} // namespace GL
} // namespace engine
