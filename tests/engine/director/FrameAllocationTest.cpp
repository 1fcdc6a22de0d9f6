// Counts heap allocations while frames of an empty scene run: a frame should allocate nothing.

#include "DirectorFixture.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* allocate(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

// Every plain form is replaced, so that each allocation pairs with the matching release.
void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace
{

using FrameAllocationTest = directortest::DirectorFixture;

TEST_F(FrameAllocationTest, FramesOfAnEmptySceneAllocateNothing)
{
    _director->runWithScene(engine::Scene::create());
    // Warm-up: the first frames size the queues and scratch lists.
    for (int i = 0; i < 5; ++i)
        step();

    // The counter sees engine allocations.
    g_counting = true;
    engine::Node::create();
    g_counting = false;
    ASSERT_GT(g_allocations.load(), 0);

    const unsigned int frames = _director->getTotalFrames();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10; ++i)
    {
        engine::FrameClock::advance(1.0 / 60.0);
        _director->mainLoop();
    }
    g_counting = false;

    EXPECT_EQ(_director->getTotalFrames(), frames + 10);
    EXPECT_EQ(g_allocations.load(), 0);
}

} // namespace
