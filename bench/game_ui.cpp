// A game screen's frame cost: 100 walking characters, toasts and a message window on a game scene, with the
// frame's allocations counted; and the walk alone (the actions that move and animate the characters).
#include "bench/support/HeadlessFrames.h"

#include "engine/actions/ActionManager.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/character/CMovableCharacter.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

constexpr int kCharacters = 100;
constexpr int kToasts = 3;
// Far enough that no walk ends while a benchmark runs.
constexpr float kWalkDistance = 1.0e7f;

class BenchScene : public CBaseScene
{
public:
    static BenchScene* create()
    {
        auto* scene = new BenchScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
};

// The built resources, a throw-away writable folder and a loaded save: what a game scene needs.
class GameScreen
{
public:
    GameScreen()
    {
        char pattern[] = "/tmp/gameuibenchXXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made != nullptr ? made : "/tmp";
        engine::PlatformPaths::setWritablePath(mRoot + "/data/");
        engine::PlatformPaths::setCachesPath(mRoot + "/caches/");
        engine::FileUtils::getInstance()->setSearchPaths({QX_BUILT_ASSETS});
        for (const char* sheet : {"cockpitAtlas.plist", "characterAtlas.plist"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        CSavedataUtility* save = CSavedataUtility::getInstance();
        save->createParts();
        save->load();
    }
    ~GameScreen()
    {
        engine::PlatformPaths::reset();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    // A new scene with the characters walking across it, the toasts and a message window.
    BenchScene* build()
    {
        BenchScene* scene = BenchScene::create();
        qxbench::runScene(scene);
        step(2);
        for (int i = 0; i < kCharacters; ++i)
        {
            CMovableCharacter* character = CMovableCharacter::createWithID(1 + static_cast<unsigned>(i % 6));
            character->setPosition(static_cast<float>(32 + (i % 10) * 64),
                                   static_cast<float>(80 + (i / 10) * 80));
            scene->addChild(character);
            const float direction = (i % 2 == 0) ? 1.0f : -1.0f;
            character->walkTo(character->getPosition() + engine::Vec2(direction * kWalkDistance, 0.0f),
                              nullptr);
        }
        for (int i = 0; i < kToasts; ++i)
        {
            CInstantMessageWindow::show("体力回复了 30 ！", 300.0f + 100.0f * static_cast<float>(i), 1.0e6f);
        }
        CMessageWindow* window = CMessageWindow::createOnRunningScene();
        window->setMessages({"第一页的文字。", "第二页的文字。"}, "关闭", nullptr);
        window->show(false);
        // Past the pop-ins and the first step of every animation.
        step(30);
        return scene;
    }

    static void step(int frames)
    {
        engine::PlatformHost::sharedHeadless(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight)
            ->stepFrames(frames, 1.0 / 60.0);
    }

private:
    std::string mRoot;
};

// A frame's work: the scheduler's tick (actions, timers, the HUD-less scene's updates) and the visit that
// queues the scene's drawing, then the renderer; allocations counted for the first part and (where the
// driver's malloc is seen) for the rendering.
void BM_GameScreenFrame(benchmark::State& state)
{
    engine::Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    GameScreen screen;
    BenchScene* scene = screen.build();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    qxbench::measureFrames(state, renderer, "allocs_update_visit",
                           [&]
                           {
                               scheduler->update(1.0f / 60.0f);
                               scene->visit(renderer, engine::Mat4::IDENTITY, 0);
                           });
}
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMicrosecond);

// The whole frame through the frame loop (tick, visit, render, present), as the game runs it.
void BM_GameScreenLoopFrame(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
    {
        return;
    }
    GameScreen screen;
    screen.build();
    for (auto _ : state)
    {
        GameScreen::step(1);
    }
}
BENCHMARK(BM_GameScreenLoopFrame)->Unit(benchmark::kMicrosecond);

// The walk alone: one action-manager step over the 100 walkers (their moves and step animations).
void BM_CharacterWalkStep(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
    {
        return;
    }
    GameScreen screen;
    screen.build();
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    std::atomic<long> allocations{0};
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(allocations);
        actions->update(1.0f / 60.0f);
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CharacterWalkStep)->Unit(benchmark::kMicrosecond);

} // namespace
