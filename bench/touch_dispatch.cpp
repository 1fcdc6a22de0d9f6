// Cost of one platform touch batch: ten fingers offered to a hundred listeners ordered by the scene graph.

#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace
{

// An unclaimed batch makes 10 * 100 = 1000 callback calls; both item counts below are built from
// these two numbers.
constexpr int LISTENERS = 100;
constexpr int FINGERS = 10;

struct TouchWorld
{
    TouchWorld(bool claim)
    {
        FrameClock::useManualClock(true);
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
        // This reference, given back in the destructor, keeps the pointer valid whatever the
        // director does with the scene.
        scene->retain();
        director->replaceScene(scene);
        // Two frames of 1/60 s run before any listener exists, which keeps the work of bringing
        // the scene in out of the timed loops.
        for (int frame = 0; frame < 2; ++frame)
        {
            FrameClock::advance(1.0 / 60.0);
            director->mainLoop();
        }

        for (int i = 0; i < LISTENERS; ++i)
        {
            Node* node = Node::create();
            // The z-orders repeat from -3 to 3 (i = 0 gives -3, 6 gives 3, 7 gives -3 again), so
            // the scene order differs from the order of creation.
            scene->addChild(node, i % 7 - 3);
            auto* listener = EventListenerTouchOneByOne::create();
            // claim is copied, but the world is held by address: it must not move or die while a
            // listener can still be called.
            listener->onTouchBegan = [this, claim](Touch*, Event*)
            {
                ++calls;
                return claim;
            };
            listener->onTouchMoved = [this](Touch*, Event*) { ++calls; };
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        }

        for (int i = 0; i < FINGERS; ++i)
        {
            touches[i].setTouchInfo(i, 10.0f * i, 20.0f * i);
            pointers.push_back(&touches[i]);
        }
        // Drops the creation references now, outside the timing; the nodes live on through the
        // scene.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ~TouchWorld()
    {
        scene->removeAllChildren();
        scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void send(EventTouch::EventCode code)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(pointers);
        dispatcher->dispatchEvent(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Touch touches[FINGERS];
    std::vector<Touch*> pointers;
    long calls = 0;
};

// No listener claims: every finger walks the whole list.
void BM_TouchBeganUnclaimed(benchmark::State& state)
{
    TouchWorld world(false);
    for (auto _ : state)
        world.send(EventTouch::EventCode::BEGAN);
    benchmark::DoNotOptimize(world.calls);
    state.SetItemsProcessed(state.iterations() * FINGERS * LISTENERS);
}
BENCHMARK(BM_TouchBeganUnclaimed);

// Every listener claimed every finger: a move reaches them all and each looks its touch up.
void BM_TouchMovedAllClaimed(benchmark::State& state)
{
    TouchWorld world(true);
    // Sent once, outside the timing: the moves depend on the claims made here, and since no end
    // event follows, the claims serve every iteration.
    world.send(EventTouch::EventCode::BEGAN);
    for (auto _ : state)
        world.send(EventTouch::EventCode::MOVED);
    benchmark::DoNotOptimize(world.calls);
    state.SetItemsProcessed(state.iterations() * FINGERS * LISTENERS);
}
BENCHMARK(BM_TouchMovedAllClaimed);

// A z-order change between batches: the next batch re-sorts against the scene graph first.
void BM_TouchBeganAfterReorder(benchmark::State& state)
{
    TouchWorld world(false);
    Node* first = world.scene->getChildren().at(1);
    int z = 0;
    for (auto _ : state)
    {
        // z runs 1, 2, 3, 4, 0, 1 and so on, so each pass sets a value different from the last one
        // and the z-order really changes.
        first->setLocalZOrder(++z % 5);
        world.send(EventTouch::EventCode::BEGAN);
    }
    benchmark::DoNotOptimize(world.calls);
}
BENCHMARK(BM_TouchBeganAfterReorder);

} // namespace
