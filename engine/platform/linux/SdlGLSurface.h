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

// The surface of interactive runs: an SDL window with an OpenGL ES 2.0 context (RGBA8, 24-bit depth,
// 8-bit stencil) whose own framebuffer is the default one.
class SdlGLSurface : public GLSurface
{
public:
    // Null (with a log line) when SDL's video cannot start or no ES 2.0 context can be made. With a start-up
    // picture (width x height, rows top first, 0x00RRGGBB) the window shows it before the GL driver loads,
    // where the window system lets a GL context be made on a window drawn without one (X11); elsewhere the
    // window shows the first frame drawn.
    static std::unique_ptr<SdlGLSurface> create(const std::string& title, int width, int height,
                                                const std::vector<uint32_t>& startUpPicture = {});
    ~SdlGLSurface() override;

    bool makeCurrent() override;
    void present() override;
    // Only where a probe of the first frames saw a swap keep the back buffer's pixels.
    bool keepsFrames() const override { return _keepsFrames; }
    void limitNextPresent(const std::vector<GL::PixelRect>& changed) override;
    int getWidth() const override;
    int getHeight() const override;
    uint32_t getDefaultFramebuffer() const override { return 0; }
    bool isHeadless() const override { return false; }

    SDL_Window* getWindow() const { return _window; }
    // The window that receives the window system's events: the start-up picture's, when the GL window is
    // made on it.
    uint32_t getWindowId() const;

    // When the start-up picture was shown; false when it was not.
    bool startUpPictureShownAt(std::chrono::steady_clock::time_point& when) const;

private:
    SdlGLSurface() = default;

    // A window with a current GLES context through the GL library that SDL's hints choose, or nothing. On
    // the start-up picture's window when there is one.
    bool open(const std::string& title, int width, int height);
    // `open` through GLX, else through EGL.
    bool openThroughEitherDriver(const std::string& title, int width, int height);
    // A window without GL, drawn through SDL's software framebuffer.
    bool showStartUpPicture(const std::string& title, int width, int height,
                            const std::vector<uint32_t>& picture);
    void closeStartUpPicture();
    // Swaps, reading the frame back before and after: equal pixels (of a frame that is not one colour, which
    // any buffer could hold) show that the swap copies the back buffer and keeps it.
    void presentProbing();

    // Frames left to probe; none unless the context is Mesa's software driver through GLX, whose swap copies
    // its one back buffer to the window.
    int _probesLeft = 0;
    bool _keepsFrames = false;

    // Copies rectangles of the back buffer to the window (GLX_MESA_copy_sub_buffer): where frames are kept,
    // a present shows only what changed. Null where GLX does not offer it.
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    CopySubBuffer _copySubBuffer = nullptr;
    void* _display = nullptr;
    unsigned long _drawable = 0;
    bool _limited = false;
    std::vector<GL::PixelRect> _changed;
    // Beyond this many changed boxes a present copies the box around them, or swaps.
    static constexpr size_t kMaxCopiedRects = 4;
    // Set by the window system's events (an exposure, a resize): the next present is whole.
    std::atomic<bool> _windowDamaged{true};
    static int watchWindow(void* surface, SDL_Event* event);
    void findCopySubBuffer();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    // The start-up picture's window; the GL window then wraps the same window-system window.
    SDL_Window* _pictureWindow = nullptr;
    std::chrono::steady_clock::time_point _pictureShownAt;
};

} // namespace engine
