// Every screen of the gallery (tests/screens: its table, saves and ways in) brought to its state headless,
// then its frames drawn for a few seconds of game time: per screen the work of a frame in counts that do
// not depend on the machine (draws, pixels, overdraw, blended pixels, the share redrawn) and the time of a
// frame, drawn in part and drawn whole, alternating.
//
//   build/release/bench/bench_gallery [--gtest_filter='*title*']
//   QX_GALLERY_FRAMES=<n>    frames timed in each way of drawing (default 120)
//   QX_GALLERY_TABLE=<file>   the table (markdown, the screens with the most pixels a frame first)
//   QX_GALLERY_FORGET=1      the frames "in part" forget the frame before: whole frames that still leave
//                            out what opaque pictures hide (as when a window opens or a scene changes)
//
// Built where the tests are (-DQX_TESTS=ON -DQX_BENCH=ON): it plays the screens as the gallery does.
#include "ScreenFrames.h"
#include "Screens.h"

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/WorkCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace screens
{
namespace
{

// Frames counted, and frames timed in each way of drawing (in blocks that take turns).
int timedFrames()
{
    const char* frames = std::getenv("QX_GALLERY_FRAMES");
    return frames != nullptr && std::atoi(frames) >= 8 ? std::atoi(frames) : 120;
}
constexpr int kCountedFrames = 30;
constexpr int kBlocks = 3;
// Frames after a change of the way of drawing that are not timed: the first frame in part after whole
// ones is whole.
constexpr int kAfterSwitch = 2;

// A frame's work in counts, averaged over the frames counted.
struct Work
{
    double draws = 0;
    double pixels = 0;
    double overdraw = 0;
    double blended = 0;
};

struct Row
{
    std::string name;
    Work part;
    Work whole;
    double redrawnPct = 0;
    double partMs = 0;
    double wholeMs = 0;
};

std::vector<Row>& rows()
{
    static std::vector<Row> all;
    return all;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string tableOf(std::vector<Row> all)
{
    std::stable_sort(all.begin(), all.end(),
                     [](const Row& a, const Row& b) {
                         return a.part.pixels != b.part.pixels ? a.part.pixels > b.part.pixels
                                                               : a.whole.pixels > b.whole.pixels;
                     });
    std::ostringstream out;
    out << "| screen | draws | pixels | overdraw | blended | redrawn | whole: draws | pixels | overdraw | "
           "blended "
           "| ms in part | ms whole |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    char line[256];
    for (const Row& row : all)
    {
        std::snprintf(line, sizeof line,
                      "| %s | %.0f | %.0f k | %.2f | %.0f k | %.1f %% | %.0f | %.0f k | %.2f | %.0f k | %.2f "
                      "| %.2f |\n",
                      row.name.c_str(), row.part.draws, row.part.pixels / 1000, row.part.overdraw,
                      row.part.blended / 1000, row.redrawnPct, row.whole.draws, row.whole.pixels / 1000,
                      row.whole.overdraw, row.whole.blended / 1000, row.partMs, row.wholeMs);
        out << line;
    }
    return out.str();
}

class GalleryTable : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (rows().empty())
            return;
        const std::string table = tableOf(rows());
        std::printf("\n%s", table.c_str());
        if (const char* path = std::getenv("QX_GALLERY_TABLE"))
            std::ofstream(path) << table;
    }
};

[[maybe_unused]] const auto* const kTable = ::testing::AddGlobalTestEnvironment(new GalleryTable);

class GalleryFrames : public Stage, public ::testing::WithParamInterface<const Screen*>
{
protected:
    // One frame as the game runs it, in milliseconds.
    double timeFrame()
    {
        const auto start = std::chrono::steady_clock::now();
        settle(1);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_P(GalleryFrames, Measure)
{
    const Screen& screen = *GetParam();
    prepare(screen.save);
    ASSERT_FALSE(HasFatalFailure());
    screen.open(*this);
    settle(30);

    engine::Director* director = engine::Director::getInstance();
    director->setFramesDrawnInPart(true);
    const engine::Renderer* renderer = director->getRenderer();
    const bool forget = std::getenv("QX_GALLERY_FORGET") != nullptr;
    Row row;
    row.name = screen.name;
    engine::WorkCounter::setCounting(true);
    for (const bool inPart : {true, false})
    {
        director->setFramesDrawnInPart(inPart);
        settle(kAfterSwitch);
        Work& work = inPart ? row.part : row.whole;
        for (int frame = 0; frame < kCountedFrames; ++frame)
        {
            if (inPart && forget)
                director->getRenderer()->getScreenFrames().forget();
            settle(1);
            const engine::FrameWork& counted = engine::WorkCounter::getFrame();
            work.draws += double(counted.draws) / kCountedFrames;
            work.pixels += double(counted.pixels) / kCountedFrames;
            work.overdraw += counted.overdraw() / kCountedFrames;
            work.blended += double(counted.blendedPixels) / kCountedFrames;
            if (!inPart)
                continue;
            double redrawn = 0;
            for (const engine::PixelBox& box : renderer->getScreenFrames().getRedrawnBoxes())
                redrawn += double(box.area());
            row.redrawnPct += 100.0 * redrawn / (double(Frame::kWidth) * Frame::kHeight) / kCountedFrames;
        }
    }
    engine::WorkCounter::setCounting(false);

    std::vector<double> part;
    std::vector<double> whole;
    const int block = std::max(timedFrames() / kBlocks, kAfterSwitch + 1);
    for (int round = 0; round < kBlocks; ++round)
    {
        for (const bool inPart : {true, false})
        {
            director->setFramesDrawnInPart(inPart);
            for (int frame = 0; frame < block; ++frame)
            {
                if (inPart && forget)
                    director->getRenderer()->getScreenFrames().forget();
                const double ms = timeFrame();
                if (frame >= kAfterSwitch)
                    (inPart ? part : whole).push_back(ms);
            }
        }
    }
    director->setFramesDrawnInPart(true);
    row.partMs = median(part);
    row.wholeMs = median(whole);
    std::printf(
        "%s: draws %.1f pixels %.0f overdraw %.2f blended %.0f redrawn %.1f %%; whole: draws %.1f pixels "
        "%.0f overdraw %.2f blended %.0f; in part %.2f ms whole %.2f ms\n",
        row.name.c_str(), row.part.draws, row.part.pixels, row.part.overdraw, row.part.blended,
        row.redrawnPct, row.whole.draws, row.whole.pixels, row.whole.overdraw, row.whole.blended, row.partMs,
        row.wholeMs);
    rows().push_back(row);
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryFrames, ::testing::ValuesIn(allScreens()),
                         [](const ::testing::TestParamInfo<const Screen*>& info) { return testNameOf(info.param); });

} // namespace
} // namespace screens
