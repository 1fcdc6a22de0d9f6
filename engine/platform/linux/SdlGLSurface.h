#pragma once

#include "engine/platform/linux/GLSurface.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace engine
{

// What the player asked of the window: its client size (0 x 0: fitted to the display), full screen,
// maximised, and where its client area's top left was last left (in the desktop's coordinates) when `placed`.
struct SdlWindowRequest
{
    int width = 0;
    int height = 0;
    bool fullScreen = false;
    bool maximized = false;
    bool placed = false;
    int x = 0;
    int y = 0;
};

// The surface of interactive runs: an SDL window with an OpenGL ES 2.0 context (RGBA8, 24-bit depth,
// 8-bit stencil) whose own framebuffer is the default one.
class SdlGLSurface : public GLSurface
{
public:
    using WindowRequest = SdlWindowRequest;

    // A resizable window for a screen of width x height pixels, on the display where it was last left while
    // that display exists, else on the one under the pointer, else the first. It opens at the size asked
    // where that fits the display's usable area less the window's frame, else at the largest size of the
    // screen's shape that fits; without one, at the screen's size times the desktop's whole scale where that
    // fits, else at the largest size of the screen's shape that fits (see WindowFit). Full screen and
    // maximised from its first showing.
    // Null (with a log line) when SDL's video cannot start or no ES 2.0 context can be made. With a start-up
    // picture (width x height, rows top first, 0x00RRGGBB) the window shows it before the GL driver loads,
    // where the window system lets a GL context be made on a window drawn without one (X11); elsewhere the
    // window shows the first frame drawn.
    static std::unique_ptr<SdlGLSurface> create(const std::string& title, int width, int height,
                                                const std::vector<uint32_t>& startUpPicture = {},
                                                const WindowRequest& request = {});
    ~SdlGLSurface() override;
    // The icon of every window made from now on, for task bars and switchers that do not find the desktop
    // entry's: a square 8-bit RGBA picture file, found as any resource (none when empty or unreadable).
    static void setIconFile(const std::string& file);

    bool makeCurrent() override;
    void present() override;
    // Whether the back buffer holds the frame last shown: by the driver's buffer age where it tells one, else
    // by a probe of the first frames; never for the frame after the window was resized, exposed, or put in or
    // out of full screen.
    bool keepsFrames() const override;
    void limitNextPresent(const std::vector<GL::PixelRect>& changed) override;
    // In window coordinates (as SDL takes it), which differ from pixels where the desktop scales windows.
    void setTextInputBox(const GL::PixelRect& box) override;
    int getWidth() const override;
    int getHeight() const override;
    uint32_t getDefaultFramebuffer() const override { return 0; }
    bool isHeadless() const override { return false; }

    SDL_Window* getWindow() const { return _window; }
    // The window that receives the window system's events: the start-up picture's, when the GL window is
    // made on it.
    uint32_t getWindowId() const;
    // The window's size in SDL's window coordinates (which mouse events use).
    void getWindowSize(int& width, int& height) const;

    // Full screen at the desktop's resolution (no mode change), or back to the window's last size.
    void setFullScreen(bool fullScreen);
    bool isFullScreen() const;
    // What the next start should open: the window's last size and place out of full screen and maximised
    // (0 x 0 for the size where the player has not changed the one it opened at: the size asked is kept then,
    // also where it was too large for this display), and whether it is full screen and maximised now.
    WindowRequest windowState() const;

    // When the start-up picture was shown; false when it was not.
    bool startUpPictureShownAt(std::chrono::steady_clock::time_point& when) const;

private:
    SdlGLSurface() = default;

    // A window with a current GLES context through the GL library that SDL's hints choose, or nothing. On
    // the start-up picture's window when there is one.
    bool open(const std::string& title, int width, int height);
    // `open` through GLX, else through EGL.
    bool openThroughEitherDriver(const std::string& title, int width, int height);
    // A window without GL of windowWidth x windowHeight, drawn through SDL's software framebuffer with the
    // picture (width x height) placed as the game's will be.
    bool showStartUpPicture(const std::string& title, int windowWidth, int windowHeight, int width,
                            int height, const std::vector<uint32_t>& picture);
    void closeStartUpPicture();
    // The window that SDL hands the window system's events and sizes to.
    SDL_Window* eventsWindow() const { return _pictureWindow ? _pictureWindow : _window; }
    // Once the window is shown and its frame known: fitted to the usable area of the display it is on, and
    // kept inside it at its remembered place, or centred.
    void fitToDisplay(int screenWidth, int screenHeight, const WindowRequest& request);
    // Swaps, reading the frame back before and after: equal pixels (of a frame that is not one colour, which
    // any buffer could hold) show that the swap copies the back buffer and keeps it.
    void presentProbing();
    // Which way the context in use was made (GLX or EGL), and its buffer-age query where it has one.
    void findContextPath();
    // The age of the back buffer now to be drawn (1: it holds the frame last shown; 0: nothing known), or -1
    // where the driver does not tell.
    int queryBufferAge() const;

    // Whether the X server has told of a size of the window other than the one SDL last told of (then the
    // window counts as damaged); from the events already received, without asking the server.
    bool serverSizeChanged();
    // Whether the GLX drawable in use is width x height in the X server.
    bool drawableIs(int width, int height) const;

    // Frames left to probe; none where the driver tells the buffer's age, or unless the context is Mesa's
    // software driver through GLX, whose swap copies its one back buffer to the window.
    int _probesLeft = 0;
    int _framesSinceResize = 0;
    bool _keepsFrames = false;
    // The probe's two frames, kept while it runs.
    std::vector<uint8_t> _probeBefore;
    std::vector<uint8_t> _probeAfter;
    bool _throughGlx = false;
    // The back buffer's age after the last present; -1 where the driver has no buffer age.
    int _bufferAge = -1;
    using GlxQueryDrawable = void (*)(void* display, unsigned long drawable, int attribute,
                                      unsigned int* value);
    GlxQueryDrawable _glxQueryDrawable = nullptr;
    void* _eglDisplay = nullptr;
    void* _eglSurface = nullptr;

    // Copies rectangles of the back buffer to the window (GLX_MESA_copy_sub_buffer): where frames are kept,
    // a present shows only what changed. Null where GLX does not offer it.
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                   int height);
    CopySubBuffer _copySubBuffer = nullptr;
    void* _display = nullptr;
    unsigned long _drawable = 0;
    bool _limited = false;
    std::vector<GL::PixelRect> _changed;
    // Beyond this many changed boxes a present copies the box around them, or swaps.
    static constexpr size_t kMaxCopiedRects = 4;
    // Set by the window system's events (an exposure, a resize, full screen): the next frame is drawn and
    // presented whole.
    std::atomic<bool> _windowDamaged{true};
    std::atomic<bool> _windowResized{false};
    // The size of the window-system window that the start-up picture's window and the GL window share, from
    // the last resize either was told of.
    std::atomic<int> _sharedWidth{0};
    std::atomic<int> _sharedHeight{0};
    // Set on each window made: size x size pixels, rows top first, 0xAARRGGBB (straight alpha).
    int _iconSize = 0;
    std::vector<uint32_t> _icon;
    // The window's last size and place out of full screen and maximised, in window coordinates.
    int _windowedWidth = 0;
    int _windowedHeight = 0;
    int _windowedX = 0;
    int _windowedY = 0;
    // The ones before the last change.
    int _priorWidth = 0;
    int _priorHeight = 0;
    int _priorX = 0;
    int _priorY = 0;
    // The size asked and the one the window opened at: a size the player has not changed is not theirs.
    int _askedWidth = 0;
    int _askedHeight = 0;
    int _openedWidth = 0;
    int _openedHeight = 0;
    // Where and how the window is made: its client area's top left, and full screen or maximised.
    int _openingX = 0;
    int _openingY = 0;
    uint32_t _openingFlags = 0;
    int _openingDisplay = 0;
    // Whether the remembered place is on the display the window opened on.
    bool _placeKept = false;
    // Whether the window was maximised when it went full screen (or is to be once out of it).
    bool _maximizedUnderFullScreen = false;
    // Set while the window is on its way to maximised (made so, or back out of full screen): the sizes and
    // places told meanwhile are the window manager's steps, not the player's.
    bool _maximizing = false;
    // Whether the window has been full screen since it was made: the window manager then knows no size out of
    // it, so leaving gives it the one kept here. Later, the window manager's own is the player's last.
    bool _fullScreenSinceMade = false;
    static int watchWindow(void* surface, SDL_Event* event);
    void findCopySubBuffer();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    // The start-up picture's window; the GL window then wraps the same window-system window.
    SDL_Window* _pictureWindow = nullptr;
    std::chrono::steady_clock::time_point _pictureShownAt;
};

} // namespace engine
