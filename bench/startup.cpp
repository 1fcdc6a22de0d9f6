// Start-up: the splash's one loading frame (sheets and textures, master data, save data, sounds) from cold
// caches, and the whole way from the first frame of the splash to the title, on the headless surface. The
// title's white fade (1 s by design) is not part of it.
#include "bench/support/HeadlessFrames.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TransitionScene.h"
#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CSplashScene.h"
#include "game/scene/CTitleScene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

// The resource root the build puts beside the program (build/<tree>/shell/assets).
bool useBuiltResources(benchmark::State& state)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path root = self.parent_path().parent_path() / "shell" / "assets";
    if (error || !std::filesystem::exists(root / "CTitleLayer.lbin"))
    {
        state.SkipWithError("no built resources beside the benchmark");
        return false;
    }
    engine::FileUtils::getInstance()->setSearchPaths({root.string() + "/"});
    return true;
}

// The writable and caches folders in a temporary folder, for the save the splash loads.
class TemporaryFolders
{
public:
    TemporaryFolders()
    {
        char pattern[] = "/tmp/startupbenchXXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made ? made : "/tmp";
        engine::PlatformPaths::setWritablePath(mRoot + "/data/");
        engine::PlatformPaths::setCachesPath(mRoot + "/caches/");
        engine::PlatformPaths::createFolders();
        engine::UserDefault::destroyInstance();
    }
    ~TemporaryFolders()
    {
        engine::UserDefault::destroyInstance();
        engine::PlatformPaths::reset();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    TemporaryFolders(const TemporaryFolders&) = delete;
    TemporaryFolders& operator=(const TemporaryFolders&) = delete;

private:
    std::string mRoot;
};

// Everything the splash loads, dropped again, so each run starts cold.
void forgetGameResources()
{
    engine::SpriteFrameCache::destroyInstance();
    engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    delete TSingleton<CSavedataUtility>::mpInstance;
    TSingleton<CSavedataUtility>::mpInstance = nullptr;
    delete TSingleton<CDatabase>::mpInstance;
    TSingleton<CDatabase>::mpInstance = nullptr;
}

void BM_SplashLoading(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state) || !useBuiltResources(state))
        return;
    TemporaryFolders folders;
    for (auto _ : state)
    {
        state.PauseTiming();
        forgetGameResources();
        state.ResumeTiming();
        CSplashScene::loadGameResources();
    }
}
BENCHMARK(BM_SplashLoading)->Unit(benchmark::kMillisecond)->Iterations(5);

// Frames of 1/60 s on the manual clock, as fast as they render, from the splash's first frame until the
// title exists and the fade to it has begun.
void BM_SplashToTitle(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state) || !useBuiltResources(state))
        return;
    TemporaryFolders folders;
    engine::Director* director = engine::Director::getInstance();
    engine::PlatformHost* host =
        engine::PlatformHost::sharedHeadless(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight);
    int frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        forgetGameResources();
        director->getOpenGLView()->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        CSplashScene* splash = CSplashScene::create();
        if (director->getRunningScene())
            director->replaceScene(splash);
        else
            director->runWithScene(splash);
        state.ResumeTiming();
        frames = 0;
        auto titleStarted = [director]
        {
            auto* fade = dynamic_cast<engine::TransitionScene*>(director->getRunningScene());
            return fade && dynamic_cast<CTitleScene*>(fade->getInScene());
        };
        while (!titleStarted() && frames < 600)
        {
            host->stepFrames(1);
            ++frames;
        }
        state.PauseTiming();
        // Let the fade end, so the next run starts from a scene of its own.
        host->stepFrames(70);
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_SplashToTitle)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
