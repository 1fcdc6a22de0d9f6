// Counts heap allocations while frames of an empty scene run: a frame should allocate nothing.

#include "DirectorFixture.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include "support/AllocationCounter.h"

namespace
{

using FrameAllocationTest = directortest::DirectorFixture;

TEST_F(FrameAllocationTest, FramesOfAnEmptySceneAllocateNothing)
{
    _director->runWithScene(engine::Scene::create());
    // Warm-up: the first frames size the queues and scratch lists.
    for (int i = 0; i < 5; ++i)
        step();

    ASSERT_TRUE(qxtest::AllocationCounter::available());
    // The counter sees engine allocations.
    {
        qxtest::AllocationCounter probe;
        engine::Node::create();
        ASSERT_GT(probe.count(), 0);
    }

    const unsigned int frames = _director->getTotalFrames();
    long allocations = 0;
    {
        qxtest::AllocationCounter counter;
        for (int i = 0; i < 10; ++i)
        {
            engine::FrameClock::advance(1.0 / 60.0);
            _director->mainLoop();
        }
        allocations = counter.count();
    }

    EXPECT_EQ(_director->getTotalFrames(), frames + 10);
    EXPECT_EQ(allocations, 0);
}

} // namespace
