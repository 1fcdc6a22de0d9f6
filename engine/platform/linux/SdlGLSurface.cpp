#include "engine/platform/linux/SdlGLSurface.h"

#include "engine/core/Log.h"
#include "engine/platform/GLDriver.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace engine
{

namespace
{

// The first frames can all be one colour (the start-up picture's background): the probe waits for a frame
// that is not, this many at most.
constexpr int kProbedFrames = 120;

} // namespace

std::unique_ptr<SdlGLSurface> SdlGLSurface::create(const std::string& title, int width, int height,
                                                   const std::vector<uint32_t>& startUpPicture)
{
    if (width <= 0 || height <= 0)
    {
        log("SdlGLSurface: refused window size %dx%d", width, height);
        return nullptr;
    }
    configureDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        log("SdlGLSurface: SDL video failed: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlGLSurface> surface(new (std::nothrow) SdlGLSurface());
    if (!surface)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // Making a GL window loads the GL driver first (with Mesa's software driver, LLVM): a large part of the
    // start-up. The picture goes up before that, in a window without GL, and the GL window is then made on
    // the same window-system window; where that fails, the window is made afresh with GL.
    if (!startUpPicture.empty() && !surface->showStartUpPicture(title, width, height, startUpPicture))
    {
        surface->closeStartUpPicture();
    }
    if (!surface->openThroughEitherDriver(title, width, height) && surface->_pictureWindow)
    {
        log("SdlGLSurface: no GL context on the start-up picture's window; making a new window");
        surface->closeStartUpPicture();
        surface->openThroughEitherDriver(title, width, height);
    }
    if (!surface->_context)
    {
        return nullptr;
    }
    SDL_AddEventWatch(&SdlGLSurface::watchWindow, surface.get());
    // Text input runs only while the view holds the keyboard.
    SDL_StopTextInput();
    // The frame pacer sets the rate; waiting for vsync as well could halve it.
    SDL_GL_SetSwapInterval(0);
    return surface;
}

bool SdlGLSurface::openThroughEitherDriver(const std::string& title, int width, int height)
{
    // On X11 a GLES context through GLX first: Mesa's software driver hands GLX frames to the server in
    // shared memory, while through EGL every frame crossed the X socket (an X server spent most of a core
    // taking them in). EGL where GLX cannot make one; Wayland always goes through EGL.
    for (const char* throughEgl : {"0", "1"})
    {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, throughEgl);
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, throughEgl);
        if (open(title, width, height))
        {
            const bool software = GL::isSoftwareRasterizer();
            const bool throughGlx = std::strcmp(throughEgl, "0") == 0;
            _probesLeft = software && throughGlx ? kProbedFrames : 0;
            if (software && throughGlx)
            {
                findCopySubBuffer();
            }
            return true;
        }
    }
    return false;
}

bool SdlGLSurface::showStartUpPicture(const std::string& title, int width, int height,
                                      const std::vector<uint32_t>& picture)
{
    // Only X11 lets SDL wrap a window it made without GL in a GL window (a foreign window).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || picture.size() != static_cast<size_t>(width) * height)
    {
        return false;
    }
    // SDL's accelerated framebuffer would draw the picture through a GL renderer: the very load it is to
    // come before.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    _pictureWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                      height, SDL_WINDOW_SHOWN);
    SDL_Surface* target = _pictureWindow ? SDL_GetWindowSurface(_pictureWindow) : nullptr;
    SDL_Surface* source =
        target ? SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.data()), width, height, 32,
                                                    width * 4, SDL_PIXELFORMAT_RGB888)
               : nullptr;
    const bool shown = source && SDL_BlitSurface(source, nullptr, target, nullptr) == 0 &&
                       SDL_UpdateWindowSurface(_pictureWindow) == 0;
    SDL_FreeSurface(source);
    if (!shown)
    {
        log("SdlGLSurface: the start-up picture cannot be shown: %s", SDL_GetError());
        return false;
    }
    _pictureShownAt = std::chrono::steady_clock::now();
    return true;
}

void SdlGLSurface::closeStartUpPicture()
{
    if (_pictureWindow)
    {
        SDL_DestroyWindow(_pictureWindow);
        _pictureWindow = nullptr;
    }
    _pictureShownAt = {};
}

bool SdlGLSurface::open(const std::string& title, int width, int height)
{
    if (_pictureWindow)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(_pictureWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        {
            return false;
        }
        // A GL window of SDL's own on the picture's X window; the picture's keeps the window and its events.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        _window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(info.info.x11.window));
    }
    else
    {
        _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    }
    if (!_window)
    {
        log("SdlGLSurface: window failed: %s", SDL_GetError());
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (_context && makeCurrent())
    {
        return true;
    }
    log("SdlGLSurface: OpenGL ES 2.0 context failed: %s", SDL_GetError());
    if (_context)
    {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
        _context = nullptr;
    }
    // Its GL library goes with it, so the next try loads the other one.
    SDL_DestroyWindow(_window);
    _window = nullptr;
    return false;
}

SdlGLSurface::~SdlGLSurface()
{
    SDL_DelEventWatch(&SdlGLSurface::watchWindow, this);
    if (_context)
    {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window)
    {
        SDL_DestroyWindow(_window);
    }
    // After the GL window that wraps its window.
    closeStartUpPicture();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last subsystem gone: let SDL release what it holds process-wide (its D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
    {
        SDL_Quit();
    }
}

bool SdlGLSurface::makeCurrent()
{
    if (!_window || !_context)
    {
        return false;
    }
    if (SDL_GL_GetCurrentContext() == _context)
    {
        return true;
    }
    return SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) == 0;
}

void SdlGLSurface::present()
{
    if (!_window)
    {
        return;
    }
    if (_probesLeft > 0)
    {
        presentProbing();
        return;
    }
    const bool limited = _limited;
    _limited = false;
    // A window the window system has drawn over, or resized, takes the whole frame.
    if (limited && _keepsFrames && _copySubBuffer != nullptr && !_windowDamaged.exchange(false))
    {
        if (_changed.size() <= kMaxCopiedRects)
        {
            for (const GL::PixelRect& rect : _changed)
            {
                _copySubBuffer(_display, _drawable, rect.x, rect.y, rect.width, rect.height);
            }
            return;
        }
        // Each copy waits on the window system (tens of microseconds; the whole swap of a 640x960 window
        // took about 0.3 ms): many boxes go as the one around them, or as the whole frame.
        GLint x0 = _changed[0].x, y0 = _changed[0].y, x1 = x0 + _changed[0].width,
              y1 = y0 + _changed[0].height;
        for (const GL::PixelRect& rect : _changed)
        {
            x0 = std::min(x0, rect.x);
            y0 = std::min(y0, rect.y);
            x1 = std::max(x1, rect.x + rect.width);
            y1 = std::max(y1, rect.y + rect.height);
        }
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(_window, &width, &height);
        if (int64_t{x1 - x0} * (y1 - y0) * 4 <= int64_t{width} * height)
        {
            _copySubBuffer(_display, _drawable, x0, y0, x1 - x0, y1 - y0);
            return;
        }
    }
    _windowDamaged = false;
    SDL_GL_SwapWindow(_window);
}

void SdlGLSurface::limitNextPresent(const std::vector<GL::PixelRect>& changed)
{
    _changed = changed;
    _limited = true;
}

void SdlGLSurface::findCopySubBuffer()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(_window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return;
    }
    using QueryExtensions = const char* (*)(void* display, int screen);
    auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    const char* extensions = query != nullptr ? query(info.info.x11.display, 0) : nullptr;
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
    {
        return;
    }
    _copySubBuffer = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    _display = info.info.x11.display;
    _drawable = static_cast<unsigned long>(info.info.x11.window);
}

int SdlGLSurface::watchWindow(void* surface, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT)
    {
        switch (event->window.event)
        {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            static_cast<SdlGLSurface*>(surface)->_windowDamaged = true;
            break;
        default:
            break;
        }
    }
    return 0;
}

void SdlGLSurface::presentProbing()
{
    --_probesLeft;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    const bool read = framebuffer == 0 && readPixels(0, 0, getWidth(), getHeight(), before);
    SDL_GL_SwapWindow(_window);
    if (!read || !readPixels(0, 0, getWidth(), getHeight(), after))
    {
        return;
    }
    const auto* pixels = reinterpret_cast<const uint32_t*>(before.data());
    const size_t count = before.size() / 4;
    const bool oneColour = std::all_of(pixels, pixels + count, [&](uint32_t pixel) { return pixel == pixels[0]; });
    if (oneColour)
    {
        return;
    }
    _keepsFrames = before == after;
    _probesLeft = 0;
    log("SdlGLSurface: swaps %s the frame; %s", _keepsFrames ? "keep" : "do not keep",
        _keepsFrames ? "frames redraw only what changed" : "every frame is drawn whole");
}

int SdlGLSurface::getWidth() const
{
    int width = 0;
    int height = 0;
    if (_window)
    {
        SDL_GL_GetDrawableSize(_window, &width, &height);
    }
    return width;
}

int SdlGLSurface::getHeight() const
{
    int width = 0;
    int height = 0;
    if (_window)
    {
        SDL_GL_GetDrawableSize(_window, &width, &height);
    }
    return height;
}

uint32_t SdlGLSurface::getWindowId() const
{
    // SDL hands a window-system event to the first of its windows on that window.
    SDL_Window* events = _pictureWindow ? _pictureWindow : _window;
    return events ? SDL_GetWindowID(events) : 0;
}

bool SdlGLSurface::startUpPictureShownAt(std::chrono::steady_clock::time_point& when) const
{
    if (!_pictureWindow)
    {
        return false;
    }
    when = _pictureShownAt;
    return true;
}

} // namespace engine
