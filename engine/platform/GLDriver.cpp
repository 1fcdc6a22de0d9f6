/*
 * Matches the GL_RENDERER string against Mesa's software rasterizer names; a null string counts as
 * no match.
 */
#include "engine/platform/GLDriver.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace engine
{
namespace GL
{

bool isSoftwareRasterizer()
{
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr &&
           (std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr);
}

} // namespace GL
} // namespace engine
