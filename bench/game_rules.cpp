// The game's rules on the save data: one game-clock step of a full late game (nine maps of 40 x 30 cells,
// every section loaded, every ability, nine open orders, revived villages, a running temple and shrines),
// one frame of the map scene's population and festival rules, and a charge's desert search of radius 5 on a
// 40 x 30 map. None may allocate once steady, beyond the search's result.
#include "bench/support/AllocationCounter.h"

#include "bench/support/TemporaryGameWorld.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace
{

constexpr uint32_t kStart = 1797249600u;

// Land everywhere; map m holds villages 7m - 6 .. 7m (the 63 of the world) in a row, and map 1 the start
// village; the client points 1 to 5 on every map.
std::shared_ptr<CDatabaseMap> makeMap(unsigned mapNo)
{
    auto map = std::make_shared<CDatabaseMap>();
    map->mMapNo = mapNo;
    map->mMapSize = engine::Size(40, 30);
    map->mMapDataList.reserve(1200);
    for (uint32_t id = 1; id <= 1200; ++id)
    {
        CMapData cell;
        cell.id = id;
        cell.gridPoint = engine::Vec2(static_cast<float>((id - 1) % 40), static_cast<float>((id - 1) / 40));
        cell.isLand = true;
        map->mMapDataList.push_back(cell);
    }
    const auto place = [&map](int x, int y, int id)
    {
        CMapData& cell = map->mMapDataList[static_cast<size_t>(x + y * 40)];
        cell.objectType = 1;
        cell.objectId = id;
        cell.isAnchor = true;
        cell.anchor = &cell;
        map->mVillageIdList.push_back(static_cast<uint32_t>(id));
    };
    for (int i = 0; i < 7; ++i)
    {
        place(4 + 5 * i, 5, static_cast<int>(mapNo) * 7 - 6 + i);
    }
    if (mapNo == 1)
    {
        place(20, 20, 67);
    }
    for (int point = 1; point <= 5; ++point)
    {
        map->mMapDataList[static_cast<size_t>(point * 6 + 25 * 40)].characterPositionNo = point;
    }
    return map;
}

class World
{
public:
    World() : mWorld(makeMap)
    {
        CSavedataUtility::setTimeSource([this] { return mNow; });
    }

    ~World() { CSavedataUtility::setTimeSource(nullptr); }

    // A loaded late game.
    std::unique_ptr<CSavedataUtility> lateGame()
    {
        auto data = std::make_unique<CSavedataUtility>();
        data->load();
        CSavedataUser* user = data->getSavedataUser();
        user->setRank(9);
        user->setStaminaMax(200);
        user->setStamina(120);
        user->setPopulation(50000000);
        for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getDataList())
        {
            data->getSavedataUpgrade()->setVisible(row.id, true);
        }
        for (unsigned mapNo = 1; mapNo <= 9; ++mapNo)
        {
            CSavedataMap* map = data->getSavedataMap(mapNo);
            for (uint32_t id = 1; id <= 1200; id += 2)
            {
                CSavedataMap::Unit unit = map->getUnit(id);
                unit.green = true;
                map->setUnit(unit);
            }
        }
        for (uint32_t id = 1; id <= 67; ++id)
        {
            data->getSavedataVillage()->setLevel(id, 4);
            data->getSavedataVillage()->setEventTime(id, 1000000);
            data->getSavedataVillage()->setItemTime(id, 1000000);
        }
        for (uint32_t id = 1; id <= 9; ++id)
        {
            CSavedataOrder::Unit slot = data->getSavedataOrder()->getUnit(id);
            slot.chara = id;
            slot.item = 1;
            slot.quantity = 3;
            slot.exp = 20;
            data->getSavedataOrder()->setUnit(slot);
        }
        for (uint32_t id = 1; id <= 4; ++id)
        {
            data->getSavedataShrine()->setEnabled(id, true);
            data->getSavedataShrine()->setTime(id, 86400.0f);
            data->getSavedataShrine()->setRate(id, 1.5f);
        }
        data->getSavedataTime()->setUpdate(mNow);
        data->getSavedataTime()->setStart(CSavedataUtility::getDayNumberOf(mNow));
        data->updatePopulationRate();
        return data;
    }

    uint32_t mNow = kStart;

private:
    qxbench::TemporaryGameWorld mWorld;
};

// Runs the measured step and fails the benchmark when it allocated.
template <class Step>
void measureWithoutAllocation(benchmark::State& state, const char* counter, const char* error,
                              const Step& step)
{
    std::atomic<long> counted{0};
    long steps = 0;
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(counted);
        step();
        ++steps;
    }
    const long allocations = counted.load();
    state.counters[counter] = steps > 0 ? static_cast<double>(allocations) / steps : 0.0;
    if (allocations != 0)
    {
        state.SkipWithError(error);
    }
}

void BM_ClockStepFullLateGame(benchmark::State& state)
{
    World world;
    std::unique_ptr<CSavedataUtility> data = world.lateGame();
    // Steady: the day's first step and the stamina refill are behind.
    for (int i = 0; i < 200; ++i)
    {
        ++world.mNow;
        data->updateTime();
    }
    measureWithoutAllocation(state, "allocs_per_step", "a clock step allocated",
                             [&]
                             {
                                 ++world.mNow;
                                 data->updateTime();
                             });
}
BENCHMARK(BM_ClockStepFullLateGame);

void BM_MapFrameRules(benchmark::State& state)
{
    World world;
    std::unique_ptr<CSavedataUtility> data = world.lateGame();
    measureWithoutAllocation(state, "allocs_per_frame", "the frame's rules allocated",
                             [&]
                             {
                                 data->updatePopulation(1.0f / 60);
                                 data->updateFestivalTimes(1.0f / 60);
                             });
}
BENCHMARK(BM_MapFrameRules);

void BM_DesertSearchRadius5(benchmark::State& state)
{
    World world;
    std::unique_ptr<CSavedataUtility> data = world.lateGame();
    const CDatabaseMap* map = CDatabase::sharedDatabaseMap(2);
    CSavedataMap* save = data->getSavedataMap(2);
    // Desert around the point: clear the green pattern of the late game there.
    for (uint32_t id = 1; id <= 1200; ++id)
    {
        CSavedataMap::Unit unit = save->getUnit(id);
        unit.green = false;
        save->setUnit(unit);
    }
    const engine::Vec2 point(20.0f, 15.0f);
    // Warm the search's scratch.
    benchmark::DoNotOptimize(
        map->getDesertLandDataAroundGridPoint(point, 5, true, save, data->getSavedataUpgrade()));
    std::atomic<long> counted{0};
    long searches = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(counted);
        const std::vector<CMapData> cells =
            map->getDesertLandDataAroundGridPoint(point, 5, true, save, data->getSavedataUpgrade());
        found = cells.size();
        benchmark::DoNotOptimize(cells.data());
        ++searches;
    }
    const long allocations = counted.load();
    state.counters["cells"] = static_cast<double>(found);
    state.counters["allocs_per_search"] = searches > 0 ? static_cast<double>(allocations) / searches : 0.0;
    // The returned vector is the only allocation.
    if (allocations > searches)
    {
        state.SkipWithError("the search allocated beyond its result");
    }
}
BENCHMARK(BM_DesertSearchRadius5);

} // namespace
