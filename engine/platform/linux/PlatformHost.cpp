/*
 * Builds the chain frames are drawn through, from surface to EAGLView to GL view, and drives the
 * Director over it. The host owns the view, which takes over the surface, and holds a reference of
 * its own on the GL view; attachToDirector is the step that hands the GL view to the Director.
 * After that, run paces passes in real time until a signal, a closed window or the pass limit ends
 * it, while stepFrames plays frames back to back on the manual clock. Window-specific methods cast
 * the surface and answer false when it is not an SDL window.
 */
#include "engine/platform/linux/PlatformHost.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/StartUpPicture.h"
#include "engine/platform/linux/HeadlessGLSurface.h"
#include "engine/platform/linux/SdlGLSurface.h"
#include "engine/platform/linux/SdlInput.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine
{

namespace
{

// The type a signal handler may portably write. The loop looks at it once per pass, so a stop
// takes effect after the current pass.
volatile std::sig_atomic_t gStopRequested = 0;

void onStopSignal(int)
{
    gStopRequested = 1;
}

} // namespace

std::unique_ptr<PlatformHost> PlatformHost::create(const Options& options)
{
    // The constructor is private, so std::make_unique could not call it. When init fails, the
    // half-built host is destroyed here, which is why the destructor accepts null members.
    std::unique_ptr<PlatformHost> host(new (std::nothrow) PlatformHost());
    if (!host || !host->init(options))
    {
        return nullptr;
    }
    return host;
}

bool PlatformHost::init(const Options& options)
{
#ifdef __GLIBC__
    // A software GL driver frees the memory of a shown frame and takes as much again for the next one; by
    // default glibc hands that back to the kernel every time, and each frame paid its page faults anew
    // (a third of a window's frame at a few thousand sprites).
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    // Window fails rather than fall back; Auto tries a window when there is a display and goes
    // headless if that fails; Headless skips this block.
    std::unique_ptr<GLSurface> surface;
    if (options.kind == SurfaceKind::Window ||
        (options.kind == SurfaceKind::Auto && PlatformSettings::hasDisplay()))
    {
        std::vector<uint32_t> picture;
        if (!options.startUpPicture.empty())
        {
            picture = StartUpPicture::load(options.startUpPicture, options.width, options.height);
        }
        SdlGLSurface::WindowRequest request;
        request.width = options.windowWidth;
        request.height = options.windowHeight;
        request.fullScreen = options.fullScreen;
        request.maximized = options.windowMaximized;
        request.placed = options.windowPlaced;
        request.x = options.windowX;
        request.y = options.windowY;
        surface = SdlGLSurface::create(options.title, options.width, options.height, picture, request);
        if (!surface && options.kind == SurfaceKind::Window)
        {
            return false;
        }
        if (!surface)
        {
            log("PlatformHost: no window; running headless");
        }
    }
    if (!surface)
    {
        surface = HeadlessGLSurface::create(options.width, options.height);
    }
    if (!surface)
    {
        return false;
    }
    // The surface moves into the view here; from now on getSurface reaches it through the view's
    // context.
    _view = EAGLView::viewWithSurface(std::move(surface), options.pixelFormat, options.depthFormat);
    if (!_view)
    {
        return false;
    }
    _glView = GLViewImpl::createWithEAGLView(_view.get());
    if (!_glView)
    {
        return false;
    }
    // The host keeps the GL view alive even if the Director lets it go (a purge ends it).
    _glView->retain();
    _glView->setScreenSize(options.width, options.height);
    return true;
}

bool PlatformHost::windowState(WindowState& out) const
{
    // The cast gives null both for a missing surface and for a headless one, so one test covers
    // the two.
    const auto* window = dynamic_cast<const SdlGLSurface*>(getSurface());
    if (window == nullptr)
    {
        return false;
    }
    out = window->windowState();
    return true;
}

PlatformHost* PlatformHost::sharedHeadless(int width, int height)
{
    // The initialiser runs once, so a failed creation is remembered too and later calls return
    // null without trying again. The size asked for is applied by the reset below, not here.
    static PlatformHost* shared = []
    {
        Options options;
        options.kind = SurfaceKind::Headless;
        return create(options).release();
    }();
    if (!shared)
    {
        return nullptr;
    }
    FrameClock::useManualClock(true);
    // Attached before the reset, because reset passes the new window size on only to a Director
    // that already holds this GL view.
    shared->attachToDirector();
    if (!shared->reset(width, height))
    {
        return nullptr;
    }
    return shared;
}

PlatformHost::~PlatformHost()
{
    Director* director = Director::getInstance();
    // Compared first, so that destroying this host does not take another host's view away from the
    // Director.
    if (_glView && director->getOpenGLView() == _glView)
    {
        director->setOpenGLView(nullptr);
    }
    if (_glView)
    {
        _glView->release();
    }
    // Last, since the GL view was created over this raw view pointer.
    _view.reset();
}

bool PlatformHost::isHeadless() const
{
    return getSurface() && getSurface()->isHeadless();
}

GLSurface* PlatformHost::getSurface() const
{
    return _view ? _view->context() : nullptr;
}

bool PlatformHost::raiseWindow()
{
    auto* surface = dynamic_cast<SdlGLSurface*>(getSurface());
    SDL_Window* window = surface ? surface->getWindow() : nullptr;
    if (window == nullptr)
    {
        return false;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0)
    {
        SDL_RestoreWindow(window);
    }
    SDL_RaiseWindow(window);
    return true;
}

bool PlatformHost::startUpPictureShownAt(std::chrono::steady_clock::time_point& when) const
{
    auto* window = dynamic_cast<SdlGLSurface*>(getSurface());
    return window && window->startUpPictureShownAt(when);
}

void PlatformHost::attachToDirector()
{
    if (GLSurface* surface = getSurface())
    {
        surface->makeCurrent();
    }
    Director* director = Director::getInstance();
    if (director->getOpenGLView() != _glView)
    {
        director->setOpenGLView(_glView);
    }
}

bool PlatformHost::reset(int width, int height)
{
    GLSurface* surface = getSurface();
    if (!surface)
    {
        return false;
    }
    // Only a headless surface can be resized here. A 640x960 window passes a reset to 640x960 but
    // fails one to 1024x768, before the view or the touch table has been changed.
    if (surface->getWidth() != width || surface->getHeight() != height)
    {
        auto* headless = dynamic_cast<HeadlessGLSurface*>(surface);
        if (!headless || !headless->resize(width, height))
        {
            log("PlatformHost: cannot resize the surface to %dx%d", width, height);
            return false;
        }
    }
    surface->makeCurrent();
    // The order matters: the view takes in the surface's size first, the GL view is then reset
    // over it, and the Director is given the design size that results.
    _view->surfaceDidResize();
    GLView::resetTouchTable();
    _glView->resetToSurface();
    Director* director = Director::getInstance();
    if (director->getOpenGLView() == _glView)
    {
        director->setWinSizeInPoints(_glView->getDesignResolutionSize());
        director->setGLDefaultValues();
    }
    return true;
}

// `maxFrames` counts passes, including those in which the Director is not run: with 3 and one idle
// pass, the Director is called at most twice. 0 returns without a pass.
int PlatformHost::run(int maxFrames)
{
    // Clears a stop left over from an earlier run, which would otherwise end this one at once.
    gStopRequested = 0;
    // The empty braces zero the structure, so SA_RESTART is not set.
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInterrupt
    {
    };
    struct sigaction oldTerminate
    {
    };
    // The previous handlers are saved here and put back after the loop, so the signals are taken
    // over only while it runs.
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);

    SdlInput input(_view.get());
    FramePacer idlePacer;
    int passes = 0;
    while (!gStopRequested && (maxFrames < 0 || passes < maxFrames))
    {
        if (!isHeadless() && !input.pump())
        {
            break;
        }
        if (_eachPass)
        {
            _eachPass();
        }
        if (_fixedStep > 0.0)
        {
            // Moved before the Director is called, so the frame sees the new time; it moves in
            // idle passes too.
            FrameClock::advance(_fixedStep);
        }
        DirectorCaller* caller = DirectorCaller::sharedDirectorCaller();
        if (caller && caller->isRunning())
        {
            Director* director = Director::getInstance();
            // doCaller need not draw a frame, so the callback depends on the Director's frame
            // count having changed.
            const unsigned framesBefore = director->getTotalFrames();
            caller->doCaller();
            if (_afterFrame && director->getTotalFrames() != framesBefore)
            {
                _afterFrame();
            }
            ++passes;
            caller->waitForNextFrame();
        }
        else
        {
            ++passes;
            // Without this wait the loop would spin at full speed while the frame driver is
            // stopped.
            idlePacer.waitForNextFrame();
        }
    }

    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    return 0;
}

void PlatformHost::setFixedStep(double seconds)
{
    // Zero, negative and NaN steps all become 0. The clock mode changes at once, not at the next
    // run.
    _fixedStep = seconds > 0.0 ? seconds : 0.0;
    FrameClock::useManualClock(_fixedStep > 0.0);
}

// Unlike run, this neither waits, pumps events nor calls the pass callbacks, and it does not ask
// whether the driver is running. Sixty default steps move the clock by one second.
void PlatformHost::stepFrames(int count, double step)
{
    for (int i = 0; i < count; ++i)
    {
        FrameClock::advance(step);
        if (DirectorCaller* caller = DirectorCaller::sharedDirectorCaller())
        {
            caller->doCaller();
        }
    }
}

void PlatformHost::touchesBegan(const std::vector<EAGLTouch>& touches)
{
    _view->touchesBegan(touches.data(), touches.size());
}

void PlatformHost::touchesMoved(const std::vector<EAGLTouch>& touches)
{
    _view->touchesMoved(touches.data(), touches.size());
}

void PlatformHost::touchesEnded(const std::vector<EAGLTouch>& touches)
{
    _view->touchesEnded(touches.data(), touches.size());
}

void PlatformHost::touchesCancelled(const std::vector<EAGLTouch>& touches)
{
    _view->touchesCancelled(touches.data(), touches.size());
}

EAGLTouch PlatformHost::touchAtPixel(intptr_t id, float x, float y) const
{
    // At a scale of 2, pixel (100, 50) becomes point (50, 25).
    const float scale = _view->getContentScaleFactor();
    return EAGLTouch{id, x / scale, y / scale};
}

bool PlatformHost::readPixels(int x, int y, int width, int height, std::vector<uint8_t>& out)
{
    GLSurface* surface = getSurface();
    return surface && surface->readPixels(x, y, width, height, out);
}

// A failed read looks the same as a real pixel of four zeros; use readPixels where the two must be
// told apart.
PlatformHost::Pixel PlatformHost::pixelAt(int x, int y)
{
    std::vector<uint8_t> rgba;
    if (!readPixels(x, y, 1, 1, rgba))
    {
        return Pixel{0, 0, 0, 0};
    }
    return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

} // namespace engine
