// A frame of a particle system: the update that moves a few hundred particles and writes their quads, then
// the visit and render that draw them in one batch. The system's own code allocates nothing once it has
// filled (BM_ParticleStep); where malloc is counted, the driver's copy of the vertex-buffer upload at the
// end of an update shows up in the other counters.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/ParticleSystemQuad.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace
{

using namespace engine;

Texture2D* dotTexture()
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16));
    return texture;
}

// A fountain of `count` particles in either emitter mode, run until it is full.
ParticleSystemQuad* fountain(int count, ParticleSystem::Mode mode, ParticleSystem::PositionType type)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(count);
    system->retain();
    Texture2D* texture = dotTexture();
    system->setTexture(texture);
    texture->release();
    system->setEmitterMode(mode);
    system->setPositionType(type);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setPosition(Vec2(320, 200));
    system->setLife(2);
    system->setLifeVar(0.5f);
    system->setAngle(90);
    system->setAngleVar(30);
    system->setSpeed(150);
    system->setSpeedVar(40);
    system->setGravity(Vec2(0, -100));
    system->setRadialAccel(5);
    system->setTangentialAccel(10);
    system->setStartRadius(100);
    system->setEndRadius(10);
    system->setRotatePerSecond(90);
    system->setStartSize(12);
    system->setStartSizeVar(4);
    system->setEndSize(4);
    system->setStartSpin(0);
    system->setEndSpin(180);
    system->setStartColor(Color4F(1, 0.6f, 0.2f, 1));
    system->setStartColorVar(Color4F(0.1f, 0.1f, 0.1f, 0));
    system->setEndColor(Color4F(1, 0, 0, 0));
    system->setTotalParticles(count); // emission rate := count / life
    std::srand(42);
    for (int i = 0; i < 180; ++i)
        system->update(1.0f / 60);
    return system;
}

void BM_ParticleFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (!renderer)
        return;
    const auto mode = state.range(1) == 0 ? ParticleSystem::Mode::GRAVITY : ParticleSystem::Mode::RADIUS;
    ParticleSystemQuad* system =
        fountain(static_cast<int>(state.range(0)), mode, ParticleSystem::PositionType::FREE);
    qxbench::measureFrames(state, renderer,
                           qxbench::kCountsMalloc ? "allocs_update_visit_with_driver" : "allocs_update_visit",
                           [&]
                           {
                               system->update(1.0f / 60);
                               system->visit(renderer, Mat4::IDENTITY, 0);
                           });
    state.counters["particles"] = system->getParticleCount();
    system->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ParticleFrame)->Args({300, 0})->Args({300, 1})->Args({2000, 0})->Unit(benchmark::kMicrosecond);

void BM_ParticleUpdate(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
        return;
    ParticleSystemQuad* system = fountain(static_cast<int>(state.range(0)), ParticleSystem::Mode::GRAVITY,
                                          ParticleSystem::PositionType::GROUPED);
    std::atomic<long> allocations{0};
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(allocations);
        system->update(1.0f / 60);
        benchmark::DoNotOptimize(system->getQuads());
    }
    state.counters[qxbench::kCountsMalloc ? "allocs_update_with_driver" : "allocs_update"] =
        benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
    state.counters["particles"] = system->getParticleCount();
    system->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ParticleUpdate)->Arg(300)->Unit(benchmark::kMicrosecond);

// The particle step alone: hidden, the system skips its vertex-buffer upload.
void BM_ParticleStep(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
        return;
    ParticleSystemQuad* system = fountain(static_cast<int>(state.range(0)), ParticleSystem::Mode::GRAVITY,
                                          ParticleSystem::PositionType::GROUPED);
    system->setVisible(false);
    std::atomic<long> allocations{0};
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(allocations);
        system->update(1.0f / 60);
    }
    state.counters["allocs_update"] =
        benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
    system->release();
}
BENCHMARK(BM_ParticleStep)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
