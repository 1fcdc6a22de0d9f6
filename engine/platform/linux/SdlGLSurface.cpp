#include "engine/platform/linux/SdlGLSurface.h"

#include "engine/core/Log.h"
#include "engine/platform/GLDriver.h"
#include "engine/platform/Image.h"
#include "engine/platform/WindowFit.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace engine
{

namespace
{

// The first frames can all be one colour (the start-up picture's background): the probe waits for a frame
// that is not, this many at most.
constexpr int kProbedFrames = 120;

// Swaps after a resize before a probe judges one again.
constexpr int kFramesSettling = 2;

// GLX_EXT_buffer_age's attribute (its header is the desktop GL one).
constexpr int kGlxBackBufferAge = 0x20F4;

// The smallest window: a quarter of the screen's size each way.
constexpr int kMinimumShare = 4;

// The X server's resources (what xrdb loaded: Xft.dpi among them), or empty without an X display.
std::string desktopResources()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        return {};
    }
    const char* resources = XResourceManagerString(display);
    std::string text = resources != nullptr ? resources : "";
    XCloseDisplay(display);
    return text;
}

WindowFit::PixelSize usableArea(int display, SDL_Rect& bounds)
{
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 && SDL_GetDisplayBounds(display, &bounds) != 0)
    {
        bounds = SDL_Rect{0, 0, 0, 0};
    }
    return WindowFit::PixelSize{bounds.w, bounds.h};
}

std::string gIconFile;

// The icon file as a window takes it (0xAARRGGBB, straight alpha); empty, with a log line, when it is not a
// square RGBA picture.
std::vector<uint32_t> loadIcon(const std::string& file, int& size)
{
    std::vector<uint32_t> pixels;
    Image* image = new (std::nothrow) Image();
    if (image == nullptr)
    {
        return pixels;
    }
    size = image->initWithImageFile(file) ? image->getWidth() : 0;
    if (size > 0 && image->getHeight() == size && image->getRenderFormat() == PixelFormat::RGBA8888 &&
        image->getData() != nullptr && image->getDataLen() >= static_cast<ssize_t>(size) * size * 4)
    {
        const unsigned char* texel = image->getData();
        pixels.resize(static_cast<size_t>(size) * size);
        for (uint32_t& pixel : pixels)
        {
            uint32_t r = texel[0];
            uint32_t g = texel[1];
            uint32_t b = texel[2];
            const uint32_t a = texel[3];
            if (image->hasPremultipliedAlpha() && a > 0)
            {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            pixel = (a << 24) | (r << 16) | (g << 8) | b;
            texel += 4;
        }
    }
    else
    {
        size = 0;
        log("SdlGLSurface: %s cannot be the window's icon", file.c_str());
    }
    image->release();
    return pixels;
}

// On X11 SDL sets _NET_WM_ICON, which window managers follow whenever it changes.
void setIcon(SDL_Window* window, std::vector<uint32_t>& icon, int size)
{
    if (window == nullptr || size <= 0 || icon.size() != static_cast<size_t>(size) * size)
    {
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
    {
        log("SdlGLSurface: the window's icon cannot be set: %s", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// Where a window of `size` opens: the display where the remembered place is, else the one under the pointer,
// else the first; `placeKept` tells whether it is the remembered place's.
int openingDisplay(const SdlWindowRequest& request, WindowFit::PixelSize size, bool& placeKept)
{
    std::vector<WindowFit::PixelBox> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
    {
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(i, &bounds);
        displays.push_back(WindowFit::PixelBox{bounds.x, bounds.y, bounds.w, bounds.h});
    }
    const WindowFit::PixelBox remembered =
        request.placed ? WindowFit::PixelBox{request.x, request.y, size.width, size.height}
                       : WindowFit::PixelBox{};
    WindowFit::PixelPoint pointer;
    SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
    return std::max(0, WindowFit::openingDisplay(displays, remembered, &pointer, &placeKept));
}

// The window-creation flags: full screen and maximised from the start, shown (a full-screen window hidden
// until showFullScreen shows it).
uint32_t creationFlags(uint32_t opening)
{
    return opening | ((opening & SDL_WINDOW_FULLSCREEN) != 0 ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
}

// SDL puts a window in full screen only once it is shown, so the window manager first shows it framed: the
// state is set on the window before it is first mapped, as the window manager's protocol (EWMH) lets a
// client choose how it is first shown. The window manager keeps the size it was made at for the way out.
void showFullScreen(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    {
        Display* display = info.info.x11.display;
        Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreen), 1);
    }
    SDL_ShowWindow(window);
    // SDL reads the full-screen size from the events that came before the window showed (they stay queued
    // for the input).
    SDL_PumpEvents();
}

} // namespace

std::unique_ptr<SdlGLSurface> SdlGLSurface::create(const std::string& title, int width, int height,
                                                   const std::vector<uint32_t>& startUpPicture,
                                                   const WindowRequest& request)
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
    if (!gIconFile.empty())
    {
        surface->_icon = loadIcon(gIconFile, surface->_iconSize);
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

    // The window's size and place before its frame is known; fitToDisplay fits them once it is.
    const WindowFit::PixelSize asked{request.width, request.height};
    surface->_openingDisplay = openingDisplay(
        request, asked.width > 0 && asked.height > 0 ? asked : WindowFit::PixelSize{width, height},
        surface->_placeKept);
    SDL_Rect usable;
    const WindowFit::PixelSize room = usableArea(surface->_openingDisplay, usable);
    const std::string resources = desktopResources();
    const int scale = WindowFit::desktopScale(std::getenv("GDK_SCALE"), resources.c_str());
    const WindowFit::PixelSize opening =
        WindowFit::windowSize(WindowFit::PixelSize{width, height}, room, scale, asked);
    const WindowFit::PixelPoint place{request.x, request.y};
    const WindowFit::PixelPoint at =
        WindowFit::placeIn(WindowFit::PixelBox{usable.x, usable.y, usable.w, usable.h}, WindowFit::Frame{},
                           opening, surface->_placeKept ? &place : nullptr);
    surface->_openingX = at.x;
    surface->_openingY = at.y;
    // Made so from the start: a window switched after showing is seen framed first.
    surface->_openingFlags = request.fullScreen  ? SDL_WINDOW_FULLSCREEN_DESKTOP
                             : request.maximized ? SDL_WINDOW_MAXIMIZED
                                                 : 0;
    surface->_maximizedUnderFullScreen = request.fullScreen && request.maximized;
    surface->_maximizing = request.maximized && !request.fullScreen;
    surface->_fullScreenSinceMade = request.fullScreen;
    surface->_windowedWidth = surface->_openedWidth = opening.width;
    surface->_windowedHeight = surface->_openedHeight = opening.height;
    surface->_windowedX = surface->_priorX = at.x;
    surface->_windowedY = surface->_priorY = at.y;
    surface->_priorWidth = opening.width;
    surface->_priorHeight = opening.height;
    const int screenWidth = width;
    const int screenHeight = height;
    width = opening.width;
    height = opening.height;

    // Making a GL window loads the GL driver first (with Mesa's software driver, LLVM): a large part of the
    // start-up. The picture goes up before that, in a window without GL, and the GL window is then made on
    // the same window-system window; where that fails, the window is made afresh with GL.
    if (!startUpPicture.empty() &&
        !surface->showStartUpPicture(title, width, height, screenWidth, screenHeight, startUpPicture))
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
    surface->fitToDisplay(screenWidth, screenHeight, request);
    // Text input runs only while the view holds the keyboard.
    SDL_StopTextInput();
    // The frame pacer sets the rate; waiting for vsync as well could halve it.
    SDL_GL_SetSwapInterval(0);
    return surface;
}

void SdlGLSurface::setIconFile(const std::string& file)
{
    gIconFile = file;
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
            findContextPath();
            const bool throughGlx = _throughGlx;
            _probesLeft = software && throughGlx && _bufferAge < 0 ? kProbedFrames : 0;
            if (software && throughGlx)
            {
                findCopySubBuffer();
            }
            return true;
        }
    }
    return false;
}

bool SdlGLSurface::showStartUpPicture(const std::string& title, int windowWidth, int windowHeight, int width,
                                      int height, const std::vector<uint32_t>& picture)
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
    _pictureWindow =
        SDL_CreateWindow(title.c_str(), _openingX, _openingY, windowWidth, windowHeight,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | creationFlags(_openingFlags));
    setIcon(_pictureWindow, _icon, _iconSize);
    if (_pictureWindow != nullptr && (_openingFlags & SDL_WINDOW_FULLSCREEN) != 0)
    {
        showFullScreen(_pictureWindow);
    }
    SDL_Surface* target = _pictureWindow ? SDL_GetWindowSurface(_pictureWindow) : nullptr;
    SDL_Surface* source =
        target ? SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.data()), width, height, 32,
                                                    width * 4, SDL_PIXELFORMAT_RGB888)
               : nullptr;
    // Placed as the game's picture will be.
    const WindowFit::PixelBox place = target
                                          ? WindowFit::pictureIn(WindowFit::PixelSize{target->w, target->h},
                                                                 WindowFit::PixelSize{width, height})
                                          : WindowFit::PixelBox{};
    SDL_Rect box{place.x, place.y, place.width, place.height};
    const bool same = target && box.w == width && box.h == height;
    const bool shown = source && SDL_FillRect(target, nullptr, 0) == 0 &&
                       (same ? SDL_BlitSurface(source, nullptr, target, &box)
                             : SDL_BlitScaled(source, nullptr, target, &box)) == 0 &&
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
        // It reads full screen from the X window as its own: SDL would then keep the X window full screen
        // for it whenever the picture's window leaves it.
        if (_window != nullptr && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0)
        {
            SDL_SetWindowFullscreen(_window, 0);
        }
        if (_window != nullptr && SDL_GetKeyboardFocus() == _window)
        {
            // SDL gives its keyboard focus to a window made while the window system's focus is on it, yet
            // hands the shared window's focus events to the picture's: the first loss of the focus then
            // reached neither (no background). The picture's window is told of the focus it has as the window
            // system tells it, through this connection's own event queue; nothing goes to the server.
            XEvent focus{};
            focus.xfocus.type = FocusIn;
            focus.xfocus.display = info.info.x11.display;
            focus.xfocus.window = info.info.x11.window;
            focus.xfocus.mode = NotifyNormal;
            focus.xfocus.detail = NotifyNonlinear;
            XPutBackEvent(info.info.x11.display, &focus);
        }
        int shownWidth = 0;
        int shownHeight = 0;
        SDL_GetWindowSize(_pictureWindow, &shownWidth, &shownHeight);
        _sharedWidth = shownWidth;
        _sharedHeight = shownHeight;
    }
    else
    {
        _window = SDL_CreateWindow(title.c_str(), _openingX, _openingY, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                       creationFlags(_openingFlags));
        setIcon(_window, _icon, _iconSize);
        if (_window != nullptr && (_openingFlags & SDL_WINDOW_FULLSCREEN) != 0)
        {
            showFullScreen(_window);
        }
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

bool SdlGLSurface::keepsFrames() const
{
    if (_windowDamaged)
    {
        return false;
    }
    return _bufferAge >= 0 ? _bufferAge == 1 : _keepsFrames && _probesLeft == 0;
}

void SdlGLSurface::present()
{
    if (!_window)
    {
        return;
    }
    const bool limited = _limited;
    _limited = false;
    if (_windowResized.exchange(false))
    {
        // The driver takes the new size at one of the next swaps: no probe judges those. (Once judged, a
        // driver's way of swapping stays: reading a window back while it changes size could crash Mesa's
        // software driver, so the probe is not run again.)
        _framesSinceResize = 0;
    }
    else if (_framesSinceResize < kFramesSettling)
    {
        ++_framesSinceResize;
    }
    if (_probesLeft > 0)
    {
        _windowDamaged = false;
        presentProbing();
        return;
    }
    // A frame drawn in part reaches the window as its boxes, unless the window system has drawn over the
    // window or resized it since the frame began: that frame is swapped whole and the next drawn whole.
    if (limited && _copySubBuffer != nullptr && !_windowDamaged && !serverSizeChanged())
    {
        if (_changed.size() <= kMaxCopiedRects)
        {
            for (const GL::PixelRect& rect : _changed)
            {
                _copySubBuffer(_display, _drawable, rect.x, rect.y, rect.width, rect.height);
            }
            // The back buffer is untouched: it still holds the frame shown.
            _bufferAge = _bufferAge >= 0 ? 1 : -1;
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
        if (int64_t{x1 - x0} * (y1 - y0) * 4 <= int64_t{getWidth()} * getHeight())
        {
            _copySubBuffer(_display, _drawable, x0, y0, x1 - x0, y1 - y0);
            _bufferAge = _bufferAge >= 0 ? 1 : -1;
            return;
        }
    }
    // Only a frame drawn whole clears the damage: one drawn in part before it came still needs its whole
    // successor.
    if (!limited)
    {
        _windowDamaged = false;
    }
    SDL_GL_SwapWindow(_window);
    if (_bufferAge >= 0)
    {
        _bufferAge = queryBufferAge();
    }
}

void SdlGLSurface::limitNextPresent(const std::vector<GL::PixelRect>& changed)
{
    _changed = changed;
    _limited = true;
}

void SdlGLSurface::findContextPath()
{
    _throughGlx = false;
    _bufferAge = -1;
    _glxQueryDrawable = nullptr;
    _eglDisplay = nullptr;
    _eglSurface = nullptr;
    // The context in use says which way it was made, whatever the hints asked for.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
    {
        EGLDisplay display = eglGetCurrentDisplay();
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions != nullptr && std::strstr(extensions, "EGL_EXT_buffer_age") != nullptr)
        {
            _eglDisplay = display;
            _eglSurface = eglGetCurrentSurface(EGL_DRAW);
        }
    }
    else
    {
        using CurrentContext = void* (*)();
        auto current = reinterpret_cast<CurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
        _throughGlx = current != nullptr && current() != nullptr;
        auto currentDisplay = reinterpret_cast<CurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
        using QueryExtensions = const char* (*)(void* display, int screen);
        auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        void* display = _throughGlx && currentDisplay != nullptr ? currentDisplay() : nullptr;
        const char* extensions = display != nullptr && query != nullptr ? query(display, 0) : nullptr;
        if (extensions != nullptr && std::strstr(extensions, "GLX_EXT_buffer_age") != nullptr)
        {
            _glxQueryDrawable = reinterpret_cast<GlxQueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
        }
    }
    if (_eglSurface != nullptr || _glxQueryDrawable != nullptr)
    {
        _bufferAge = std::max(queryBufferAge(), 0);
    }
    log("SdlGLSurface: the context was made through %s; %s", _throughGlx ? "GLX" : "EGL",
        _bufferAge >= 0 ? "the driver tells the back buffer's age" : "the driver tells no buffer age");
}

bool SdlGLSurface::serverSizeChanged()
{
    // The driver takes the window's size from the X server when it checks its buffers, SDL only once it
    // reads the server's event: a copy of boxes laid out for the old size can reach past the driver's new
    // buffer (an X error that ends the program). Such a frame is swapped whole and the next drawn whole.
    // The driver asks on this same connection, so a size it has seen comes after the server's event for
    // it, which is then in the queue unless SDL has read it (and marked the window damaged): the queue is
    // looked through, without the round trip to the server that asking for the size costs every frame.
    struct Seen
    {
        unsigned long window;
        int width;
        int height;
        bool differs;
    } seen{_drawable, getWidth(), getHeight(), false};
    XEvent event;
    XCheckIfEvent(
        static_cast<Display*>(_display), &event,
        [](Display*, XEvent* queued, XPointer arg) -> Bool
        {
            auto* s = reinterpret_cast<Seen*>(arg);
            if (queued->type == ConfigureNotify && queued->xconfigure.window == s->window &&
                (queued->xconfigure.width != s->width || queued->xconfigure.height != s->height))
            {
                s->differs = true;
            }
            // Nothing is taken from the queue: SDL still reads every event.
            return False;
        },
        reinterpret_cast<XPointer>(&seen));
    if (seen.differs)
    {
        _windowDamaged = true;
        return true;
    }
    return false;
}

bool SdlGLSurface::drawableIs(int width, int height) const
{
    // The X server's size of the window, which the driver's buffers follow, against SDL's, which follows it
    // only once the window system's event is read: reading back between the two is not safe.
    using CurrentDisplay = void* (*)();
    using CurrentDrawable = unsigned long (*)();
    using QueryDrawable = void (*)(void* display, unsigned long drawable, int attribute, unsigned int* value);
    static const auto display =
        reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    static const auto drawable =
        reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    static const auto query = reinterpret_cast<QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
    if (display == nullptr || drawable == nullptr || query == nullptr)
    {
        return false;
    }
    constexpr int kGlxWidth = 0x801D;
    constexpr int kGlxHeight = 0x801E;
    unsigned int drawableWidth = 0;
    unsigned int drawableHeight = 0;
    query(display(), drawable(), kGlxWidth, &drawableWidth);
    query(display(), drawable(), kGlxHeight, &drawableHeight);
    return static_cast<int>(drawableWidth) == width && static_cast<int>(drawableHeight) == height;
}

int SdlGLSurface::queryBufferAge() const
{
    if (_eglSurface != nullptr)
    {
        EGLint age = 0;
        return eglQuerySurface(_eglDisplay, _eglSurface, EGL_BUFFER_AGE_EXT, &age) == EGL_TRUE ? age : 0;
    }
    if (_glxQueryDrawable != nullptr)
    {
        using CurrentDisplay = void* (*)();
        using CurrentDrawable = unsigned long (*)();
        static const auto display =
            reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
        static const auto drawable =
            reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
        if (display == nullptr || drawable == nullptr)
        {
            return 0;
        }
        unsigned int age = 0;
        _glxQueryDrawable(display(), drawable(), kGlxBackBufferAge, &age);
        return static_cast<int>(age);
    }
    return -1;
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
    // The size check looks for the window's ConfigureNotify events: asked for here too, with SDL's.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(static_cast<Display*>(_display), _drawable, &attributes) != 0)
    {
        XSelectInput(static_cast<Display*>(_display), _drawable,
                     attributes.your_event_mask | StructureNotifyMask);
    }
}

int SdlGLSurface::watchWindow(void* surface, SDL_Event* event)
{
    if (event->type != SDL_WINDOWEVENT)
    {
        return 0;
    }
    auto* self = static_cast<SdlGLSurface*>(surface);
    switch (event->window.event)
    {
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        self->_windowResized = true;
        // SDL hands the shared window-system window's events to either of its two windows on it.
        if (self->_pictureWindow != nullptr && event->window.data1 > 0 && event->window.data2 > 0)
        {
            self->_sharedWidth = event->window.data1;
            self->_sharedHeight = event->window.data2;
        }
        if (SDL_Window* window = self->eventsWindow())
        {
            const uint32_t flags = SDL_GetWindowFlags(window);
            int width = 0;
            int height = 0;
            self->getWindowSize(width, height);
            if ((flags & SDL_WINDOW_MAXIMIZED) != 0)
            {
                self->_maximizing = false;
            }
            if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) == 0 && !self->_maximizing &&
                (width != self->_windowedWidth || height != self->_windowedHeight))
            {
                self->_priorWidth = self->_windowedWidth;
                self->_priorHeight = self->_windowedHeight;
                self->_windowedWidth = width;
                self->_windowedHeight = height;
            }
        }
        self->_windowDamaged = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (SDL_Window* window = self->eventsWindow())
        {
            int x = 0;
            int y = 0;
            SDL_GetWindowPosition(window, &x, &y);
            if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) == 0 &&
                !self->_maximizing && (x != self->_windowedX || y != self->_windowedY))
            {
                self->_priorX = self->_windowedX;
                self->_priorY = self->_windowedY;
                self->_windowedX = x;
                self->_windowedY = y;
            }
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The window manager may tell of the maximised size and place before of the state: taken then for
        // the ones out of it, they go back to those before.
        if (self->_maximizing)
        {
            self->_maximizing = false;
        }
        else if (SDL_Window* window = self->eventsWindow())
        {
            int width = 0;
            int height = 0;
            int x = 0;
            int y = 0;
            self->getWindowSize(width, height);
            SDL_GetWindowPosition(window, &x, &y);
            if (width == self->_windowedWidth && height == self->_windowedHeight)
            {
                self->_windowedWidth = self->_priorWidth;
                self->_windowedHeight = self->_priorHeight;
            }
            if (x == self->_windowedX && y == self->_windowedY)
            {
                self->_windowedX = self->_priorX;
                self->_windowedY = self->_priorY;
            }
        }
        self->_windowDamaged = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        self->_windowDamaged = true;
        break;
    default:
        break;
    }
    return 0;
}

void SdlGLSurface::presentProbing()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    const int width = getWidth();
    const int height = getHeight();
    --_probesLeft;
    const bool judged = _framesSinceResize >= kFramesSettling && drawableIs(width, height);
    const bool read = judged && framebuffer == 0 && readPixels(0, 0, width, height, _probeBefore);
    SDL_GL_SwapWindow(_window);
    if (!read || getWidth() != width || getHeight() != height || _windowResized ||
        !readPixels(0, 0, width, height, _probeAfter))
    {
        return;
    }
    const auto* pixels = reinterpret_cast<const uint32_t*>(_probeBefore.data());
    const size_t count = _probeBefore.size() / 4;
    const bool oneColour = std::all_of(pixels, pixels + count, [&](uint32_t pixel) { return pixel == pixels[0]; });
    if (oneColour)
    {
        return;
    }
    _keepsFrames = _probeBefore == _probeAfter;
    _probesLeft = 0;
    std::vector<uint8_t>().swap(_probeBefore);
    std::vector<uint8_t>().swap(_probeAfter);
    log("SdlGLSurface: swaps %s the frame; %s", _keepsFrames ? "keep" : "do not keep",
        _keepsFrames ? "frames redraw only what changed" : "every frame is drawn whole");
}

int SdlGLSurface::getWidth() const
{
    int width = 0;
    int height = 0;
    if (_pictureWindow)
    {
        // X11's window coordinates are pixels.
        return _sharedWidth;
    }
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
    if (_pictureWindow)
    {
        return _sharedHeight;
    }
    if (_window)
    {
        SDL_GL_GetDrawableSize(_window, &width, &height);
    }
    return height;
}

void SdlGLSurface::getWindowSize(int& width, int& height) const
{
    width = 0;
    height = 0;
    if (_pictureWindow)
    {
        width = _sharedWidth;
        height = _sharedHeight;
    }
    else if (_window)
    {
        SDL_GetWindowSize(_window, &width, &height);
    }
}

void SdlGLSurface::setFullScreen(bool fullScreen)
{
    SDL_Window* window = eventsWindow();
    if (window == nullptr || fullScreen == isFullScreen())
    {
        return;
    }
    if (fullScreen)
    {
        _maximizedUnderFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    }
    else if (_window != window && _window != nullptr && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0)
    {
        // The GL window on the same X window, where SDL has told it of full screen: SDL would keep the X
        // window full screen for it.
        SDL_SetWindowFullscreen(_window, 0);
    }
    // SDL waits on the window manager's answer while it switches, reading the events that come meanwhile: the
    // sizes and places they tell are its steps, never the windowed ones.
    const int windowedWidth = _windowedWidth;
    const int windowedHeight = _windowedHeight;
    const int windowedX = _windowedX;
    const int windowedY = _windowedY;
    if (SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    {
        log("SdlGLSurface: full screen %s failed: %s", fullScreen ? "on" : "off", SDL_GetError());
    }
    else if (!fullScreen)
    {
        _windowedWidth = windowedWidth;
        _windowedHeight = windowedHeight;
        _windowedX = windowedX;
        _windowedY = windowedY;
        if (_maximizedUnderFullScreen)
        {
            _maximizing = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) == 0;
            SDL_MaximizeWindow(window);
        }
        else if (_fullScreenSinceMade)
        {
            // A window made full screen: the window manager gives back the display's size, having no other.
            // Elsewhere its own restore is the window as the player left it.
            SDL_SetWindowSize(window, _windowedWidth, _windowedHeight);
            SDL_SetWindowPosition(window, _windowedX, _windowedY);
        }
        _fullScreenSinceMade = false;
    }
    _windowDamaged = true;
    _windowResized = true;
}

bool SdlGLSurface::isFullScreen() const
{
    SDL_Window* window = eventsWindow();
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

SdlGLSurface::WindowRequest SdlGLSurface::windowState() const
{
    WindowRequest state;
    // The size the window opened at, untouched, is not the player's: the one asked is kept.
    const bool resized = _windowedWidth != _openedWidth || _windowedHeight != _openedHeight;
    state.width = resized ? _windowedWidth : _askedWidth;
    state.height = resized ? _windowedHeight : _askedHeight;
    state.fullScreen = isFullScreen();
    SDL_Window* window = eventsWindow();
    state.maximized = state.fullScreen
                          ? _maximizedUnderFullScreen
                          : window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    state.placed = window != nullptr;
    state.x = _windowedX;
    state.y = _windowedY;
    return state;
}

void SdlGLSurface::fitToDisplay(int screenWidth, int screenHeight, const WindowRequest& request)
{
    SDL_Window* window = eventsWindow();
    if (window == nullptr)
    {
        return;
    }
    SDL_SetWindowMinimumSize(window, std::max(1, screenWidth / kMinimumShare),
                             std::max(1, screenHeight / kMinimumShare));
    _askedWidth = request.width;
    _askedHeight = request.height;
    if (_openingFlags != 0)
    {
        // Full screen or maximised: the window manager has the size; the one out of it was fitted already.
        if (request.fullScreen)
        {
            // SDL gives the window the size out of full screen only when told it while full screen.
            SDL_SetWindowSize(window, _windowedWidth, _windowedHeight);
        }
        return;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // The window manager has framed and placed the window while the GL driver loaded; SDL reads the frame's
    // size and the place from the events that say so (they stay queued for the input).
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
    {
        top = left = bottom = right = 0;
    }
    // The display the window manager put it on, which may not be the one asked for.
    const int shownOn = SDL_GetWindowDisplayIndex(window);
    const int display = shownOn >= 0 ? shownOn : _openingDisplay;
    SDL_Rect usable;
    const WindowFit::PixelSize area = usableArea(display, usable);
    log("SdlGLSurface: display %d of %d, usable %dx%d at %d,%d", display, SDL_GetNumVideoDisplays(), usable.w,
        usable.h, usable.x, usable.y);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (area.width > 0 && area.height > 0)
    {
        const WindowFit::PixelSize room{area.width - left - right, area.height - top - bottom};
        if (width > room.width || height > room.height)
        {
            // The size chosen without the frame: the same rule again with it.
            const WindowFit::PixelSize asked = request.width > 0 && request.height > 0
                                                   ? WindowFit::PixelSize{width, height}
                                                   : WindowFit::PixelSize{};
            const std::string resources = desktopResources();
            const WindowFit::PixelSize fitted = WindowFit::windowSize(
                WindowFit::PixelSize{screenWidth, screenHeight}, room,
                WindowFit::desktopScale(std::getenv("GDK_SCALE"), resources.c_str()), asked);
            width = fitted.width;
            height = fitted.height;
            SDL_SetWindowSize(window, width, height);
            if (_pictureWindow)
            {
                _sharedWidth = width;
                _sharedHeight = height;
            }
        }
        const WindowFit::PixelPoint place{request.x, request.y};
        const WindowFit::PixelPoint at = WindowFit::placeIn(
            WindowFit::PixelBox{usable.x, usable.y, usable.w, usable.h},
            WindowFit::Frame{top, left, bottom, right}, WindowFit::PixelSize{width, height},
            _placeKept && display == _openingDisplay ? &place : nullptr);
        SDL_SetWindowPosition(window, at.x, at.y);
        _windowedX = _priorX = at.x;
        _windowedY = _priorY = at.y;
    }
    _windowedWidth = _openedWidth = _priorWidth = width;
    _windowedHeight = _openedHeight = _priorHeight = height;
}

void SdlGLSurface::setTextInputBox(const GL::PixelRect& box)
{
    int windowWidth = 0;
    int windowHeight = 0;
    getWindowSize(windowWidth, windowHeight);
    const int64_t width = getWidth();
    const int64_t height = getHeight();
    if (width <= 0 || height <= 0)
    {
        return;
    }
    SDL_Rect rect{static_cast<int>(int64_t{box.x} * windowWidth / width),
                  static_cast<int>(int64_t{box.y} * windowHeight / height),
                  static_cast<int>(int64_t{box.width} * windowWidth / width),
                  static_cast<int>(int64_t{box.height} * windowHeight / height)};
    SDL_SetTextInputRect(&rect);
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
