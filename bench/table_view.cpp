// A list of a thousand rows scrolled a few points every frame: the layout pass recycles the rows that leave
// the view and takes them back for the rows that enter, then the visible rows are drawn inside the scissor
// box.
#include "bench/support/HeadlessFrames.h"

#include "engine/controls/TableView.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Layer.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace engine;
using engine::extension::TableView;
using engine::extension::TableViewCell;
using engine::extension::TableViewDataSource;

constexpr ssize_t kRows = 1000;
constexpr float kRowHeight = 100.0f;

class Rows : public TableViewDataSource
{
public:
    Size cellSizeForTable(TableView*) override { return Size(640, kRowHeight); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override
    {
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr)
        {
            cell = TableViewCell::create();
            cell->addChild(LayerColor::create(Color4B(40, 80, 160, 255), 620, kRowHeight - 4));
        }
        cell->getChildren()[0]->setOpacity(static_cast<GLubyte>(128 + idx % 128));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return kRows; }
};

void BM_TableViewScrollFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    Rows rows;
    TableView* table = TableView::create(&rows, Size(640, 500));
    table->retain();
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    const float top = table->minContainerOffset().y;
    float y = top;
    const float step = static_cast<float>(state.range(0));

    qxbench::measureFrames(state, renderer, "allocs_scroll_visit",
                           [&]
                           {
                               // Dequeued cells pass through the pool, drained each frame as the Director
                               // does.
                               PoolManager::getInstance()->getCurrentPool()->clear();
                               y += step;
                               if (y > 0.0f)
                               {
                                   y = top;
                               }
                               table->setContentOffset(Vec2(0.0f, y));
                               table->visit(renderer, Mat4::IDENTITY, 0);
                           });
    table->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
// A slow drag and a fast fling (a new row nearly every frame).
BENCHMARK(BM_TableViewScrollFrame)->Arg(7)->Arg(90)->Unit(benchmark::kMicrosecond);

} // namespace
