#include "engine/platform/linux/GLSurface.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace engine
{

bool GLSurface::readPixels(int x, int y, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > getWidth() - width || y > getHeight() - height)
    {
        return false;
    }
    if (!makeCurrent())
    {
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, getDefaultFramebuffer());
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!ok)
    {
        out.clear();
    }
    return ok;
}

} // namespace engine
