/*
 * Measures visiting a tree of 400 leaf widgets, once untouched and once with some leaves altered
 * before each frame, and fails the run if a frame allocates memory. Both cases build the tree,
 * visit it once untimed, count allocations inside the loop and hand the total to report.
 * makeScreen returns a retained root, which each case releases at its end.
 */
#include "bench/support/AllocationCounter.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"
#include "engine/widgets/Widget.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

namespace
{

using engine::Mat4;
using engine::Node;
using engine::ui::Widget;

// A screen of widgets: 20 panels of 20 widgets, each widget with two renderers (protected children) on either
// side of z 0, like a button's image and title.
Widget* makeScreen(std::vector<Widget*>& leaves)
{
    Widget* root = Widget::create();
    // Must come before the pool is cleared below, which would otherwise drop the only reference to
    // the root.
    root->retain();
    for (int i = 0; i < 20; ++i)
    {
        Widget* panel = Widget::create();
        root->addChild(panel, i % 3 - 1);
        for (int j = 0; j < 20; ++j)
        {
            Widget* leaf = Widget::create();
            leaf->addProtectedChild(Node::create(), -1);
            leaf->addProtectedChild(Node::create(), 1);
            leaf->setPosition(static_cast<float>(j * 10), static_cast<float>(i * 10));
            panel->addChild(leaf, j % 2 == 0 ? -1 : 1);
            leaves.push_back(leaf);
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

void report(benchmark::State& state, const std::atomic<long>& counted, long frames)
{
    const long allocations = counted.load();
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
    if (allocations != 0)
    {
        state.SkipWithError("visiting widgets allocated");
    }
}

// Nothing moved since the last frame.
void BM_WidgetVisitStill(benchmark::State& state)
{
    std::vector<Widget*> leaves;
    Widget* root = makeScreen(leaves);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    std::atomic<long> counted{0};
    long frames = 0;
    for (auto _ : state)
    {
        // Counts until the end of the loop body, so the widget changes in the other case are held
        // to zero allocations as well as the visit.
        qxbench::CountAllocationsInto counting(counted);
        root->visit(nullptr, Mat4::IDENTITY, 0);
        ++frames;
    }
    report(state, counted, frames);
    root->release();
}
BENCHMARK(BM_WidgetVisitStill);

// A tenth of the widgets move and one renderer of each of them is reordered, as pressing buttons does.
void BM_WidgetVisitSomePressed(benchmark::State& state)
{
    std::vector<Widget*> leaves;
    Widget* root = makeScreen(leaves);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    std::atomic<long> counted{0};
    long frames = 0;
    int z = 0;
    for (auto _ : state)
    {
        qxbench::CountAllocationsInto counting(counted);
        // z runs 1, 2, 0, so the renderer is sent to z 0, 1, -1 in turn and its order changes from
        // frame to frame.
        z = (z + 1) % 3;
        // Picks leaves 0, 10, 20 up to 390: 40 of the 400.
        for (size_t i = 0; i < leaves.size(); i += 10)
        {
            Widget* leaf = leaves[i];
            leaf->setPositionY(leaf->getPositionY() + 1.0f);
            leaf->reorderProtectedChild(leaf->getProtectedChildren().front(), z - 1);
        }
        root->visit(nullptr, Mat4::IDENTITY, 0);
        ++frames;
    }
    report(state, counted, frames);
    root->release();
}
BENCHMARK(BM_WidgetVisitSomePressed);

} // namespace
