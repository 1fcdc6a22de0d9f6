#include "engine/platform/linux/SdlGLSurface.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <new>

namespace engine
{

std::unique_ptr<SdlGLSurface> SdlGLSurface::create(const std::string& title, int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        log("SdlGLSurface: refused window size %dx%d", width, height);
        return nullptr;
    }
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

    // On X11 a GLES context through GLX first: Mesa's software driver hands GLX frames to the server in
    // shared memory, while through EGL every frame crossed the X socket (an X server spent most of a core
    // taking them in). EGL where GLX cannot make one; Wayland always goes through EGL.
    for (const char* throughEgl : {"0", "1"})
    {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, throughEgl);
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, throughEgl);
        if (surface->open(title, width, height))
        {
            break;
        }
    }
    if (!surface->_context)
    {
        return nullptr;
    }
    // Text input runs only while the view holds the keyboard.
    SDL_StopTextInput();
    // The frame pacer sets the rate; waiting for vsync as well could halve it.
    SDL_GL_SetSwapInterval(0);
    return surface;
}

bool SdlGLSurface::open(const std::string& title, int width, int height)
{
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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
    if (_context)
    {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window)
    {
        SDL_DestroyWindow(_window);
    }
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
    if (_window)
    {
        SDL_GL_SwapWindow(_window);
    }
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
    return _window ? SDL_GetWindowID(_window) : 0;
}

} // namespace engine
