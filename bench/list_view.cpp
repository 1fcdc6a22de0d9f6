// A widget list of 200 rows dragged a few points every frame: the content moves inside the clipped view and
// every row is visited and queued. Once the first frame has laid the list out, a frame allocates nothing.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/widgets/ListView.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace engine;
using engine::ui::Layout;
using engine::ui::ListView;

constexpr int kRows = 200;

ListView* makeList()
{
    ListView* list = ListView::create();
    list->setContentSize(Size(600, 900));
    list->setItemsMargin(4);
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    for (int i = 0; i < kRows; ++i)
    {
        Layout* row = Layout::create();
        row->setContentSize(Size(560, 60));
        row->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        row->setBackGroundColor(Color3B(40, static_cast<GLubyte>(i), 160));
        list->pushBackCustomItem(row);
    }
    list->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return list;
}

void BM_ListViewScrollFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    ListView* list = makeList();
    float step = static_cast<float>(state.range(0));
    qxbench::measureFrames(state, renderer, "allocs_scroll_visit",
                           [&]
                           {
                               // A drag step; at either end the drag turns round.
                               if (!list->scrollChildren(0.0f, step))
                               {
                                   step = -step;
                               }
                               list->update(1.0f / 60.0f);
                               list->visit(renderer, Mat4::IDENTITY, 0);
                           });
    list->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ListViewScrollFrame)->Arg(5)->Arg(120)->Unit(benchmark::kMicrosecond);

} // namespace
