/*
 * Looks up the optional OES entry points of the current context and publishes them as function
 * pointers that callers test before use. load() needs a current context: it clears the pointers,
 * then fills a group only when its extension is listed and every function of the group resolves.
 * The queries further down read those pointers, so they answer false until load() has found
 * something.
 */
#include "engine/renderer/GLExtensions.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GLProcAddress.h"

#include <cstring>

namespace engine
{
namespace glext
{

PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;

namespace
{
bool s_loaded = false;
}

bool hasExtension(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all == nullptr || name == nullptr || *name == '\0')
    {
        return false;
    }
    const size_t length = std::strlen(name);
    // A substring hit is not enough: "GL_OES_mapbuffer" would also be found at the start of a
    // longer name. Stepping over a rejected hit whole loses nothing, since an extension name holds
    // no space a new word could start after.
    for (const char* p = std::strstr(all, name); p != nullptr; p = std::strstr(p + length, name))
    {
        // The start of the text is tested first, so the byte before it is never read.
        const bool startsWord = p == all || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
        {
            return true;
        }
    }
    return false;
}

bool load()
{
    if (glGetString(GL_EXTENSIONS) == nullptr)
    {
        return false;
    }
    // Cleared first, so a context without an extension does not keep pointers found for an earlier
    // one.
    genVertexArrays = nullptr;
    bindVertexArray = nullptr;
    deleteVertexArrays = nullptr;
    mapBuffer = nullptr;
    unmapBuffer = nullptr;

    if (hasExtension("GL_OES_vertex_array_object"))
    {
        auto gen = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(getGLProcAddress("glGenVertexArraysOES"));
        auto bind = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(getGLProcAddress("glBindVertexArrayOES"));
        auto del =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(getGLProcAddress("glDeleteVertexArraysOES"));
        // All three or none: the queries below test bindVertexArray alone and take the other two
        // as present.
        if (gen != nullptr && bind != nullptr && del != nullptr)
        {
            genVertexArrays = gen;
            bindVertexArray = bind;
            deleteVertexArrays = del;
        }
    }
    if (hasExtension("GL_OES_mapbuffer"))
    {
        auto map = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(getGLProcAddress("glMapBufferOES"));
        auto unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(getGLProcAddress("glUnmapBufferOES"));
        if (map != nullptr && unmap != nullptr)
        {
            mapBuffer = map;
            unmapBuffer = unmap;
        }
    }
    s_loaded = true;
    return true;
}

bool isLoaded()
{
    return s_loaded;
}

bool hasVertexArrayObject()
{
    return bindVertexArray != nullptr && Configuration::getInstance()->supportsShareableVAO();
}

bool hasMapBuffer()
{
    return mapBuffer != nullptr;
}

bool useVertexArrayObjects()
{
    return bindVertexArray != nullptr && Configuration::getInstance()->supportsShareableVAO();
}

} // namespace glext
} // namespace engine
