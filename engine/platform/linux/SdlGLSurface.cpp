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
    // Through EGL on X11 as on Wayland, so the same Mesa GLES driver serves windowed and headless runs.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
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

    surface->_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!surface->_window)
    {
        log("SdlGLSurface: window failed: %s", SDL_GetError());
        return nullptr;
    }
    surface->_context = SDL_GL_CreateContext(surface->_window);
    if (!surface->_context)
    {
        log("SdlGLSurface: OpenGL ES 2.0 context failed: %s", SDL_GetError());
        return nullptr;
    }
    if (!surface->makeCurrent())
    {
        return nullptr;
    }
    // Text input runs only while the view holds the keyboard.
    SDL_StopTextInput();
    // The frame pacer sets the rate; waiting for vsync as well could halve it.
    SDL_GL_SetSwapInterval(0);
    return surface;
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
