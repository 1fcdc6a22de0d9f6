#include "engine/platform/linux/GLSurface.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/ChildEnvironment.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine
{

void GLSurface::configureDriver()
{
    // Mesa's llvmpipe (22.3, Debian 12) lets the drawing thread see a frame's fence as done, and free it,
    // while the last rasterizer thread to signal it is still inside the fence's mutex: that thread's
    // broadcast and unlock then write into freed memory, which now and then corrupts the heap (an abort in
    // free() at about one start in a few hundred on a loaded machine). Without threads of its own the
    // rasterizer signals the fence on the drawing thread. The value is read once, when the driver makes its
    // screen. It is the game's alone: the programs it starts get the user's value back.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const char* threads = std::getenv("LP_NUM_THREADS");
                       if (threads != nullptr && std::strcmp(threads, "0") != 0)
                       {
                           log("GLSurface: LP_NUM_THREADS=%s replaced by 0: the software rasterizer's "
                               "threads can free a frame's fence while it is in use",
                               threads);
                       }
                       ChildEnvironment::setForThisProcess("LP_NUM_THREADS", "0");
                   });
}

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
