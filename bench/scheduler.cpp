#include "engine/core/Scheduler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

class Client : public engine::Ref
{
public:
    void update(float dt) { total += dt; }
    void onTimer(float dt) { total += dt; }
    float total = 0.0f;
};

// A frame's tick with 1,000 per-frame callbacks spread over the three priority lists and 1,000 timers
// (one per target, intervals from every frame to 1/20 s).
void BM_SchedulerTick(benchmark::State& state)
{
    auto* scheduler = new engine::Scheduler();
    std::vector<Client> updated(1000);
    std::vector<Client> timed(1000);
    for (size_t i = 0; i < updated.size(); ++i)
        scheduler->scheduleUpdate(&updated[i], static_cast<int>(i % 5) - 2, false);
    for (size_t i = 0; i < timed.size(); ++i)
        scheduler->schedule(schedule_selector(Client::onTimer), &timed[i], (i % 4) / 60.0f, false);
    scheduler->update(1.0f / 60);

    for (auto _ : state)
        scheduler->update(1.0f / 60);

    benchmark::DoNotOptimize(updated[0].total + timed[0].total);
    scheduler->unscheduleAll();
    scheduler->release();
}
BENCHMARK(BM_SchedulerTick);

// Timers that come and go every frame: one scheduled and one removed per target and tick.
void BM_SchedulerChurn(benchmark::State& state)
{
    auto* scheduler = new engine::Scheduler();
    std::vector<Client> clients(1000);
    for (auto _ : state)
    {
        for (auto& c : clients)
            scheduler->schedule(schedule_selector(Client::onTimer), &c, 0.0f, 0, 0.0f, false);
        scheduler->update(1.0f / 60);
        scheduler->update(1.0f / 60);
    }
    scheduler->unscheduleAll();
    scheduler->release();
}
BENCHMARK(BM_SchedulerChurn);

} // namespace
