// Reading a window-sized compiled layout: the whole-document check, then 300 nodes with their properties
// and a timeline, as a layout class does each time a window opens.
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/scene/Node.h"

#include "tests/engine/layoutreader/LBWriter.h"

namespace
{

// Writes the document depth first: a node's header and properties, its child count, then the
// children themselves. Below the root Layer come 30 rows and 30 x 9 cells, which makes the 300
// nodes.
std::shared_ptr<engine::Data> windowDocument()
{
    lbtest::LBWriter w;
    w.u(1).f(1.0f).str("Default Timeline").u(0).s(-1).u(0).u(0);
    w.s(0);
    // Counts are written ahead of what they count: the 2 here covers the two props below, and
    // u(rows) announces the children. Change a count together with its calls, or the rest of the
    // stream is read out of step.
    w.nodeHeader("Layer").u(0).u(2).u(0);
    w.prop(1, "contentSize").f(100).f(100).u(1);
    w.prop(9, "isTouchEnabled").boolean(false);
    const int rows = 30;
    w.u(rows);
    for (int row = 0; row < rows; ++row)
    {
        w.nodeHeader("Node", 1, "mpRow").u(1).u(0).u(1);
        // The row's one animated property, with two keyframes: the first, at 0, has an extra float
        // (0.3) after its code 3, the second, at 0.5, has none after its code 1.
        w.str("position")
            .u(0)
            .u(2)
            .f(0)
            .u(3)
            .f(0.3f)
            .f(0)
            .f(static_cast<float>(row))
            .f(0.5f)
            .u(1)
            .f(10)
            .f(row);
        // Four props plus one counted separately: rowHeight, written last, is the separate one.
        w.u(4).u(1);
        w.prop(0, "position").f(10).f(static_cast<float>(row * 20)).u(1);
        w.prop(2, "anchorPoint").f(0.5f).f(0.5f);
        w.prop(1, "contentSize").f(90).f(5).u(3);
        w.prop(6, "tag").s(row);
        w.prop(7, "rowHeight").f(20);
        w.u(9);
        for (int cell = 0; cell < 9; ++cell)
        {
            // Cells 0, 3 and 6 are LayerColor, so 90 of the 270 cells take that type and the
            // others are plain nodes.
            w.nodeHeader(cell % 3 == 0 ? "LayerColor" : "Node").u(0).u(4).u(0);
            w.prop(0, "position").f(static_cast<float>(cell * 10)).f(0).u(0);
            w.prop(4, "scale").f(1).f(1).u(1);
            w.prop(5, "rotation").f(0);
            w.prop(9, "visible").boolean(true);
            w.u(0);
        }
    }
    const lbtest::LBWriter::Bytes bytes = w.finish();
    auto data = std::make_shared<engine::Data>();
    data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
    return data;
}

void BM_ReadWindowLayout(benchmark::State& state)
{
    // Built once, outside the loop, so the writer's work is not timed.
    const std::shared_ptr<engine::Data> data = windowDocument();
    layoutreader::NodeLoaderLibrary* library = layoutreader::NodeLoaderLibrary::getInstance();
    for (auto _ : state)
    {
        // One pool per iteration: objects autoreleased by a read go at the closing brace instead
        // of piling up over the run.
        engine::AutoreleasePool pool("bench layout");
        auto* reader = new layoutreader::LBReader(library);
        engine::Node* root = reader->readNodeGraphFromData(data, nullptr, engine::Size(640, 960));
        reader->release();
        benchmark::DoNotOptimize(root);
        if (root != nullptr)
        {
            // Runs before the pool drains at the end of the iteration, while the root is still
            // alive.
            root->cleanup();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data->getSize());
}
BENCHMARK(BM_ReadWindowLayout)->Unit(benchmark::kMicrosecond);

} // namespace
