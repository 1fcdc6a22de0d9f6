#include <atomic>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include "bench/support/AllocationCounter.h"

namespace
{

using namespace engine;

// One of three kinds, endless so that every action keeps running: a move, a pulsing fade, and a sequence of
// moves, a delay, a callback and an eased scale.
ActionInterval* makeAction(int kind, int* calls)
{
    switch (kind)
    {
    case 0:
        return RepeatForever::create(MoveBy::create(1.0f, Vec2(10, 0)));
    case 1:
        return RepeatForever::create(
            Sequence::create(FadeTo::create(0.5f, 40), FadeTo::create(0.5f, 255), nullptr));
    default:
        return RepeatForever::create(Sequence::create(
            MoveBy::create(0.3f, Vec2(0, 5)), DelayTime::create(0.1f),
            CallFunc::create([calls] { ++*calls; }), EaseSineInOut::create(ScaleTo::create(0.4f, 1.5f)),
            MoveBy::create(0.2f, Vec2(0, -5)), nullptr));
    }
}

// Steps 10,000 running actions, one per node, per frame; counts the heap allocations made while stepping.
void BM_StepTenThousandActions(benchmark::State& state)
{
    const int count = 10000;
    int calls = 0;
    auto* manager = new ActionManager();
    std::vector<Node*> nodes;
    nodes.reserve(count);
    {
        AutoreleasePool pool("bench");
        for (int i = 0; i < count; ++i)
        {
            Node* node = Node::create();
            node->retain();
            node->setActionManager(manager);
            manager->addAction(makeAction(i % 3, &calls), node, false);
            nodes.push_back(node);
        }
    }
    manager->update(1.0f / 60); // every first tick

    std::atomic<long> counted{0};
    long frames = 0;
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(counted);
        manager->update(1.0f / 60);
        ++frames;
    }
    const long allocations = counted.load();
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
    state.counters["actions"] = count;
    if (allocations != 0)
    {
        state.SkipWithError("stepping actions allocated");
    }
    benchmark::DoNotOptimize(calls);

    for (Node* node : nodes)
    {
        manager->removeAllActionsFromTarget(node);
        node->release();
    }
    manager->release();
}
BENCHMARK(BM_StepTenThousandActions)->Unit(benchmark::kMicrosecond);

} // namespace
