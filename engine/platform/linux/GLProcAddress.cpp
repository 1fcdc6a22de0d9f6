/*
 * Looks up a GL function by name through EGL; null gives null.
 */
#include "engine/platform/GLProcAddress.h"

#include <EGL/egl.h>

namespace engine
{

GLProc getGLProcAddress(const char* name)
{
    return name ? reinterpret_cast<GLProc>(eglGetProcAddress(name)) : nullptr;
}

} // namespace engine
