#pragma once

#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/linux/PlatformHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
class Scene;
} // namespace engine

namespace qxtest
{

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Absolute, ending with '/'; empty when the folder could not be made.
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A pixel of the host's default framebuffer, (x, y) from the bottom left. A pixel outside the frame fails the
// running test at <file>:<line>, naming the point and the frame's size, and reads as transparent black.
engine::PlatformHost::Pixel framePixel(engine::PlatformHost& host, int x, int y, const char* file, int line);

// QX_TEST_WINDOW=1: the tests' app draws into a window on the display (every app of the process at the
// first size asked), so that a benchmark times frames presented as a player's are; the test main then
// keeps the display.
bool windowAsked();

// The headless application of a test: the process's one headless GL surface (EGL surfaceless, drawing into
// an offscreen framebuffer that stands for the default one) at the size asked, its view attached to the
// Director, the frame clock on manual, and the writable and caches paths in a temporary folder that goes
// away with the object. Frames are stepped by hand; touches enter through the view's own entry points.
// With QX_TEST_WINDOW=1 (see windowAsked) the surface is a window of that size instead.
class HeadlessApp
{
public:
    explicit HeadlessApp(int width = 640, int height = 960);
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    // False when no headless GL context could be made (the rest must then not be used).
    bool ok() const { return _host != nullptr; }

    engine::PlatformHost& host() { return *_host; }
    engine::GLViewImpl& glView() { return *_host->getGLView(); }
    EAGLView& view() { return *_host->getView(); }

    void setDesignResolution(float width, float height, engine::ResolutionPolicy policy);

    // Runs `count` frames, each `step` seconds after the last on the manual clock.
    void stepFrames(int count, double step = 1.0 / 60.0) { _host->stepFrames(count, step); }
    // For what another thread, a stream or a server brings: steps frames, each with a short sleep so that the
    // others get the processor, until `done` holds (asked before each frame) or `seconds` pass; whether it
    // held. The limit is generous, as a loaded machine is slow: a wait never stands for a count of frames.
    bool stepUntil(const std::function<bool()>& done, double seconds = 60.0, double step = 1.0 / 60.0);

    // Touch batches; positions in surface pixels from the top left (what the view converts to).
    void touchesBegan(const std::vector<EAGLTouch>& pixelTouches);
    void touchesMoved(const std::vector<EAGLTouch>& pixelTouches);
    void touchesEnded(const std::vector<EAGLTouch>& pixelTouches);
    void touchesCancelled(const std::vector<EAGLTouch>& pixelTouches);

    // Pixels of the default framebuffer, (x, y) from the bottom left; outside the frame a failure at the
    // caller's line (see framePixel).
    engine::PlatformHost::Pixel pixelAt(int x, int y, const char* file = __builtin_FILE(),
                                        int line = __builtin_LINE())
    {
        return framePixel(*_host, x, y, file, line);
    }
    bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>& out)
    {
        return _host->readPixels(x, y, width, height, out);
    }

    const std::string& writablePath() const { return _writable; }
    const std::string& cachesPath() const { return _caches; }

private:
    std::vector<EAGLTouch> toViewPoints(const std::vector<EAGLTouch>& pixelTouches) const;

    engine::PlatformHost* _host = nullptr;
    TemporaryFolder _folder;
    std::string _writable;
    std::string _caches;
};

// A fixture holding a HeadlessApp of 640 x 960 pixels (override the size through the constructor).
class HeadlessAppTest : public ::testing::Test
{
protected:
    explicit HeadlessAppTest(int width = 640, int height = 960) : _width(width), _height(height) {}

    void SetUp() override
    {
        app = std::make_unique<HeadlessApp>(_width, _height);
        ASSERT_TRUE(app->ok()) << "no headless OpenGL ES context";
    }
    void TearDown() override { app.reset(); }

    // Runs the scene (replacing any running one) and lets it enter.
    void run(engine::Scene* scene);

    std::unique_ptr<HeadlessApp> app;

private:
    int _width;
    int _height;
};

// A HeadlessAppTest whose tests run scenes on the Director: the Director is purged at the end, the shared
// surface keeping its view.
class HeadlessSceneTest : public HeadlessAppTest
{
protected:
    using HeadlessAppTest::HeadlessAppTest;
    void TearDown() override;
};

// Pixel comparison with a tolerance per channel, with a readable failure message.
::testing::AssertionResult PixelNear(const engine::PlatformHost::Pixel& actual,
                                     const engine::PlatformHost::Pixel& expected, int tolerance = 3);

} // namespace qxtest
