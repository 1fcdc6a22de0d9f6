#pragma once

#include "engine/platform/EAGLView.h"
#include "engine/platform/linux/SdlGLSurface.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class GLSurface;
class GLViewImpl;

// Everything the launch code sets up before the application runs: a surface (a window, or the headless EGL
// surface), the EAGLView on it and the GL view wrapping that, handed to the Director. It also runs the
// process's frame loop, and for tests and benchmarks steps frames on the manual clock, injects touches
// through the view's own entry points and reads pixels back.
class PlatformHost
{
public:
    enum class SurfaceKind
    {
        Auto,     // a window when a display is available (and SDL's video starts), else headless
        Window,   // a window or nothing
        Headless, // the EGL surfaceless surface
    };

    struct Options
    {
        // The screen the game is drawn for, in pixels; a window of another size shows it scaled, with bars
        // where the shapes differ.
        int width = 640;
        int height = 960;
        // The window's client size asked for (0 x 0: fitted to the display, see SdlGLSurface::create),
        // whether it opens full screen and maximised, and where it was last left (when `windowPlaced`).
        int windowWidth = 0;
        int windowHeight = 0;
        bool fullScreen = false;
        bool windowMaximized = false;
        bool windowPlaced = false;
        int windowX = 0;
        int windowY = 0;
        SurfaceKind kind = SurfaceKind::Auto;
        std::string title = "quorax";
        // A picture file the window shows from its making until the first frame (see StartUpPicture.h);
        // empty for none.
        std::string startUpPicture;
        // Formats passed to the view as the launch code chooses them: RGBA8 colour, packed depth-stencil.
        std::string pixelFormat = EAGLView::kEAGLColorFormatRGBA8;
        uint32_t depthFormat = 0x88F0;
    };

    struct Pixel
    {
        uint8_t r, g, b, a;
    };

    // Null (with a log line) when no surface of the kind asked for can be made.
    static std::unique_ptr<PlatformHost> create(const Options& options);

    // The process's one headless host for tests and benchmarks, created on first use and never destroyed:
    // one GL context for the whole process, so GL objects kept by the engine's caches stay valid from test
    // to test. Each call resets it (see `reset`) to the size asked, attaches it to the Director and
    // switches the frame clock to manual. Null when no headless context can be made.
    static PlatformHost* sharedHeadless(int width = 640, int height = 960);

    ~PlatformHost();

    PlatformHost(const PlatformHost&) = delete;
    PlatformHost& operator=(const PlatformHost&) = delete;

    bool isHeadless() const;
    GLSurface* getSurface() const;
    EAGLView* getView() const { return _view.get(); }
    GLViewImpl* getGLView() const { return _glView; }

    // What the next start should open (see SdlGLSurface::windowState): the window's last size (0 x 0 where
    // the player kept the one it opened at) and place out of full screen and maximised, and whether it is
    // full screen and maximised; false headless.
    using WindowState = SdlWindowRequest;
    bool windowState(WindowState& state) const;

    // Brings the window to the front, restoring it when minimised; false headless.
    bool raiseWindow();

    // When the window showed the start-up picture; false when it did not (headless, or no picture).
    bool startUpPictureShownAt(std::chrono::steady_clock::time_point& when) const;

    // Gives the GL view to the Director unless it already has it; makes the context current.
    void attachToDirector();

    // Resizes the surface when needed, returns the GL view to a new view's state over it (frame and design
    // size = the surface size, no policy), forgets tracked touches and, when attached, gives the Director the
    // new window size. False when the surface cannot take the size.
    bool reset(int width, int height);

    // The process's frame loop: pumps window events, lets the frame driver call the Director when it is
    // running, and waits for the next frame (real time). Stops when the window closes, on SIGINT or SIGTERM,
    // or after `maxFrames` passes (when not negative). Returns the exit status (0). With a fixed step set,
    // every pass first moves the manual clock by it, so a run sees the same time steps whatever the machine.
    int run(int maxFrames = -1);
    // Called after each pass of `run` in which the Director drew a frame, once its buffers were swapped
    // (also during scene transitions, which hold the Director's events back); empty for nothing.
    void setAfterFrame(std::function<void()> callback) { _afterFrame = std::move(callback); }
    // Called at every pass of `run`, once the window's events are taken, also while the game is in the
    // background; empty for nothing.
    void setEachPass(std::function<void()> callback) { _eachPass = std::move(callback); }
    // Seconds each pass of `run` moves the manual clock (switching to it); 0 goes back to real time.
    void setFixedStep(double seconds);

    // Steps frames as the display link would fire them: each moves the manual clock by `step` seconds, then
    // makes the context current and runs one Director main-loop pass.
    void stepFrames(int count, double step = 1.0 / 60.0);

    // Touch batches through the view's entry points; positions in view points (origin top left).
    void touchesBegan(const std::vector<EAGLTouch>& touches);
    void touchesMoved(const std::vector<EAGLTouch>& touches);
    void touchesEnded(const std::vector<EAGLTouch>& touches);
    void touchesCancelled(const std::vector<EAGLTouch>& touches);
    // A touch at a surface pixel (origin top left), converted into view points.
    EAGLTouch touchAtPixel(intptr_t id, float x, float y) const;

    // RGBA pixels of the default framebuffer, rows bottom-up with (x, y) counted from the bottom left as GL
    // does. False when the rectangle is not inside the surface.
    bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>& out);
    // One pixel, or all zero outside the surface.
    Pixel pixelAt(int x, int y);

private:
    PlatformHost() = default;
    bool init(const Options& options);

    std::unique_ptr<EAGLView> _view;
    GLViewImpl* _glView = nullptr;
    double _fixedStep = 0.0;
    std::function<void()> _afterFrame;
    std::function<void()> _eachPass;
};

} // namespace engine
