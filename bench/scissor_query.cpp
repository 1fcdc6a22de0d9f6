// What a clipping widget pays to ask whether the scissor test is on: the view asks GL (glIsEnabled, then
// the box with glGetIntegerv), where the engine's own clippers read what they set. Per call, on the
// headless surface's driver.
#include "bench/support/HeadlessFrames.h"

#include "engine/platform/GLDrawArea.h"
#include "engine/platform/GLViewImpl.h"

#include <benchmark/benchmark.h>

namespace
{

engine::GLView* headlessView(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
    {
        return nullptr;
    }
    return engine::PlatformHost::sharedHeadless(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight)->getGLView();
}

// The view's answer, asked of GL, with the test on (`state.range(0)` 1) or off.
void BM_ViewScissorEnabled(benchmark::State& state)
{
    engine::GLView* view = headlessView(state);
    if (view == nullptr)
    {
        return;
    }
    engine::GL::setScissorTest(state.range(0) != 0);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(view->isScissorEnabled());
    }
    engine::GL::setScissorTest(false);
}
BENCHMARK(BM_ViewScissorEnabled)->Arg(0)->Arg(1);

// The view's scissor rectangle in points, asked of GL.
void BM_ViewScissorRect(benchmark::State& state)
{
    engine::GLView* view = headlessView(state);
    if (view == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(view->getScissorRect());
    }
}
BENCHMARK(BM_ViewScissorRect);

// The same read from what the engine's callers set, for comparison.
void BM_CachedScissorTest(benchmark::State& state)
{
    if (headlessView(state) == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine::GL::isScissorTesting());
    }
}
BENCHMARK(BM_CachedScissorTest);

} // namespace
