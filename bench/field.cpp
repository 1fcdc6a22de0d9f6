// The field of map 1 as the map scene shows it: the tile map at scale 4 with every settlement, ruin and
// gimmick drawn and 40 figures standing on it, one frame of visit and render (allocations counted), and the
// redraw of a radius-5 charge's greening, cell by cell as the map scene does it.
#include "bench/support/HeadlessFrames.h"
#include "bench/support/TemporaryGameWorld.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

using namespace engine;

// Serves as the map loader handed to TemporaryGameWorld. The search path is set before the load so
// that the map's files are looked up among the benchmark assets; a failed load gives null.
std::shared_ptr<CDatabaseMap> loadMap(unsigned mapNo)
{
    FileUtils::getInstance()->setSearchPaths({QX_BENCH_ASSETS});
    auto map = std::make_shared<CDatabaseMap>();
    return map->load(mapNo) ? map : nullptr;
}

// Map 1 with every object revived, a save, the sprite sheets and a field of 40 figures; null when the
// resources are missing.
CFieldMap* makeField(benchmark::State& state)
{
    // The sheets come first because the figures below are looked up by frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("objectAtlas.plist");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("characterAtlas.plist");
    CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
    // The village, power spot and shrine saves used below are parts of this save, so they are
    // created before anything asks for them.
    save->createParts();
    const CDatabaseMap* map = CDatabase::sharedDatabaseMap(1);
    if (!map)
    {
        state.SkipWithError("map 1 is not built");
        return nullptr;
    }
    // Revives each object through the save that matches its type: type 1 gets village level 1,
    // type 2 is enabled as a power spot, and the rest as shrines. This precedes updateField, so
    // the field is drawn with everything revived.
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
    CFieldMap* field = CFieldMap::create();
    if (!field)
    {
        state.SkipWithError("no field");
        return nullptr;
    }
    // The caller receives this reference and must release it; the pool drain at the end would
    // otherwise take the field away.
    field->retain();
    field->updateField();
    // Figures at 40 cells of the map, as the characters stand: bottom-centre on the cell, a quarter scale.
    for (int i = 0; i < 40; ++i)
    {
        Sprite* figure = Sprite::createWithSpriteFrameName("chara_1_3_1.png");
        // A missing frame ends the loop early, and the benchmark goes on with fewer figures.
        if (!figure)
            break;
        figure->setAnchorPoint(Vec2(0.5f, 0.0f));
        figure->setScale(0.25f);
        // Columns are 2, 5 and so on to 29, rows 16, 19, 22 and 25: i = 23 stands on cell (11,
        // 22).
        figure->setPosition(field->getCellPosition(Vec2(float(2 + (i % 10) * 3), float(16 + i / 10 * 3))) -
                            Vec2(0.0f, 8.0f));
        field->getCharacterLayer()->addChild(figure);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    return field;
}

void BM_FieldFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (!renderer)
        return;
    // Declared before the field is made, so it is still there when the field is released and is
    // torn down only on return.
    qxbench::TemporaryGameWorld world(loadMap);
    CFieldMap* field = makeField(state);
    if (!field)
        return;
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&] { field->visit(renderer, Mat4::IDENTITY, 0); });
    field->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMicrosecond);

void BM_FieldGreenCharge(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
        return;
    qxbench::TemporaryGameWorld world(loadMap);
    CFieldMap* field = makeField(state);
    if (!field)
        return;
    const CDatabaseMap* map = CDatabase::sharedDatabaseMap(1);
    CSavedataMap* save = CSavedataUtility::sharedSavedataMap(1);
    const Vec2 start(17.0f, 16.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Puts the ground back to desert, untimed, so every iteration has the same cells to green.
        // The radius of 6 reaches one beyond the charge's 5.
        for (const CMapData& cell : map->getDataAroundGridPoint(start, 6))
        {
            // The unit is a copy, so a change takes effect only through setUnit.
            CSavedataMap::Unit unit = save->getUnit(cell.id);
            unit.green = false;
            save->setUnit(unit);
        }
        state.ResumeTiming();
        // The whole list is gathered before the first cell turns green, so greening one cell
        // cannot alter which others are visited.
        const std::vector<CMapData> cells = map->getDesertLandDataAroundGridPoint(
            start, 5, false, save, CSavedataUtility::sharedSavedataUpgrade());
        for (const CMapData& cell : cells)
        {
            CSavedataMap::Unit unit = save->getUnit(cell.id);
            unit.green = true;
            // Saved before the field calls below, which receive the cell but not its new state.
            save->setUnit(unit);
            field->playGreenEffect(cell);
            field->updateDesertTiles({cell});
            // Objects and gimmicks are refreshed within 2 cells of each greened cell, so
            // neighbouring cells are redrawn repeatedly as the charge spreads; that repetition is
            // part of the measured cost.
            const std::vector<CMapData> around = map->getDataAroundGridPoint(cell.gridPoint, 2);
            field->updateObjects(around);
            field->updateGimmicks(around);
        }
        state.counters["cells"] = static_cast<double>(cells.size());
        // Clears this iteration's effects, which would otherwise pile up on the field. This and
        // the pool drain run with the timer on.
        field->removeEffects();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    field->release();
}

BENCHMARK(BM_FieldGreenCharge)->Unit(benchmark::kMicrosecond);

} // namespace
