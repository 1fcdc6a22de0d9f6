// The map scene late in the game: map 1 with every object revived and most land green, the HUD, 40 walking
// figures, and the scene's own per-frame work (clock pacing, festivals, population, map buttons, rank check).
// One whole frame (scheduler, visit, render) and the game clock's one-second step.
#include "bench/support/HeadlessFrames.h"
#include "bench/support/TemporaryGameWorld.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/AppDelegate.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/map/CMapScene.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

namespace
{

constexpr float kFrameSeconds = 1.0f / 60.0f;

std::shared_ptr<CDatabaseMap> loadMap(unsigned mapNo)
{
    engine::FileUtils::getInstance()->setSearchPaths({QX_BENCH_ASSETS});
    auto map = std::make_shared<CDatabaseMap>();
    return map->load(mapNo) ? map : nullptr;
}

// A running map scene of map 1 late in the game; null when the resources are missing.
CMapScene* enterLateMap(benchmark::State& state)
{
    for (const char* sheet : {"cockpitAtlas.plist", "characterAtlas.plist", "objectAtlas.plist",
                              "itemAtlas.plist", "antiAliasAtlas.plist"})
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
    save->createParts();
    save->load();
    save->grantStartingAbilities();
    const CDatabaseMap* map = CDatabase::sharedDatabaseMap(1);
    if (map == nullptr)
    {
        state.SkipWithError("map 1 is not built");
        return nullptr;
    }
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    user->setMap(1);
    for (unsigned flag = 1; flag <= 43; ++flag)
        user->setTutorialFlag(flag, true);
    user->setStep(11);
    user->setRank(5);
    for (const CMapData& anchor : map->getObjectMapData(0, 0, true))
    {
        const uint32_t id = static_cast<uint32_t>(anchor.objectId);
        if (anchor.objectType == 1)
            CSavedataUtility::sharedSavedataVillage()->setLevel(id, 1);
        else if (anchor.objectType == 2)
            CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(id, true);
        else
            CSavedataUtility::sharedSavedataShrine()->setEnabled(id, true);
    }
    // Nine tenths of the land green: the helper markers still have cells to show.
    CSavedataMap* section = CSavedataUtility::sharedSavedataMap(1);
    const std::vector<CMapData> land = map->getLandMapData();
    for (size_t i = 0; i < land.size(); ++i)
    {
        if (i % 10 == 0)
            continue;
        CSavedataMap::Unit unit = section->getUnit(land[i].id);
        unit.green = true;
        section->setUnit(unit);
    }
    section->setAllRecover(true);
    // Every title already earned, as late in the game: a title's notice is an event, not a frame's work.
    for (const CAchievementData& title : CDatabase::sharedDatabaseAchievement()->getDataList())
        CSavedataUtility::sharedSavedataAchievement()->setCleared(title.id, true);

    AppDelegate::setUpLinks();
    CMapScene* scene = CMapScene::create();
    if (scene == nullptr)
    {
        state.SkipWithError("no map scene");
        return nullptr;
    }
    scene->retain();
    qxbench::runScene(scene);
    engine::PlatformHost* host =
        engine::PlatformHost::sharedHeadless(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight);
    host->stepFrames(3, kFrameSeconds);
    CFieldMap* field = scene->getFieldMap();
    if (field == nullptr)
    {
        state.SkipWithError("no field");
        scene->release();
        return nullptr;
    }
    // Forty figures walking the field.
    for (int i = 0; i < 40; ++i)
    {
        engine::Sprite* figure = engine::Sprite::createWithSpriteFrameName("chara_1_3_1.png");
        if (figure == nullptr)
            break;
        figure->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        figure->setScale(0.25f);
        figure->setPosition(
            field->getCellPosition(engine::Vec2(float(2 + (i % 10) * 3), float(16 + i / 10 * 3))) -
            engine::Vec2(0.0f, 8.0f));
        field->getCharacterLayer()->addChild(figure);
    }
    // Let the buttons slide in and the helper markers settle.
    host->stepFrames(120, kFrameSeconds);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return scene;
}

void BM_MapSceneFrame(benchmark::State& state)
{
    engine::Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
        return;
    qxbench::TemporaryGameWorld world(loadMap);
    CMapScene* scene = enterLateMap(state);
    if (scene == nullptr)
        return;
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    const engine::Size size = view->getFrameSize();
    // As the director's frame: the frame before kept, what changed since is drawn again (QX_WHOLE_FRAMES=1
    // draws every frame whole).
    const bool kept = view->keepsFrames() && director->getFramesDrawnInPart();
    std::atomic<long> updateAllocations{0};
    std::atomic<long> visitAllocations{0};
    long frames = 0;
    double redrawn = 0.0;
    for (auto _ : state)
    {
        renderer->getScreenFrames().beginFrame(kept, static_cast<int>(size.width),
                                               static_cast<int>(size.height));
        {
            qxbench::CountAllocationsInto counting(updateAllocations);
            director->getScheduler()->update(kFrameSeconds);
        }
        {
            qxbench::CountAllocationsInto counting(visitAllocations);
            scene->visit();
        }
        renderer->render();
        renderer->getScreenFrames().endFrame();
        // The present, as the frame loop ends a frame: a rasterizer without threads draws the frame here.
        view->swapBuffers();
        ++frames;
        for (const engine::PixelBox& box : renderer->getScreenFrames().getRedrawnBoxes())
            redrawn += static_cast<double>(box.area());
    }
    const double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;
    const char* suffix = qxbench::kCountsMalloc ? "_with_driver" : "";
    state.counters[std::string("allocs_update") + suffix] =
        static_cast<double>(updateAllocations.load()) * perFrame;
    state.counters["allocs_visit"] = static_cast<double>(visitAllocations.load()) * perFrame;
    state.counters["redrawn_pct"] = 100.0 * redrawn * perFrame / (size.width * size.height);
    scene->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_MapSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_MapSceneClockStep(benchmark::State& state)
{
    engine::Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
        return;
    qxbench::TemporaryGameWorld world(loadMap);
    CMapScene* scene = enterLateMap(state);
    if (scene == nullptr)
        return;
    std::atomic<long> allocations{0};
    long steps = 0;
    for (auto _ : state)
    {
        // A whole second: the clock timer fires and the game clock steps.
        qxbench::CountAllocationsInto counting(allocations);
        scene->update(1.0f);
        ++steps;
    }
    state.counters["allocs_step"] = steps > 0 ? static_cast<double>(allocations.load()) / steps : 0.0;
    scene->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_MapSceneClockStep)->Unit(benchmark::kMicrosecond);

} // namespace
