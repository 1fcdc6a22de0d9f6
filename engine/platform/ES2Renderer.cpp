/*
 * Takes ownership of a platform surface and keeps the GL facts the view needs: backing size,
 * formats and sample count. Creation makes the context current before any GL query, and resizing
 * and destruction make it current again, since GL calls act on whichever context is current.
 * Drawing and presenting are left to the surface's users.
 */
#include "engine/platform/ES2Renderer.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/GLSurface.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

namespace
{

bool hasExtension(const char* name)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString returns null when no context is current.
    if (!extensions)
    {
        return false;
    }
    const size_t length = std::strlen(name);
    // A plain substring search would also accept a longer name that merely begins with this one,
    // so a hit must be bounded by spaces or the string's ends; otherwise the search resumes one
    // character on.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
    {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
        {
            return true;
        }
    }
    return false;
}

void checkGLError(const char* routine, int line)
{
    // Reading the error also clears it, so a report names the first check reached after the
    // failure, not the failing call.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        std::printf("OpenGL error 0x%04X in %s %d\n", error, routine, line);
        std::fflush(stdout);
    }
}

} // namespace

unsigned int ES2Renderer::queryMaxSamples()
{
    if (!hasExtension("GL_APPLE_framebuffer_multisample"))
    {
        return 0;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamples);
    // Whatever the query left behind must not surface later as someone else's error.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    return maxSamples > 0 ? static_cast<unsigned int>(maxSamples) : 0;
}

std::unique_ptr<ES2Renderer> ES2Renderer::initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat,
                                                              bool multiSampling, unsigned int requestedSamples,
                                                              std::unique_ptr<engine::GLSurface> surface)
{
    // The surface is held by value, so on failure it is destroyed here and the caller does not get
    // it back.
    if (!surface || !surface->makeCurrent())
    {
        return nullptr;
    }
    std::unique_ptr<ES2Renderer> renderer(new (std::nothrow) ES2Renderer());
    if (!renderer)
    {
        return nullptr;
    }
    renderer->_surface = std::move(surface);
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    renderer->_multiSampling = multiSampling;
    if (multiSampling)
    {
        const unsigned int maxSamples = queryMaxSamples();
        // The smaller of request and maximum: asking for 4 where the extension is absent gives 0.
        renderer->_samplesToUse = requestedSamples < maxSamples ? requestedSamples : maxSamples;
        // The surfaces here carry no multisampled storage: the frame is drawn single-sampled either way,
        // which keeps windowed and headless pixels identical.
        renderer->_multiSampling = false;
        engine::log("ES2Renderer: drawing without multisampling (%u samples available)", maxSamples);
    }
    checkGLError("ES2Renderer::initWithDepthFormat", __LINE__);
    return renderer;
}

uint32_t ES2Renderer::defaultFrameBuffer() const
{
    return _surface ? _surface->getDefaultFramebuffer() : 0;
}

ES2Renderer::~ES2Renderer()
{
    // Deleting GL objects needs their context current. The surface is a member, so it is still
    // alive here and is released after this body.
    if (_surface && _surface->makeCurrent())
    {
        if (_msaaFramebuffer)
        {
            glDeleteFramebuffers(1, &_msaaFramebuffer);
        }
        if (_msaaColorbuffer)
        {
            glDeleteRenderbuffers(1, &_msaaColorbuffer);
        }
    }
}

bool ES2Renderer::resizeFromLayer()
{
    if (!_surface || !_surface->makeCurrent())
    {
        return false;
    }
    _backingWidth = _surface->getWidth();
    _backingHeight = _surface->getHeight();
    checkGLError("ES2Renderer::resizeFromLayer", __LINE__);

    // The caller's framebuffer binding is put back after the check, so a resize in the middle of
    // other GL work does not redirect its drawing. The backing size is updated even if the result
    // is false.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _surface->getDefaultFramebuffer());
    // A window's framebuffer is complete by construction; a surfaceless one is the surface's object.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    checkGLError("ES2Renderer::resizeFromLayer", __LINE__);
    return complete;
}

std::string ES2Renderer::description() const
{
    // The longest text is 57 characters, with two 11-character sizes, so 96 bytes hold it. The
    // cast keeps the low 32 bits of the address to fit the eight hex digits.
    char text[96];
    std::snprintf(text, sizeof(text), "<ES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}
