// The HUD in play: experience counting up and three gains flying in (experience sparks and feathers), as the
// map scene shows after greening and handing over requests. Once the effects exist, a frame's update and
// visit allocate nothing of the game's or the engine's; where malloc is counted (sanitizer builds) the GL
// driver's copy of each spark's vertex upload shows in the update counter, as in the particle benchmark.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/AppDelegate.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CBaseScene.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

class HudScene : public CBaseScene
{
public:
    static HudScene* create()
    {
        auto* scene = new HudScene();
        if (!scene->init())
        {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    bool init() override
    {
        if (!CBaseScene::init())
            return false;
        setHasCockpit(true);
        return true;
    }
};

constexpr float kFrameSeconds = 1.0f / 60.0f;

void BM_HudCountUpWithGains(benchmark::State& state)
{
    engine::Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
        return;
    // A fresh save in a temporary folder.
    char pattern[] = "/tmp/hudbenchXXXXXX";
    const char* made = mkdtemp(pattern);
    const std::string root = made != nullptr ? made : "/tmp";
    engine::PlatformPaths::setWritablePath(root + "/data/");
    engine::PlatformPaths::setCachesPath(root + "/caches/");
    engine::UserDefault::destroyInstance();
    engine::FileUtils::getInstance()->setSearchPaths({QX_BENCH_ASSETS});
    for (const char* sheet : {"cockpitAtlas.plist", "characterAtlas.plist"})
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
    save->createParts();
    save->load();
    save->getSavedataUser()->setWing(500);

    engine::Director* director = engine::Director::getInstance();
    AppDelegate::setUpLinks();
    HudScene* scene = HudScene::create();
    scene->retain();
    qxbench::runScene(scene);
    engine::PlatformHost* host =
        engine::PlatformHost::sharedHeadless(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight);
    host->stepFrames(2, kFrameSeconds);
    CCockpit* cockpit = scene->getCockpit();
    if (cockpit == nullptr)
    {
        state.SkipWithError("no HUD (its layout did not load)");
        scene->release();
        return;
    }
    cockpit->setMode(CCockpit::kModeMap);
    cockpit->showTopNode();

    std::atomic<long> allocations{0};
    std::atomic<long> visitAllocations{0};
    std::atomic<long> renderAllocations{0};
    long frames = 0;
    auto startRound = [&]
    {
        // Three gains: two experience swarms and a flock of feathers, and the counter starts counting.
        cockpit->popExpIcon(34, engine::Vec2(320, 480));
        cockpit->popExpIcon(56, engine::Vec2(200, 600));
        cockpit->popWingIcon(5, engine::Vec2(400, 500));
        cockpit->getLayer()->setExp(save->getSavedataUser()->getExp() + 500, true);
        // Let every icon leave and the new actions settle in before measuring.
        host->stepFrames(20, kFrameSeconds);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    };
    // A whole round first, so that the renderer's queues have grown to what a round needs.
    startRound();
    host->stepFrames(190, kFrameSeconds);
    startRound();
    int framesInRound = 0;
    for (auto _ : state)
    {
        {
            qxbench::CountAllocationsInto counting(allocations);
            director->getScheduler()->update(kFrameSeconds);
        }
        {
            qxbench::CountAllocationsInto counting(visitAllocations);
            scene->visit();
        }
        {
            qxbench::CountAllocationsInto counting(renderAllocations);
            renderer->render();
        }
        ++frames;
        // The flights last about a second: the rest of the round, until every spark and feather is gone, and
        // the next round's start run outside the measure, so that each measured frame sees the same scene.
        if (++framesInRound == 40)
        {
            state.PauseTiming();
            host->stepFrames(150, kFrameSeconds);
            startRound();
            framesInRound = 0;
            state.ResumeTiming();
        }
    }
    const double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;
    const char* suffix = qxbench::kCountsMalloc ? "_with_driver" : "";
    state.counters[std::string("allocs_update") + suffix] =
        static_cast<double>(allocations.load()) * perFrame;
    state.counters["allocs_visit"] = static_cast<double>(visitAllocations.load()) * perFrame;
    state.counters[std::string("allocs_render") + suffix] =
        static_cast<double>(renderAllocations.load()) * perFrame;
    if (visitAllocations.load() != 0 || (!qxbench::kCountsMalloc && allocations.load() != 0))
    {
        const std::string message = "a HUD frame allocated (update, visit per frame): " +
                                    std::to_string(static_cast<double>(allocations.load()) / frames) + ", " +
                                    std::to_string(static_cast<double>(visitAllocations.load()) / frames);
        state.SkipWithError(message.c_str());
    }
    scene->release();
    engine::UserDefault::destroyInstance();
    engine::PlatformPaths::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_HudCountUpWithGains)->Unit(benchmark::kMicrosecond);

} // namespace
