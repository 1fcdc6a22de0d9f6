// Laying out a 200-letter label of mixed Chinese and ASCII text, and drawing it once laid out.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/StringUtils.h"
#include "engine/math/Mat4.h"
#include "engine/text/Label.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using namespace engine;

const char* const kFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// 200 letters; another start gives another text from the same glyphs.
std::string mixedText(size_t start = 0)
{
    std::string text;
    const char* const pieces[] = {"欢迎来到神殿", " temple ", "勇者", " hero 42 ", "宝箱", " gold\n"};
    size_t letters = 0;
    for (size_t i = start; letters < 200; ++i)
    {
        std::u16string utf16;
        const char* piece = pieces[i % 6];
        StringUtils::UTF8ToUTF16(piece, utf16);
        letters += utf16.size();
        text += piece;
    }
    return text;
}

Label* benchLabel(benchmark::State& state)
{
    Label* label = Label::createWithTTF(mixedText(), kFont, 20, Size(300, 0));
    if (!label)
    {
        state.SkipWithError("cannot load the Chinese TrueType font");
        return nullptr;
    }
    label->retain();
    label->getContentSize(); // renders the glyphs once
    return label;
}

void BM_LabelLayout(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
        return;
    Label* label = benchLabel(state);
    if (!label)
        return;
    for (auto _ : state)
    {
        label->updateContent();
        benchmark::DoNotOptimize(label->getContentSize());
    }
    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_LabelLayout)->Unit(benchmark::kMicrosecond);

// Frames of the bench label, drawn once laid out; `beforeVisit` runs at the start of each frame.
template <typename BeforeVisit>
void labelFrames(benchmark::State& state, BeforeVisit beforeVisit)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (!renderer)
        return;
    Label* label = benchLabel(state);
    if (!label)
        return;
    qxbench::measureFrames(state, renderer, "allocs_visit", [&] {
        beforeVisit(label);
        label->visit(renderer, Mat4::IDENTITY, 0);
    });
    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_LaidOutLabelFrame(benchmark::State& state)
{
    labelFrames(state, [](Label*) {});
}
BENCHMARK(BM_LaidOutLabelFrame)->Unit(benchmark::kMicrosecond);

// A label whose text changes every frame (a counter, a typing dialogue): the layout runs in the visit. Both
// texts use the same glyphs, so the atlas is complete from the start.
void BM_ChangingTextFrame(benchmark::State& state)
{
    const std::string texts[2] = {mixedText(0), mixedText(3)};
    size_t frame = 0;
    labelFrames(state, [&](Label* label) { label->setString(texts[++frame % 2]); });
}
BENCHMARK(BM_ChangingTextFrame)->Unit(benchmark::kMicrosecond);

} // namespace
