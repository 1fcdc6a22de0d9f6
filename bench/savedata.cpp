// Saving and loading a full game: the sixteen sections and nine map sections of 2,400 cells each, with the
// files and the user-defaults store in a temporary folder. Also the text encoding alone, without disk, and
// the journal a full save writes before its files, alone (its share of the full save).
#include "bench/support/TemporaryGameWorld.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedata.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SaveJournal.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

std::shared_ptr<CDatabaseMap> makeMap(unsigned mapNo)
{
    auto map = std::make_shared<CDatabaseMap>();
    map->mMapNo = mapNo;
    map->mMapSize = engine::Size(40, 30);
    for (uint32_t id = 1; id <= 1200; ++id)
    {
        CMapData cell;
        cell.id = id;
        cell.isLand = id % 3 != 0;
        map->mMapDataList.push_back(cell);
    }
    return map;
}

// A temporary writable folder, nine maps in the master data and a loaded container with progress.
class FullGame
{
public:
    FullGame() : mWorld(makeMap)
    {
        mData = std::make_unique<CSavedata>();
        mData->load();
        for (unsigned mapNo = 1; mapNo <= 9; ++mapNo)
        {
            CSavedataMap* map = mData->getSavedataMap(mapNo);
            for (uint32_t id = 1; id <= 1200; id += 2)
            {
                CSavedataMap::Unit unit = map->getUnit(id);
                unit.green = true;
                map->setUnit(unit);
            }
        }
    }

    CSavedata& data() { return *mData; }

private:
    qxbench::TemporaryGameWorld mWorld;
    std::unique_ptr<CSavedata> mData;
};

void BM_SaveFullGame(benchmark::State& state)
{
    FullGame game;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(game.data().save(true));
    }
}
BENCHMARK(BM_SaveFullGame)->Unit(benchmark::kMillisecond);

void BM_LoadFullGame(benchmark::State& state)
{
    FullGame game;
    game.data().save(true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(game.data().load());
    }
}
BENCHMARK(BM_LoadFullGame)->Unit(benchmark::kMillisecond);

void BM_JournalOfFullGame(benchmark::State& state)
{
    FullGame game;
    savejournal::Entries entries;
    for (unsigned mapNo = 1; mapNo <= qxbench::TemporaryGameWorld::kMapCount; ++mapNo)
    {
        CSavedataMap* map = game.data().getSavedataMap(mapNo);
        entries.push_back({map->getFileName(), map->makeStoredText()});
    }
    entries.push_back({"user.dat", game.data().getSavedataUser()->makeStoredText()});
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(savejournal::write(entries));
        benchmark::DoNotOptimize(savejournal::remove());
    }
}
BENCHMARK(BM_JournalOfFullGame)->Unit(benchmark::kMillisecond);

void BM_EncodeMapSection(benchmark::State& state)
{
    FullGame game;
    CSavedataMap* map = game.data().getSavedataMap(1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map->makeStoredText());
    }
}
BENCHMARK(BM_EncodeMapSection)->Unit(benchmark::kMicrosecond);

} // namespace
