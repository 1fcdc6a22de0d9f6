/*
 * Gives each test a clean engine around one shared drawing surface. The app's constructor points
 * the engine's paths into a temporary folder and only then fetches the host; a failure on the way
 * leaves the host null, which ok() reports. Frames and touches pass through that host, which
 * outlives the app, while the destructor resets paths, settings, the URL launcher and the touch
 * table. Scene tests end the Director before their app goes.
 */
#include "HeadlessApp.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/linux/GLSurface.h"

#include <ftw.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace qxtest
{

namespace
{

// Called by nftw for each entry of the folder and for the folder itself; a non-zero result stops
// the walk and leaves the rest in place.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

// The process's one window host (see HeadlessApp), made at the first size asked and never destroyed, as
// the headless one is.
engine::PlatformHost* sharedWindow(int width, int height)
{
    // The initializer runs on the first call only, so that call's size fixes the window; later
    // sizes go through reset(). A failed creation is remembered too: later calls return null
    // without another try.
    static engine::PlatformHost* shared = [width, height]
    {
        engine::PlatformHost::Options options;
        options.kind = engine::PlatformHost::SurfaceKind::Window;
        options.width = width;
        options.height = height;
        options.windowWidth = width;
        options.windowHeight = height;
        return engine::PlatformHost::create(options).release();
    }();
    if (!shared)
    {
        return nullptr;
    }
    engine::FrameClock::useManualClock(true);
    shared->attachToDirector();
    return shared->reset(width, height) ? shared : nullptr;
}

} // namespace

TemporaryFolder::TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is passed over, which keeps the path absolute and the pattern
    // non-empty for back().
    std::string pattern = (base && base[0] == '/') ? base : "/tmp";
    if (pattern.back() != '/')
    {
        pattern.push_back('/');
    }
    pattern += "qx-test-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable, zero-terminated
    // copy. On failure _path stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
    {
        _path = std::string(buffer.data()) + "/";
    }
}

TemporaryFolder::~TemporaryFolder()
{
    if (!_path.empty())
    {
        // FTW_DEPTH visits a directory after its contents, so it is empty when its turn comes;
        // FTW_PHYS removes a link without following it to its target.
        nftw(_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

bool windowAsked()
{
    const char* window = std::getenv("QX_TEST_WINDOW");
    return window != nullptr && std::string(window) == "1";
}

bool HeadlessApp::stepUntil(const std::function<bool()>& done, double seconds, double step)
{
    // The limit is real time, while frames advance the manual clock: with the 2 ms sleep, 60
    // seconds allow at most about 30000 frames, or 500 seconds of frame time at 1/60.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        stepFrames(1, step);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

HeadlessApp::HeadlessApp(int width, int height)
{
    if (_folder.path().empty())
    {
        return;
    }
    _writable = _folder.path() + "writable/";
    _caches = _folder.path() + "caches/";
    if (!engine::PlatformPaths::setWritablePath(_writable) || !engine::PlatformPaths::setCachesPath(_caches))
    {
        return;
    }
    engine::PlatformSettings::setInteractive(false);
    engine::MessageBoxLog::clear();
    _host = windowAsked() ? sharedWindow(width, height) : engine::PlatformHost::sharedHeadless(width, height);
}

// The body runs before the members are destroyed, so the engine lets go of the paths before the
// folder is deleted.
HeadlessApp::~HeadlessApp()
{
    engine::GLView::resetTouchTable();
    engine::PlatformPaths::reset();
    engine::PlatformSettings::reset();
    engine::UrlOpener::setLauncher(nullptr);
    engine::FrameClock::useManualClock(true);
}

void HeadlessApp::setDesignResolution(float width, float height, engine::ResolutionPolicy policy)
{
    glView().setDesignResolutionSize(width, height, policy);
}

std::vector<EAGLTouch> HeadlessApp::toViewPoints(const std::vector<EAGLTouch>& pixelTouches) const
{
    std::vector<EAGLTouch> touches;
    touches.reserve(pixelTouches.size());
    for (const EAGLTouch& touch : pixelTouches)
    {
        touches.push_back(_host->touchAtPixel(touch.id, touch.x, touch.y));
    }
    return touches;
}

void HeadlessApp::touchesBegan(const std::vector<EAGLTouch>& pixelTouches)
{
    _host->touchesBegan(toViewPoints(pixelTouches));
}

void HeadlessApp::touchesMoved(const std::vector<EAGLTouch>& pixelTouches)
{
    _host->touchesMoved(toViewPoints(pixelTouches));
}

void HeadlessApp::touchesEnded(const std::vector<EAGLTouch>& pixelTouches)
{
    _host->touchesEnded(toViewPoints(pixelTouches));
}

void HeadlessApp::touchesCancelled(const std::vector<EAGLTouch>& pixelTouches)
{
    _host->touchesCancelled(toViewPoints(pixelTouches));
}

engine::PlatformHost::Pixel framePixel(engine::PlatformHost& host, int x, int y, const char* file, int line)
{
    const engine::GLSurface* surface = host.getSurface();
    // Without a surface the size is 0 x 0 and any point counts as outside.
    const int width = surface != nullptr ? surface->getWidth() : 0;
    const int height = surface != nullptr ? surface->getHeight() : 0;
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        ADD_FAILURE_AT(file, line) << "pixel (" << x << ", " << y << ") read outside the " << width << " x "
                                   << height << " frame";
        return engine::PlatformHost::Pixel{0, 0, 0, 0};
    }
    return host.pixelAt(x, y);
}

::testing::AssertionResult PixelNear(const engine::PlatformHost::Pixel& actual,
                                     const engine::PlatformHost::Pixel& expected, int tolerance)
{
    // As int the channels subtract with a sign and print as numbers. The tolerance is inclusive:
    // with 3, 100 against 103 passes and 100 against 104 fails.
    const int a[4] = {actual.r, actual.g, actual.b, actual.a};
    const int e[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int i = 0; i < 4; ++i)
    {
        if (std::abs(a[i] - e[i]) > tolerance)
        {
            return ::testing::AssertionFailure()
                   << "pixel (" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") differs from ("
                   << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ") by more than " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

void HeadlessAppTest::run(engine::Scene* scene)
{
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene() == nullptr)
    {
        director->runWithScene(scene);
    }
    else
    {
        director->replaceScene(scene);
    }
    app->stepFrames(2);
}

void HeadlessSceneTest::TearDown()
{
    // The shared surface keeps its view; the purged Director must not end it.
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(nullptr);
    // One main loop pass is made by hand after end(), as no frame is stepped any more. The pool is
    // cleared next and the app goes last, so objects released here still have its paths and
    // surface.
    director->end();
    director->mainLoop();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    HeadlessAppTest::TearDown();
}

} // namespace qxtest
