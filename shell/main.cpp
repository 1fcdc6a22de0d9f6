// The process entry: opens a window for the 640 x 960 screen when a display is available (fitted to the
// display, or as the player last left it; the headless surface otherwise), hands its view to the director and
// runs the game's application object until the window closes or the process is told to stop; the background
// pass (saves, notifications) is the last thing the game does.
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/SaveFolderLock.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/ChildEnvironment.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/platform/linux/SdlGLSurface.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "game/app/AppDelegate.h"
#include "game/scene/CSplashScene.h"
#include "shell/platform/PlatformServices.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <time.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

// Kept for the life of the process (see the end of main); visible outside so the store is never dropped.
engine::PlatformHost* gKeptHost = nullptr;
AppDelegate* gKeptApplication = nullptr;
// Held until the process ends, past every write of the game's.
engine::SaveFolderLock* gKeptSaveFolderLock = nullptr;

namespace
{

struct Arguments
{
    int frames = -1;
    bool headless = false;
    bool checksum = false;
    // Where the last frame's RGBA bytes go (rows bottom-up); empty for nowhere.
    std::string dumpFrame;
    // A fixed frame step (seconds) instead of the real time between frames; 0 for real time.
    double step = 0.0;
    bool seeded = false;
    uint32_t seed = 0;
    // Seconds between frame-rate lines in the log (the director's statistics also show on screen); 0 for
    // none.
    double statsPeriod = 0.0;
    // Where a line per presented frame goes (seconds since the process started, the running scene); empty
    // for nowhere.
    std::string frameLog;
    // The window's client size asked for (0 x 0: as last left, else fitted to the display), full screen.
    int windowWidth = 0;
    int windowHeight = 0;
    bool fullScreen = false;
    // Print the usage or the version and stop.
    bool help = false;
    bool version = false;
};

// Where the window's size and full screen are kept between runs: the player's user defaults.
constexpr const char* kWindowWidthKey = "WindowWidth";
constexpr const char* kWindowHeightKey = "WindowHeight";
constexpr const char* kWindowFullScreenKey = "WindowFullScreen";
constexpr const char* kWindowMaximizedKey = "WindowMaximized";
constexpr const char* kWindowXKey = "WindowX";
constexpr const char* kWindowYKey = "WindowY";
// Read for a place never stored.
constexpr int kNoPlace = INT_MIN;
// A window no larger than this each way is asked for (a 16K display).
constexpr long kLargestWindow = 16384;

// Every option, as the manual page lists them: its name, its value's name (null for none) and what it does.
struct OptionHelp
{
    const char* name;
    const char* value;
    const char* help;
};
constexpr OptionHelp kOptions[] = {
    {"--frames", "N", "run N frames (0 to 100000000), then save and quit"},
    {"--headless", nullptr, "draw off screen even when a display is available"},
    {"--checksum", nullptr, "at the end, print a checksum of the last frame's pixels and that frame's work"},
    {"--dump-frame", "FILE", "at the end, write the last frame's RGBA bytes (rows bottom-up) to FILE"},
    {"--step", "SECONDS", "advance every frame by the same step (above 0, at most 1) instead of real time"},
    {"--seed", "N", "seed the game's random numbers with N (0 to 4294967295)"},
    {"--stats", "SECONDS", "show the frame statistics and log them every SECONDS (0.5 to 3600)"},
    {"--frame-log", "FILE", "write a line per frame shown to FILE: seconds since the start, the scene"},
    {"--fullscreen", nullptr, "start in full screen, at the desktop's own resolution"},
    {"--window", "WIDTHxHEIGHT", "start in a window of that size instead of the size kept from the last run"},
    {"-h, --help", nullptr, "print this help and exit"},
    {"--version", nullptr, "print the version and exit"},
};

const OptionHelp* optionNamed(const std::string& name)
{
    for (const OptionHelp& option : kOptions)
    {
        if (name == option.name)
        {
            return &option;
        }
    }
    return nullptr;
}

// The usage lines; with `options`, every option with what it does.
void printUsage(FILE* to, bool options = false)
{
    std::fprintf(to,
                 "usage: quorax [--frames N] [--headless] [--checksum] [--dump-frame FILE] [--step SECONDS] "
                 "[--seed N] [--stats SECONDS] [--frame-log FILE] [--fullscreen] [--window WIDTHxHEIGHT]\n"
                 "       quorax --help | --version\n");
    if (!options)
    {
        return;
    }
    std::fprintf(to, "\noptions:\n");
    for (const OptionHelp& option : kOptions)
    {
        const std::string head =
            std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
        std::fprintf(to, "  %-24s %s\n", head.c_str(), option.help);
    }
}

bool parseArguments(int argc, char** argv, Arguments& out)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const OptionHelp* option = optionNamed(argument);
        if (option != nullptr && option->value != nullptr && i + 1 >= argc)
        {
            std::fprintf(stderr, "quorax: %s lacks its value (%s)\n", option->name, option->value);
            return false;
        }
        if (argument == "--frames" && i + 1 < argc)
        {
            char* end = nullptr;
            errno = 0;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || !end || *end != '\0' || frames < 0 || frames > 100000000)
            {
                std::fprintf(stderr, "quorax: --frames needs a whole number of frames\n");
                return false;
            }
            out.frames = static_cast<int>(frames);
        }
        else if (argument == "--step" && i + 1 < argc)
        {
            char* end = nullptr;
            errno = 0;
            const double step = std::strtod(argv[++i], &end);
            if (errno != 0 || !end || *end != '\0' || !(step > 0.0 && step <= 1.0))
            {
                std::fprintf(stderr, "quorax: --step needs seconds above 0, at most 1\n");
                return false;
            }
            out.step = step;
        }
        else if (argument == "--seed" && i + 1 < argc)
        {
            char* end = nullptr;
            errno = 0;
            const unsigned long seed = std::strtoul(argv[++i], &end, 10);
            if (errno != 0 || !end || *end != '\0' || argv[i][0] == '-' || seed > 0xffffffffUL)
            {
                std::fprintf(stderr, "quorax: --seed needs a whole number from 0 to 4294967295\n");
                return false;
            }
            out.seeded = true;
            out.seed = static_cast<uint32_t>(seed);
        }
        else if (argument == "--stats" && i + 1 < argc)
        {
            char* end = nullptr;
            errno = 0;
            const double period = std::strtod(argv[++i], &end);
            if (errno != 0 || !end || *end != '\0' || !(period >= 0.5 && period <= 3600.0))
            {
                std::fprintf(stderr, "quorax: --stats needs seconds from 0.5 to 3600\n");
                return false;
            }
            out.statsPeriod = period;
        }
        else if (argument == "--window" && i + 1 < argc)
        {
            const char* text = argv[++i];
            char* end = nullptr;
            errno = 0;
            const long width = std::strtol(text, &end, 10);
            const bool separated =
                errno == 0 && end != text && end != nullptr && (*end == 'x' || *end == 'X');
            const char* second = separated ? end + 1 : "";
            const long height = separated ? std::strtol(second, &end, 10) : 0;
            if (!separated || errno != 0 || end == second || *end != '\0' || width < 1 || height < 1 ||
                width > kLargestWindow || height > kLargestWindow)
            {
                std::fprintf(stderr, "quorax: --window needs a size such as 640x960\n");
                return false;
            }
            out.windowWidth = static_cast<int>(width);
            out.windowHeight = static_cast<int>(height);
        }
        else if (argument == "--fullscreen")
        {
            out.fullScreen = true;
        }
        else if (argument == "--headless")
        {
            out.headless = true;
        }
        else if (argument == "--dump-frame" && i + 1 < argc)
        {
            out.dumpFrame = argv[++i];
        }
        else if (argument == "--frame-log" && i + 1 < argc)
        {
            out.frameLog = argv[++i];
        }
        else if (argument == "--checksum")
        {
            out.checksum = true;
        }
        else if (argument == "--help" || argument == "-h")
        {
            out.help = true;
        }
        else if (argument == "--version")
        {
            out.version = true;
        }
        else
        {
            std::fprintf(stderr, "quorax: unknown argument '%s'\n", argument.c_str());
            return false;
        }
    }
    return true;
}

// FNV-1a over RGBA bytes.
uint64_t checksumOf(const std::vector<uint8_t>& pixels)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : pixels)
    {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

// The running scene's class, for the statistics lines.
std::string sceneName(engine::Scene* scene)
{
    if (scene == nullptr)
    {
        return "none";
    }
    const char* mangled = typeid(*scene).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

// Logs, every period of real time, the frames drawn per second over it, the mean and the median of the
// director's time per frame (update, drawing and the buffer swap), the longest frame-to-frame gap, and the
// frames' mean work (draws, pixels covered and blended, clears), with the running scene.
class StatsLog
{
public:
    explicit StatsLog(double period) : mPeriod(period) { mFrameMs.reserve(1024); }

    void onFrameDrawn()
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        engine::Director* director = engine::Director::getInstance();
        if (mFrames < 0)
        {
            mStart = mLast = now;
            mFrames = 0;
            return;
        }
        ++mFrames;
        mLongest = std::max(mLongest, std::chrono::duration<double>(now - mLast).count());
        mLast = now;
        // Grows only in a period with more frames than any before.
        mFrameMs.push_back(director->getLastFrameSeconds() * 1000.0f);
        const engine::FrameWork& work = engine::WorkCounter::getFrame();
        mDraws += work.draws;
        mPixels += work.pixels;
        mBlended += work.blendedPixels;
        mClears += work.clears;
        mTarget = static_cast<double>(work.targetWidth) * work.targetHeight;
        const double elapsed = std::chrono::duration<double>(now - mStart).count();
        if (elapsed < mPeriod)
        {
            return;
        }
        double totalMs = 0.0;
        for (float ms : mFrameMs)
        {
            totalMs += ms;
        }
        const auto middle = mFrameMs.begin() + static_cast<std::ptrdiff_t>(mFrameMs.size() / 2);
        std::nth_element(mFrameMs.begin(), middle, mFrameMs.end());
        const double frames = mFrames;
        const double pixels = static_cast<double>(mPixels) / frames;
        engine::log(
            "quorax: stats %s: %.1f fps, %.2f ms per frame, longest gap %.1f ms, median %.2f ms, draws "
            "%.1f, pixels %.0f (overdraw %.2fx), blended %.0f, clears %.1f per frame",
            sceneName(director->getRunningScene()).c_str(), frames / elapsed, totalMs / frames,
            mLongest * 1000.0, static_cast<double>(*middle), static_cast<double>(mDraws) / frames, pixels,
            mTarget > 0.0 ? pixels / mTarget : 0.0, static_cast<double>(mBlended) / frames,
            static_cast<double>(mClears) / frames);
        mStart = now;
        mFrames = 0;
        mLongest = 0.0;
        mFrameMs.clear();
        mDraws = mPixels = mBlended = mClears = 0;
    }

private:
    double mPeriod;
    int mFrames = -1;
    double mLongest = 0.0;
    std::chrono::steady_clock::time_point mStart;
    std::chrono::steady_clock::time_point mLast;
    std::vector<float> mFrameMs;
    int64_t mDraws = 0;
    int64_t mPixels = 0;
    int64_t mBlended = 0;
    int64_t mClears = 0;
    double mTarget = 0.0;
};

// Seconds since the process was started (by the kernel's count, in its clock ticks), so that a frame log also
// shows what came before main.
double secondsSinceProcessStart()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double uptime = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The 22nd field, counted after the command's closing parenthesis (the command may hold spaces).
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
    {
        return 0.0;
    }
    const char* field = text.c_str() + close + 1;
    for (int i = 3; i < 22 && field; ++i)
    {
        field = std::strchr(field + 1, ' ');
    }
    if (!field)
    {
        return 0.0;
    }
    const double started = std::strtod(field, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return uptime - started;
}

// A line per frame presented: seconds since the process started and the running scene (a fade names the
// scene it brings in), for measuring start-up and the gaps of scene changes. Names are looked up only
// when the scene changes.
class FrameLog
{
public:
    explicit FrameLog(FILE* file) : mFile(file), mOffset(secondsSinceProcessStart())
    {
        mStart = std::chrono::steady_clock::now();
    }
    ~FrameLog() { std::fclose(mFile); }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // A line "StartUpPicture" for when the window showed the start-up picture, before the first frame.
    void onStartUpPicture(std::chrono::steady_clock::time_point shown)
    {
        std::fprintf(mFile, "%.4f StartUpPicture\n",
                     mOffset + std::chrono::duration<double>(shown - mStart).count());
    }

    void onFrameDrawn()
    {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        auto* fade = dynamic_cast<engine::TransitionScene*>(scene);
        engine::Scene* incoming = fade ? fade->getInScene() : nullptr;
        if (scene != mScene || incoming != mIncoming)
        {
            mScene = scene;
            mIncoming = incoming;
            mName = sceneName(scene);
            if (fade)
            {
                mName += ">" + sceneName(incoming);
            }
        }
        const double seconds =
            mOffset + std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
        std::fprintf(mFile, "%.4f %s\n", seconds, mName.c_str());
    }

private:
    FILE* mFile;
    double mOffset;
    std::chrono::steady_clock::time_point mStart;
    engine::Scene* mScene = nullptr;
    engine::Scene* mIncoming = nullptr;
    std::string mName;
};

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments))
    {
        printUsage(stderr);
        return 2;
    }
    if (arguments.help)
    {
        printUsage(stdout, true);
        return 0;
    }
    if (arguments.version)
    {
        std::printf("quorax %s\n", QX_VERSION);
        return 0;
    }
    if (!engine::PlatformPaths::createFolders())
    {
        engine::log("quorax: the writable and caches folders cannot be created");
    }
    // One game per save folder, claimed before anything is written there: a later start brings the running
    // game's window to the front, or says that it runs, and ends having written nothing.
    const std::string saveFolder = engine::PlatformPaths::getWritablePath();
    engine::SaveFolderLock::Claim claim = engine::SaveFolderLock::claim(saveFolder);
    if (claim.outcome == engine::SaveFolderLock::Outcome::Raised ||
        claim.outcome == engine::SaveFolderLock::Outcome::Running)
    {
        const bool raised = claim.outcome == engine::SaveFolderLock::Outcome::Raised;
        engine::log("quorax: the game is already running on %s%s", saveFolder.c_str(),
                    raised ? "; its window was brought to the front" : "");
        if (!raised)
        {
            engine::PlatformSettings::setInteractive(!arguments.headless && arguments.frames < 0 &&
                                                     engine::PlatformSettings::hasDisplay());
            engine::MessageBox("游戏已经在运行。", "Quorax");
        }
        return 0;
    }

    // The window's class (X11) and application id (Wayland) name the desktop entry, so that the desktop
    // shows the window under the entry's name and icon; the programs the game starts do not inherit them.
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
    {
        if (std::getenv(name) == nullptr)
        {
            engine::ChildEnvironment::setForThisProcess(name, QX_APP_ID);
        }
    }

    engine::PlatformHost::Options options;
    options.width = 640;
    options.height = 960;
    options.kind = arguments.headless ? engine::PlatformHost::SurfaceKind::Headless
                                      : engine::PlatformHost::SurfaceKind::Auto;
    const bool mayWindow = !arguments.headless && engine::PlatformSettings::hasDisplay();
    if (mayWindow)
    {
        // A size on the command line stands for this run; otherwise the window opens as it was left.
        engine::UserDefault* defaults = engine::UserDefault::getInstance();
        const bool asked = arguments.windowWidth > 0;
        options.windowWidth = asked ? arguments.windowWidth : defaults->getIntegerForKey(kWindowWidthKey, 0);
        options.windowHeight =
            asked ? arguments.windowHeight : defaults->getIntegerForKey(kWindowHeightKey, 0);
        options.fullScreen =
            arguments.fullScreen || (!asked && defaults->getIntegerForKey(kWindowFullScreenKey, 0) != 0);
        options.windowMaximized = !asked && defaults->getIntegerForKey(kWindowMaximizedKey, 0) != 0;
        options.windowX = defaults->getIntegerForKey(kWindowXKey, kNoPlace);
        options.windowY = defaults->getIntegerForKey(kWindowYKey, kNoPlace);
        options.windowPlaced = options.windowX != kNoPlace && options.windowY != kNoPlace;
        if (options.windowWidth < 1 || options.windowHeight < 1 || options.windowWidth > kLargestWindow ||
            options.windowHeight > kLargestWindow)
        {
            options.windowWidth = options.windowHeight = 0;
        }
    }
    // The splash's own picture, as a phone shows the launch image while the app loads.
    options.startUpPicture = CSplashScene::kStartUpPicture;
    options.title = "Quorax";
    // Drawn with the installed icons, from the same source.
    engine::SdlGLSurface::setIconFile("icons/icon_64.png");
    std::unique_ptr<engine::PlatformHost> host = engine::PlatformHost::create(options);
    if (!host)
    {
        engine::log("quorax: no OpenGL ES 2.0 surface");
        return 1;
    }
    engine::PlatformSettings::setInteractive(!host->isHeadless() && arguments.frames < 0);
    engine::log("quorax: %s surface %dx%d", host->isHeadless() ? "headless" : "window",
                host->getView()->getWidth(), host->getView()->getHeight());
    host->attachToDirector();
    installPlatformServices();
    if (claim.lock)
    {
        host->setEachPass([&] { claim.lock->answerRequests([&] { return host->raiseWindow(); }); });
    }

    if (arguments.seeded)
    {
        CSplashScene::setRandomSeed(arguments.seed);
    }
    // Every frame then sees the same step, so a run of N frames draws the same pixels each time.
    host->setFixedStep(arguments.step);
    if (arguments.step > 0.0)
    {
        CSplashScene::setDecodeAhead(false);
    }

    engine::Director* director = engine::Director::getInstance();
    // Counting draws nothing differently; the checksum's frame gets its work printed beside it.
    engine::WorkCounter::setCounting(arguments.checksum || arguments.statsPeriod > 0.0);
    std::vector<uint8_t> lastFrame;
    engine::FrameWork lastFrameWork;
    if (arguments.checksum || !arguments.dumpFrame.empty())
    {
        director->getEventDispatcher()->addCustomEventListener(
            engine::Director::EVENT_AFTER_DRAW,
            [&](engine::EventCustom*)
            {
                if (!host->readPixels(0, 0, host->getView()->getWidth(), host->getView()->getHeight(),
                                      lastFrame))
                {
                    lastFrame.clear();
                }
                lastFrameWork = engine::WorkCounter::getFrame();
            });
    }

    std::unique_ptr<StatsLog> stats;
    if (arguments.statsPeriod > 0.0)
    {
        director->setDisplayStats(true);
        stats = std::make_unique<StatsLog>(arguments.statsPeriod);
    }

    std::unique_ptr<FrameLog> frameLog;
    if (!arguments.frameLog.empty())
    {
        FILE* file = std::fopen(arguments.frameLog.c_str(), "w");
        if (!file)
        {
            engine::log("quorax: the frame log %s cannot be written", arguments.frameLog.c_str());
            return 2;
        }
        // Line by line: a script follows it while the game runs.
        setvbuf(file, nullptr, _IOLBF, 0);
        frameLog = std::make_unique<FrameLog>(file);
        std::chrono::steady_clock::time_point pictureShown;
        if (host->startUpPictureShownAt(pictureShown))
        {
            frameLog->onStartUpPicture(pictureShown);
        }
    }
    // From the frame loop rather than the Director's events, which scene transitions hold back, and after the
    // buffer swap, which the director's time per frame includes.
    if (stats || frameLog)
    {
        host->setAfterFrame(
            [&]
            {
                if (stats)
                {
                    stats->onFrameDrawn();
                }
                if (frameLog)
                {
                    frameLog->onFrameDrawn();
                }
            });
    }

    // Kept for the life of the process, as the platform's application object is.
    AppDelegate* application = new AppDelegate();
    gKeptApplication = application;
    application->run();
    const int status = host->run(arguments.frames);
    // A stop signal or the end of a counted run: the game saves as on entering the background (closing
    // the window has done so already).
    application->applicationWillTerminate();
    // The window as the player left it; a size or full screen given for this run, and counted runs, keep
    // what the player had.
    engine::PlatformHost::WindowState window;
    const bool oneOff = arguments.windowWidth > 0 || arguments.fullScreen || arguments.frames >= 0;
    if (!oneOff && host->windowState(window))
    {
        engine::UserDefault* defaults = engine::UserDefault::getInstance();
        if (window.width > 0 && window.height > 0)
        {
            defaults->setIntegerForKey(kWindowWidthKey, window.width);
            defaults->setIntegerForKey(kWindowHeightKey, window.height);
        }
        defaults->setIntegerForKey(kWindowFullScreenKey, window.fullScreen ? 1 : 0);
        defaults->setIntegerForKey(kWindowMaximizedKey, window.maximized ? 1 : 0);
        if (window.placed)
        {
            defaults->setIntegerForKey(kWindowXKey, window.x);
            defaults->setIntegerForKey(kWindowYKey, window.y);
        }
        defaults->flush();
    }
    if (arguments.checksum)
    {
        std::printf("frame checksum: %016" PRIx64 "\n", lastFrame.empty() ? 0 : checksumOf(lastFrame));
        std::printf("frame work: draws %" PRId64 ", pixels %" PRId64 " (overdraw %.2fx), blended %" PRId64
                    ", clears %" PRId64 " (%" PRId64 " pixels)\n",
                    lastFrameWork.draws, lastFrameWork.pixels, lastFrameWork.overdraw(),
                    lastFrameWork.blendedPixels, lastFrameWork.clears, lastFrameWork.clearedPixels);
        std::fflush(stdout);
    }
    if (!arguments.dumpFrame.empty() && !writeBytes(arguments.dumpFrame, lastFrame))
    {
        engine::log("quorax: the last frame could not be written to %s", arguments.dumpFrame.c_str());
    }
    director->getEventDispatcher()->removeAllEventListeners();
    // The window and its context live as long as the process, as on a phone: tearing the GL and window
    // drivers down at exit would only unload them under their own allocations.
    gKeptHost = host.release();
    if (claim.lock)
    {
        claim.lock->stopAnswering();
    }
    gKeptSaveFolderLock = claim.lock.release();
    return status;
}
