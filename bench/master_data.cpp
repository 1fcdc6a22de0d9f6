// Start-up cost of the master data: every CSV table read into its records.
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseQuest.h"

#include <benchmark/benchmark.h>

namespace
{

// Times construction and destruction together, since the holder is local to the loop body.
void BM_BuildHolder(benchmark::State& state)
{
    for (auto _ : state)
    {
        CDatabase holder;
        benchmark::DoNotOptimize(holder.getDatabaseItem());
    }
}
BENCHMARK(BM_BuildHolder)->Unit(benchmark::kMillisecond);

// The same for the quest table alone, to set against the whole holder.
void BM_QuestTable(benchmark::State& state)
{
    for (auto _ : state)
    {
        CDatabaseQuest quests;
        benchmark::DoNotOptimize(quests.getCount());
    }
}
BENCHMARK(BM_QuestTable)->Unit(benchmark::kMicrosecond);

void BM_FindCombo(benchmark::State& state)
{
    // Loaded before the loop, so only the search is timed, along with making its three-number
    // argument.
    CDatabaseCombo combos;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(combos.findComboData({18, 69, 78}));
    }
}
BENCHMARK(BM_FindCombo);

void BM_ItemLookup(benchmark::State& state)
{
    CDatabaseItem items;
    unsigned id = 0;
    for (auto _ : state)
    {
        // Walks ids 0 to 90 and starts again at 0, so successive lookups ask for different
        // records.
        benchmark::DoNotOptimize(items.getData(id++ % 91));
    }
}
BENCHMARK(BM_ItemLookup);

} // namespace
