// Stopping a movie player whose stream waits on the network: its decoding thread waits for the answer of a
// server that took the connection and never says a word, and stop() interrupts and joins it. The stop comes
// 5 ms into the wait and wakes it, so it lasts as long as the thread takes to end; a wait left to run out
// would add the rest of its 50 ms slice.
#include "engine/core/AutoreleasePool.h"
#include "engine/widgets/MoviePlayer.h"
#include "tests/support/SilentServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

void BM_StopWhileTheStreamWaits(benchmark::State& state)
{
    // Holds every connection for the whole run; each stop hangs its own up.
    qxtest::SilentServer server(3600.0);
    if (!server.start())
    {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    const double openTimeout = engine::MoviePlayer::getOpenTimeout();
    engine::MoviePlayer::setOpenTimeout(600.0);
    engine::AutoreleasePool* pool = engine::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state)
    {
        const size_t before = server.accepted();
        engine::MoviePlayer* player =
            engine::MoviePlayer::create(server.url("/v.y4m"), engine::MoviePlayer::SourceType::STREAMING);
        if (player == nullptr)
        {
            state.SkipWithError("no player");
            break;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.accepted() == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (server.accepted() == before)
        {
            state.SkipWithError("the stream never reached the server");
            break;
        }
        // The request goes out and the thread settles into its wait for the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = std::chrono::steady_clock::now();
        player->stop();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        pool->clear();
    }
    pool->clear();
    engine::MoviePlayer::setOpenTimeout(openTimeout);
}
BENCHMARK(BM_StopWhileTheStreamWaits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
