#include "RenderTestContext.h"

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/renderer/GLExtensions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace qxtest
{

namespace
{

bool makeContext()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay != nullptr
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    {
        std::fprintf(stderr, "no EGL display\n");
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
    {
        std::fprintf(stderr, "no EGL config\n");
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        std::fprintf(stderr, "no current EGL context\n");
        return false;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, RenderTestContext::kSize, RenderTestContext::kSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        std::fprintf(stderr, "offscreen framebuffer incomplete\n");
        return false;
    }
    glViewport(0, 0, RenderTestContext::kSize, RenderTestContext::kSize);
    engine::glext::load();
    engine::Configuration::getInstance()->gatherGPUInfo();

    engine::Director* director = engine::Director::getInstance();
    director->loadIdentityMatrix(engine::MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW);
    return true;
}

} // namespace

bool RenderTestContext::ensure()
{
    static const bool made = makeContext();
    return made;
}

void RenderTestContext::clear()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

Rgba8 RenderTestContext::pixelAt(int x, int y)
{
    Rgba8 pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

} // namespace qxtest
