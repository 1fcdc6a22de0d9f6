/*
 * Gives GL a place to draw without a window: a context made current with no EGL surface, and a
 * framebuffer object that takes the default one's place. create runs configureDriver,
 * createContext and allocateStorage in that order, each step needing the one before. resize goes
 * through allocateStorage again, so the context and the GL names stay the same while the storage
 * is replaced. The methods that issue GL calls go through makeCurrent first, because GL acts on
 * whichever context is current on the calling thread.
 */
#include "engine/platform/linux/HeadlessGLSurface.h"

#include "engine/core/Log.h"
#include "engine/platform/GLDrawArea.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace engine
{

namespace
{

constexpr int kMaxSide = 16384;

// One EGL display for the process. It is never terminated: Mesa keeps per-display state that other
// contexts (and the GL driver mapping kept for the leak checker) still refer to.
EGLDisplay sharedDisplay()
{
    // Runs once, at the first call, and the outcome is kept: after a failure, later calls get
    // EGL_NO_DISPLAY again without a new attempt.
    static EGLDisplay display = [] {
        EGLDisplay found = EGL_NO_DISPLAY;
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        // The query on no display returns null where EGL has no client extensions, so the pointer
        // is tested before the search.
        if (clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
        {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay)
            {
                found = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            }
        }
        if (found == EGL_NO_DISPLAY)
        {
            // EGL_PLATFORM=surfaceless in the environment makes the default display surfaceless too.
            found = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (found != EGL_NO_DISPLAY && !eglInitialize(found, &major, &minor))
        {
            log("HeadlessGLSurface: eglInitialize failed (0x%04X)", static_cast<unsigned>(eglGetError()));
            found = EGL_NO_DISPLAY;
        }
        return found;
    }();
    return display;
}

} // namespace

std::unique_ptr<HeadlessGLSurface> HeadlessGLSurface::create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    {
        log("HeadlessGLSurface: refused surface size %dx%d", width, height);
        return nullptr;
    }
    // Has to come before createContext, whose first use of EGL can load the driver that reads the
    // environment.
    configureDriver();
    std::unique_ptr<HeadlessGLSurface> surface(new (std::nothrow) HeadlessGLSurface());
    if (!surface || !surface->createContext() || !surface->allocateStorage(width, height))
    {
        return nullptr;
    }
    return surface;
}

bool HeadlessGLSurface::createContext()
{
    EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        log("HeadlessGLSurface: no EGL display");
        return false;
    }
    // The bound API decides what kind of context eglCreateContext makes, and EGL's initial choice
    // is OpenGL ES only by default on each thread, so it is set explicitly.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        log("HeadlessGLSurface: OpenGL ES is not available through EGL");
        return false;
    }
    // The surfaceless platform offers no configs; a context without one is then the way.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        log("HeadlessGLSurface: eglCreateContext failed (0x%04X)", static_cast<unsigned>(eglGetError()));
        return false;
    }
    // Stored before the context is made current: if that fails, create drops the surface and the
    // destructor still finds the context to destroy.
    _context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        log("HeadlessGLSurface: eglMakeCurrent failed (0x%04X)", static_cast<unsigned>(eglGetError()));
        return false;
    }
    return true;
}

bool HeadlessGLSurface::allocateStorage(int width, int height)
{
    if (!makeCurrent())
    {
        return false;
    }
    // The names are generated on the first call only. A resize gives the same renderbuffers new
    // storage, so the name from getDefaultFramebuffer stays valid.
    if (_framebuffer == 0)
    {
        glGenFramebuffers(1, &_framebuffer);
        glGenRenderbuffers(1, &_colorBuffer);
        glGenRenderbuffers(1, &_depthStencilBuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    // OpenGL ES 2.0 has no combined attachment point, so the one packed buffer is attached twice,
    // as depth and as stencil.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    GLenum error = glGetError();
    // The first error is kept for the test and the log; the rest are drained so that they do not
    // show up in a later, unrelated check.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR)
    {
        log("HeadlessGLSurface: framebuffer %dx%d incomplete (status 0x%04X, error 0x%04X)", width, height,
            status, error);
        return false;
    }
    _width = width;
    _height = height;
    // Start from the state a fresh window has: its framebuffer bound, a full viewport, cleared to black.
    GL::viewport(0, 0, width, height);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClearDepthf(1.f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

bool HeadlessGLSurface::resize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    {
        log("HeadlessGLSurface: refused surface size %dx%d", width, height);
        return false;
    }
    return allocateStorage(width, height);
}

HeadlessGLSurface::~HeadlessGLSurface()
{
    if (!_context)
    {
        return;
    }
    EGLDisplay display = sharedDisplay();
    // The names belong to this context, so deleting them while another one is current would hit
    // that context's objects instead.
    if (makeCurrent())
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (_framebuffer)
        {
            glDeleteFramebuffers(1, &_framebuffer);
        }
        if (_colorBuffer)
        {
            glDeleteRenderbuffers(1, &_colorBuffer);
        }
        if (_depthStencilBuffer)
        {
            glDeleteRenderbuffers(1, &_depthStencilBuffer);
        }
    }
    // EGL only marks a context for deletion while it is current; releasing it first lets the
    // destroy take effect at once.
    if (eglGetCurrentContext() == static_cast<EGLContext>(_context))
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, static_cast<EGLContext>(_context));
}

bool HeadlessGLSurface::makeCurrent()
{
    if (!_context)
    {
        return false;
    }
    EGLContext context = static_cast<EGLContext>(_context);
    // The switch is skipped when the context is already current, since eglMakeCurrent costs a
    // flush even then.
    if (eglGetCurrentContext() != context &&
        !eglMakeCurrent(sharedDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        return false;
    }
    return true;
}

void HeadlessGLSurface::present()
{
    if (makeCurrent())
    {
        // There are no buffers to swap; the flush sends the queued commands on without waiting for
        // them to finish.
        glFlush();
    }
}

} // namespace engine
