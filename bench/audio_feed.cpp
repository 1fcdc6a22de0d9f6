// The music feed the main loop runs once per frame: an idle pass (buffers still queued) and a refill pass
// (every buffer decoded and queued again). Counts heap allocations: the player itself makes none; OpenAL
// Soft allocates one list entry for each buffer it is given to queue.
#include "engine/audio/ios/CDAudioManager.h"
#include "engine/platform/audio/AudioPlayer.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Ten seconds of a mono 16-bit sine at 22050 Hz as a WAV file in memory.
engine::Data sineWav()
{
    const uint32_t rate = 22050;
    const uint32_t frames = rate * 10;
    std::vector<unsigned char> file(44 + frames * 2);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
    std::memcpy(&file[0], "RIFF", 4);
    put32(4, static_cast<uint32_t>(file.size() - 8));
    std::memcpy(&file[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&file[36], "data", 4);
    put32(40, frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        put16(44 + i * 2, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    engine::Data data;
    data.copy(file.data(), static_cast<ptrdiff_t>(file.size()));
    return data;
}

std::unique_ptr<engine::AudioPlayer> startPlayer()
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The manager's engine opens the device and makes its context current.
    CDAudioManager::sharedManager();
    std::string error;
    auto player =
        engine::AudioPlayer::initWithData(sineWav(), engine::AudioDecoder::Kind::Sndfile, "sine.wav", &error);
    if (player)
    {
        player->setNumberOfLoops(-1);
        player->play();
    }
    return player;
}

void BM_MusicFeedIdle(benchmark::State& state)
{
    auto player = startPlayer();
    if (!player || !player->isPlaying())
    {
        state.SkipWithError("no OpenAL playback here");
        return;
    }
    std::atomic<long> counted{0};
    long frames = 0;
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto count(counted);
        engine::AudioPlayer::updateAll();
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(counted.load()) / frames : 0.0;
}
BENCHMARK(BM_MusicFeedIdle);

void BM_MusicFeedRefill(benchmark::State& state)
{
    auto player = startPlayer();
    if (!player || !player->isPlaying())
    {
        state.SkipWithError("no OpenAL playback here");
        return;
    }
    std::atomic<long> counted{0};
    long frames = 0;
    double at = 0.0;
    for (auto _ : state)
    {
        // A seek drops the queue and decodes every buffer again: the most a frame's feed can do.
        at = at > 8.0 ? 0.0 : at + 0.5;
        qxbench::CountAllocationsInto count(counted);
        player->setCurrentTime(at);
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(counted.load()) / frames : 0.0;
}
BENCHMARK(BM_MusicFeedRefill);

} // namespace
