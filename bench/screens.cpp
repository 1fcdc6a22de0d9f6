// Frames of the real game on the title, the temple and the map, headless: the game starts as the shell
// starts it (its application object, the built resources, a fixed step of 1/60 s and a fixed seed) and is
// played by touches from the title into the temple and on to the map. Each measured iteration is one pass of
// the frame loop: the scheduler, the visit, the render and the present, where llvmpipe (without threads)
// rasterizes what changed since the frame before (QX_WHOLE_FRAMES=1: every frame whole).
//
// The game starts once per process and only goes forward, so the benchmarks run in their order (title,
// temple, map), each for a fixed number of frames; a screen not selected by --benchmark_filter is passed
// through for as many frames unmeasured, so every screen is reached in the same state whatever is selected.
//   QX_BENCH_SAVE=<folder>   a save past the map tutorial (copied; without one only the title is measured)
//   QX_BENCH_SHOTS=<folder>  each screen's last measured frame as <screen>.png
//   QX_BENCH_FRAMES=<n>      measured frames per screen (default 300); each screen runs for at least 300,
//                            so the temple and the map arrive in the same state (checksum) up to 300
//
// Under callgrind (bench/frame_instructions.sh) only the measured frames are instrumented, and each
// screen's counts are written apart, named after it.
#include "engine/controls/ControlButton.h"
#include "engine/director/Director.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/Image.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CSplashScene.h"
#include "game/scene/CTitleScene.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CBaseScene.h"
#include "shell/platform/PlatformServices.h"
#include "tests/support/GameReading.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qxbench
{

// One pass of the game's frame loop on the manual clock. Out of line and named, so that callgrind can
// count exactly the measured frames (--toggle-collect='qxbench::stepMeasuredFrame*').
[[gnu::noinline]] void stepMeasuredFrame(engine::PlatformHost& host, double step)
{
    host.stepFrames(1, step);
}

} // namespace qxbench

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kStep = 1.0 / 60.0;
constexpr uint32_t kSeed = 20240601;
// Frames a screen runs after it has arrived (and its talks are read) before it is measured.
constexpr int kSettleFrames = 120;
// Frames every screen runs for, measured or not, before the game goes on.
constexpr int kScreenFrames = 300;
// The game's clock without a save: a fixed instant, so that a run repeats.
constexpr uint32_t kFreshClock = 1800000000u;

enum class Screen
{
    Start,
    Title,
    Temple,
    Map,
};

const char* nameOf(Screen screen)
{
    switch (screen)
    {
    case Screen::Start:
        return "start";
    case Screen::Title:
        return "title";
    case Screen::Temple:
        return "temple";
    case Screen::Map:
        return "map";
    }
    return "?";
}

template <class T> T* running()
{
    return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene());
}

int measuredFrames()
{
    const char* frames = std::getenv("QX_BENCH_FRAMES");
    return frames != nullptr && std::atoi(frames) > 0 ? std::atoi(frames) : kScreenFrames;
}

// FNV-1a over RGBA bytes, as the shell's --checksum.
uint64_t checksumOf(const std::vector<uint8_t>& pixels)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : pixels)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// The game of this process: started on first use, played forward screen by screen.
class ScreensGame
{
public:
    static ScreensGame& shared()
    {
        static ScreensGame game;
        return game;
    }

    bool hasSave() const { return !mSave.empty(); }
    const std::string& error() const { return mError; }
    engine::PlatformHost& host() { return *mHost; }
    uint64_t arrivalChecksum() const { return mChecksum; }
    Screen screen() const { return mScreen; }
    // Measured frames count towards the frames the screen runs for.
    void addFramesHere(int64_t frames) { mFramesHere += static_cast<int>(frames); }

    // Plays on until `screen` runs and has settled; false (see error) when it cannot be reached.
    bool reach(Screen screen)
    {
        if (!mError.empty())
            return false;
        if (mScreen > screen)
            return fail(std::string("the ") + nameOf(screen) + " is behind: the screens run in their order");
        while (mScreen < screen)
        {
            if (mScreen != Screen::Start && mFramesHere < kScreenFrames)
                mHost->stepFrames(kScreenFrames - mFramesHere, kStep);
            mFramesHere = 0;
            const Screen next = static_cast<Screen>(static_cast<int>(mScreen) + 1);
            if (!(next == Screen::Title    ? start() && toTitle()
                  : next == Screen::Temple ? toTemple()
                                           : toMap()))
                return false;
            mScreen = next;
            mHost->stepFrames(kSettleFrames, kStep);
            mChecksum = readFrame(mPixels) ? checksumOf(mPixels) : 0;
            std::fprintf(stderr,
                         "bench_screens: %s frame checksum %016" PRIx64 " (%d frames after arriving)\n",
                         nameOf(next), mChecksum, kSettleFrames);
        }
        return true;
    }

    // The last frame drawn, as a PNG in QX_BENCH_SHOTS (nothing when it is not set).
    void shoot(Screen screen)
    {
        const char* folder = std::getenv("QX_BENCH_SHOTS");
        if (folder == nullptr || folder[0] == '\0' || !readFrame(mPixels))
            return;
        // Rows come bottom-up from GL.
        std::vector<uint8_t> rows(mPixels.size());
        const size_t stride = size_t(kWidth) * 4;
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(rows.data() + size_t(y) * stride, mPixels.data() + size_t(kHeight - 1 - y) * stride,
                        stride);
        std::filesystem::create_directories(folder);
        const std::string path = std::string(folder) + "/" + nameOf(screen) + ".png";
        auto* image = new engine::Image();
        if (!image->initWithRawData(rows.data(), static_cast<ssize_t>(rows.size()), kWidth, kHeight, 8) ||
            !image->saveToFile(path, true))
            std::fprintf(stderr, "bench_screens: %s could not be written\n", path.c_str());
        image->release();
    }

    // The game's way out, as the shell ends a counted run; then the temporary folder goes.
    void finish()
    {
        if (mApplication != nullptr)
            mApplication->applicationWillTerminate();
        CSavedataUtility::setTimeSource(nullptr);
        if (!mFolder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }

private:
    ScreensGame()
    {
        if (const char* save = std::getenv("QX_BENCH_SAVE"); save != nullptr && save[0] != '\0')
            mSave = save;
    }

    bool fail(const std::string& why)
    {
        if (mError.empty())
            mError = why;
        std::fprintf(stderr, "bench_screens: %s\n", why.c_str());
        return false;
    }

    bool readFrame(std::vector<uint8_t>& pixels) { return mHost->readPixels(0, 0, kWidth, kHeight, pixels); }

    // A tap on a node's middle, as a finger gives it: down, a frame, up, a frame.
    void tapNode(engine::Node* node)
    {
        const engine::Vec2 at = qxtest::tapPointOf(node);
        // Design points are surface pixels (640 wide on a 640 x 960 surface); touches count from the top.
        const EAGLTouch touch = mHost->touchAtPixel(7, at.x, float(kHeight) - at.y);
        mHost->touchesBegan({touch});
        mHost->stepFrames(1, kStep);
        mHost->touchesEnded({touch});
        mHost->stepFrames(1, kStep);
    }

    template <class Done> bool stepUntil(Done done, int frames)
    {
        for (int i = 0; i < frames && !done(); ++i)
            mHost->stepFrames(1, kStep);
        return done();
    }

    // What the shell does headless with --step and --seed, in a temporary data folder holding a copy of the
    // save, with the game server out of reach.
    bool start()
    {
        char pattern[] = "/tmp/qxscreensXXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return fail("no temporary folder");
        mFolder = pattern;
        setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (mFolder + "/cache").c_str(), 1);
        setenv("QX_RESOURCE_ROOT", QX_BENCH_ASSETS, 1);
        setenv("QX_SETTING_GameServerURL", "https://127.0.0.1:9", 1);
        setenv("QX_SETTING_ConfigHostURL", "http://127.0.0.1:9", 1);
        // The calendar day of the game's clock, whatever the machine's zone.
        setenv("TZ", "UTC", 1);
        if (hasSave())
        {
            std::error_code error;
            const std::filesystem::path data = mFolder + "/data/quorax";
            std::filesystem::create_directories(data, error);
            std::filesystem::copy(mSave, data, std::filesystem::copy_options::recursive, error);
            if (error)
                return fail("the save " + mSave + " cannot be copied: " + error.message());
        }
        else
        {
            std::fprintf(stderr, "bench_screens: no QX_BENCH_SAVE: only the title is measured\n");
        }
        if (!engine::PlatformPaths::createFolders())
            return fail("the writable and caches folders cannot be created");
        const uint32_t clock = savedClock();

        engine::PlatformHost::Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.kind = engine::PlatformHost::SurfaceKind::Headless;
        options.startUpPicture = CSplashScene::kStartUpPicture;
        mHost = engine::PlatformHost::create(options).release();
        if (!mHost)
            return fail("no headless OpenGL ES context");
        engine::PlatformSettings::setInteractive(false);
        mHost->attachToDirector();
        installPlatformServices();
        CSplashScene::setRandomSeed(kSeed);
        mHost->setFixedStep(kStep);
        CSplashScene::setDecodeAhead(false);
        useGameClockFrom(clock);
        // Kept for the life of the process, as the shell keeps its own.
        mApplication = new AppDelegate();
        mApplication->run();
        return true;
    }

    // Where the save's last clock step left the game's clock (a fixed instant without a save).
    uint32_t savedClock()
    {
        uint32_t clock = kFreshClock;
        if (hasSave())
        {
            auto* time = new CSavedataTime();
            if (time->load() && time->getUpdate() != 0)
                clock = time->getUpdate();
            time->release();
            // The game reads the store itself when it loads.
            engine::UserDefault::destroyInstance();
        }
        return clock;
    }

    // The game's clock starts at `start` and moves with the frames' manual clock, so that what comes while
    // the player is away, and every clock step after, is the same on every run.
    static void useGameClockFrom(uint32_t start)
    {
        timeval origin{};
        engine::FrameClock::getTimeOfDay(&origin);
        CSavedataUtility::setTimeSource(
            [start, origin]
            {
                timeval now{};
                engine::FrameClock::getTimeOfDay(&now);
                return start + static_cast<uint32_t>(now.tv_sec - origin.tv_sec);
            });
    }

    bool toTitle()
    {
        if (!stepUntil([] { return running<CTitleScene>() != nullptr; }, 1200))
            return fail("the title never came");
        return true;
    }

    bool toTemple()
    {
        if (!hasSave())
            return fail("no QX_BENCH_SAVE (a save past the map tutorial): only the title is measured");
        CTitleScene* title = running<CTitleScene>();
        if (title == nullptr || title->getLayout() == nullptr ||
            title->getLayout()->getStartButton() == nullptr)
            return fail("no start button on the title");
        tapNode(title->getLayout()->getStartButton());
        if (!stepUntil([] { return running<CTempleScene>() != nullptr; }, 600))
            return fail("the start button did not lead to the temple (is the save past the map tutorial?)");
        return readAll("temple");
    }

    bool toMap()
    {
        CTempleScene* temple = running<CTempleScene>();
        CCockpit* hud = temple != nullptr ? temple->getCockpit() : nullptr;
        engine::Node* button = hud == nullptr                                ? nullptr
                               : hud->getRightKind() == CCockpit::kButtonMap ? hud->getLayer()->mpRightButton
                               : hud->getLeftKind() == CCockpit::kButtonMap  ? hud->getLayer()->mpLeftButton
                                                                             : nullptr;
        if (button == nullptr)
            return fail("no map button on the temple's HUD");
        tapNode(button);
        if (!stepUntil([] { return running<CMapScene>() != nullptr; }, 600))
            return fail("the HUD's map button did not lead to the map");
        return readAll("map");
    }

    // The open HUD menu's close button (the ability window the temple's talks end in); null when none.
    static engine::Node* menuCloseButton()
    {
        auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
        CCockpit* hud = scene != nullptr ? scene->getCockpit() : nullptr;
        if (hud == nullptr || hud->getItem() == nullptr)
            return nullptr;
        if (hud->getLeftKind() == CCockpit::kButtonClose)
            return hud->getLayer()->mpLeftButton;
        if (hud->getRightKind() == CCockpit::kButtonClose)
            return hud->getLayer()->mpRightButton;
        return nullptr;
    }

    // Reads on as the playthroughs' player does until nothing has asked for the player for a second; an open
    // HUD menu is looked at for a moment too, then closed.
    bool readAll(const char* where)
    {
        constexpr int kQuiet = 60;
        int calm = 0;
        int idle = 0;
        int taps = 0;
        for (int frame = 0; frame < 60 * 180; ++frame)
        {
            mHost->stepFrames(1, kStep);
            ++idle;
            const qxtest::ReadersTap next = qxtest::readersNextTap();
            engine::Node* tap = next.node;
            const int look = next.look;
            if (tap == nullptr && !next.talking)
                tap = menuCloseButton();

            const bool asking = tap != nullptr || qxtest::readerIsAsked();
            calm = asking ? 0 : calm + 1;
            if (calm >= kQuiet)
            {
                std::fprintf(stderr, "bench_screens: the %s's talks and windows read in %d frames, %d taps\n",
                             where, frame + 1, taps);
                return true;
            }
            if (tap != nullptr && idle >= look)
            {
                tapNode(tap);
                idle = 0;
                ++taps;
            }
        }
        return fail(std::string("the ") + where + "'s talks and windows never ended");
    }

    std::string mSave;
    std::string mFolder;
    std::string mError;
    // Never deleted, as the shell keeps its host: the GL driver is not unloaded under its own allocations.
    engine::PlatformHost* mHost = nullptr;
    AppDelegate* mApplication = nullptr;
    Screen mScreen = Screen::Start;
    std::vector<uint8_t> mPixels;
    uint64_t mChecksum = 0;
    // Frames run on the present screen since it settled.
    int mFramesHere = 0;
};

// Measures one screen's frames once the game has reached it; per frame: the draw calls and vertices.
void measureScreen(benchmark::State& state, Screen screen)
{
    ScreensGame& game = ScreensGame::shared();
    if (!game.reach(screen))
    {
        state.SkipWithError(game.error().c_str());
        return;
    }
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    engine::PlatformHost& host = game.host();
    int64_t drawCalls = 0;
    int64_t vertices = 0;
    int64_t redrawn = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state)
    {
        qxbench::stepMeasuredFrame(host, kStep);
        drawCalls += renderer->getDrawnBatches();
        vertices += renderer->getDrawnVertices();
        for (const engine::PixelBox& box : renderer->getScreenFrames().getRedrawnBoxes())
            redrawn += box.area();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(nameOf(screen));
    game.addFramesHere(state.iterations());
    state.counters["draw_calls"] =
        benchmark::Counter(static_cast<double>(drawCalls), benchmark::Counter::kAvgIterations);
    state.counters["vertices"] =
        benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
    // The share of the screen's pixels redrawn per frame, in per cent.
    state.counters["redrawn_pct"] = benchmark::Counter(
        100.0 * static_cast<double>(redrawn) / (double(kWidth) * kHeight), benchmark::Counter::kAvgIterations);
    char label[48];
    std::snprintf(label, sizeof label, "checksum %016" PRIx64, game.arrivalChecksum());
    state.SetLabel(label);
    game.shoot(screen);
}

void BM_TitleFrame(benchmark::State& state)
{
    measureScreen(state, Screen::Title);
}

void BM_TempleFrame(benchmark::State& state)
{
    measureScreen(state, Screen::Temple);
}

void BM_MapFrame(benchmark::State& state)
{
    measureScreen(state, Screen::Map);
}

// A fixed number of frames, so that the screens after this one arrive in the same state on every run.
void configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(measuredFrames());
}

// The floor the screens are measured against: one full-screen picture a frame, nearest-filtered at one texel
// a pixel, through the same frame loop and present. `blended` leaves one texel short of full alpha, so that
// the picture draws with blending on, as every picture did before opaque ones drew without it. Runs after
// the screens: it replaces the game's scene.
void measureFloor(benchmark::State& state, bool blended)
{
    ScreensGame& game = ScreensGame::shared();
    if (!game.reach(std::max(game.screen(), Screen::Title)))
    {
        state.SkipWithError(game.error().c_str());
        return;
    }
    std::vector<uint8_t> texels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        const size_t pixel = i / 4;
        texels[i] = static_cast<uint8_t>(pixel % kWidth);
        texels[i + 1] = static_cast<uint8_t>(pixel / kWidth);
        texels[i + 2] = static_cast<uint8_t>(pixel * 7);
        texels[i + 3] = 255;
    }
    if (blended)
        texels[3] = 254;
    auto* image = new engine::Image();
    auto* texture = new engine::Texture2D();
    const bool made =
        image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), kWidth, kHeight, 8) &&
        texture->initWithImage(image);
    image->release();
    if (!made)
    {
        texture->release();
        state.SkipWithError("the floor's picture cannot be made");
        return;
    }
    texture->setAliasTexParameters();
    engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
    texture->release();
    picture->setAnchorPoint(engine::Vec2(0, 0));
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(picture);
    engine::Director::getInstance()->replaceScene(scene);
    engine::PlatformHost& host = game.host();
    host.stepFrames(10, kStep);
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    // A still picture would be drawn once: the floor is a whole frame every frame.
    for (auto _ : state)
    {
        renderer->getScreenFrames().forget();
        qxbench::stepMeasuredFrame(host, kStep);
    }
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(renderer->getDrawnBatches()));
}

void BM_FloorFrame(benchmark::State& state)
{
    measureFloor(state, false);
}

void BM_FloorFrameBlended(benchmark::State& state)
{
    measureFloor(state, true);
}

BENCHMARK(BM_TitleFrame)->Apply(configure);
BENCHMARK(BM_TempleFrame)->Apply(configure);
BENCHMARK(BM_MapFrame)->Apply(configure);
BENCHMARK(BM_FloorFrame)->Apply(configure);
BENCHMARK(BM_FloorFrameBlended)->Apply(configure);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    ScreensGame::shared().finish();
    benchmark::Shutdown();
    return 0;
}
