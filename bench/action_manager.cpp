/*
 * Times an action manager under two loads: 2,000 long-running actions stepped once per iteration,
 * and 100 zero-length actions added afresh before every pair of steps. Both loads use one minimal
 * action that writes its progress to the node's x, so the manager's bookkeeping dominates the
 * cost. Set-up drains the autorelease pool before the timed loop, which keeps deferred releases
 * out of the measurement.
 */
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

class Nudge : public engine::ActionInterval
{
public:
    static Nudge* make(float duration)
    {
        // The caller owns the returned reference and must release it once the manager has taken
        // the action.
        auto* action = new Nudge();
        action->initWithDuration(duration);
        return action;
    }
    Nudge* clone() const override { return make(_duration); }
    Nudge* reverse() const override { return nullptr; }
    void update(float t) override { _target->setPositionX(t); }
};

// A frame's step of 1,000 nodes running two long actions each.
void BM_ActionManagerStep(benchmark::State& state)
{
    auto* manager = new engine::ActionManager();
    std::vector<engine::Node*> nodes;
    for (int i = 0; i < 1000; ++i)
    {
        engine::Node* node = engine::Node::create();
        nodes.push_back(node);
        for (int j = 0; j < 2; ++j)
        {
            // At 1/60 s per step, a duration of 1e9 s cannot run out during the benchmark.
            Nudge* action = Nudge::make(1e9f);
            manager->addAction(action, node, false);
            action->release();
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state)
    {
        manager->update(1.0f / 60);
    }
    manager->release();
}
BENCHMARK(BM_ActionManagerStep);

// Short actions that finish and are replaced every frame.
void BM_ActionManagerChurn(benchmark::State& state)
{
    auto* manager = new engine::ActionManager();
    std::vector<engine::Node*> nodes;
    for (int i = 0; i < 100; ++i)
    {
        engine::Node* node = engine::Node::create();
        // This reference carries the node through the pool drain below and any moment when it has
        // no action.
        node->retain();
        nodes.push_back(node);
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state)
    {
        for (engine::Node* node : nodes)
        {
            Nudge* action = Nudge::make(0.0f);
            manager->addAction(action, node, false);
            action->release();
        }
        manager->update(1.0f / 60);
        manager->update(1.0f / 60);
    }
    for (engine::Node* node : nodes)
    {
        manager->removeAllActionsFromTarget(node);
        node->release();
    }
    manager->release();
}
BENCHMARK(BM_ActionManagerChurn);

} // namespace
