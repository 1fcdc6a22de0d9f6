#pragma once
// The headless GL set-up shared by the rendering benchmarks, and their measured frame loop.

#include "bench/support/AllocationCounter.h"

#include "engine/director/Director.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/Renderer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

namespace qxbench
{

constexpr int kSurfaceWidth = 640;
constexpr int kSurfaceHeight = 960;

// The process's headless GL surface; false, with the benchmark skipped, when there is none.
inline bool headlessSurface(benchmark::State& state)
{
    if (engine::PlatformHost::sharedHeadless(kSurfaceWidth, kSurfaceHeight) == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES context");
        return false;
    }
    return true;
}

// Makes scene the running one, the first or in place of the last benchmark's.
inline void runScene(engine::Scene* scene)
{
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene() == nullptr)
        director->runWithScene(scene);
    else
        director->replaceScene(scene);
}

// The Director's renderer on the headless surface; null, with the benchmark skipped, when there is none.
inline engine::Renderer* headlessRenderer(benchmark::State& state)
{
    if (!headlessSurface(state))
    {
        return nullptr;
    }
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    if (renderer == nullptr)
    {
        state.SkipWithError("the Director has no renderer");
    }
    return renderer;
}

// Measures frames: queue() fills the renderer's command lists, then they are rendered. One frame runs first
// to grow the lists; after it, the draw calls of a frame and the allocations per frame are reported, those
// made while queueing under `queueCounter` and (where the driver's malloc is seen) those made rendering.
template <typename Queue>
void measureFrames(benchmark::State& state, engine::Renderer* renderer, const char* queueCounter, Queue queue)
{
    std::atomic<long> queueAllocations{0};
    std::atomic<long> renderAllocations{0};
    auto frame = [&]
    {
        renderer->clearDrawStats();
        {
            CountAllocationsInto counting(queueAllocations);
            queue();
        }
        CountAllocationsInto counting(renderAllocations);
        renderer->render();
    };
    frame();
    queueAllocations = 0;
    renderAllocations = 0;

    int64_t drawCalls = 0;
    for (auto _ : state)
    {
        frame();
        drawCalls = renderer->getDrawnBatches();
    }
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters[queueCounter] =
        benchmark::Counter(static_cast<double>(queueAllocations.load()), benchmark::Counter::kAvgIterations);
    if (kCountsMalloc)
    {
        state.counters["allocs_render_with_driver"] = benchmark::Counter(
            static_cast<double>(renderAllocations.load()), benchmark::Counter::kAvgIterations);
    }
}

} // namespace qxbench
