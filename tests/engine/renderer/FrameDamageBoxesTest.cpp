#include "engine/renderer/FrameDamage.h"
#include "FootprintRectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// How FrameDamage gathers many changes into boxes: whatever the number and spread of the changes, the boxes
// cover every changed pixel, never overlap, stay within the framebuffer and are few.
namespace
{

using engine::FrameDamage;
using engine::PixelBox;

struct Rect
{
    uint64_t key;
    float x0, y0, x1, y1; // window pixels
    bool opaque = false;
};

class FrameDamageBoxes : public testing::Test
{
protected:
    const std::vector<PixelBox>& frame(const std::vector<Rect>& commands)
    {
        engine::Mat4 projection;
        engine::Mat4::createOrthographicOffCenter(0, float(width), 0, float(height), -1, 1, &projection);
        const int viewport[4] = {0, 0, width, height};
        damage.beginFrame(projection, viewport, width, height, 0);
        // As the renderer does: a frame the damage sits out is not described.
        for (const Rect& command : damage.describes() ? commands : std::vector<Rect>())
        {
            engine::DrawFootprint& footprint = damage.beginCommand();
            footprint.mixValue(command.key);
            // As the vertices are: a picture moved by a fraction of a pixel changes too.
            footprint.mixValue(command.x0);
            footprint.mixValue(command.y0);
            rendertest::addRectangle(footprint, command.x0, command.y0, command.x1, command.y1, command.opaque);
            damage.endCommand();
        }
        boxes = damage.finishFrame(true);
        // Without a later render the frame ends with the boxes it chose.
        EXPECT_TRUE(damage.endFrame() == boxes);
        return boxes;
    }

    int width = 200;
    int height = 100;
    FrameDamage damage;
    std::vector<PixelBox> boxes;
};

// Deterministic scatter: the same frames on every run.
struct Scatter
{
    uint32_t state;
    float next(float range)
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24) * range;
    }
};

enum class Drawn
{
    Boxes,
    Whole,
    Either, // near where boxes and the whole frame cost alike
};

struct Case
{
    const char* name;
    int width, height;
    int moving;                       // pictures that move a little each frame
    float areaX, areaY, areaW, areaH; // where they lie
    float size;
    Drawn drawn;
    bool panel = false; // an opaque panel drawn after them over the area's middle
};

TEST_F(FrameDamageBoxes, ManyChangesMakeFewBoxesApartThatCoverEveryChange)
{
    constexpr int kFew = int(FrameDamage::kMaxBoxes);
    const std::vector<Case> cases = {
        {"a swarm in a corner", 200, 100, 120, 10, 10, 50, 30, 4, Drawn::Boxes},
        {"a swarm over most of the frame", 200, 100, 400, 0, 0, 200, 100, 8, Drawn::Whole},
        {"scattered specks", 400, 300, 150, 0, 0, 400, 300, 2, Drawn::Either},
        {"crowded pictures in a band", 320, 240, 300, 0, 100, 320, 40, 16, Drawn::Boxes},
        {"at the edges of a frame of odd size", 203, 101, 90, 150, 60, 53, 41, 5, Drawn::Boxes},
        {"past the frame's edges", 203, 101, 90, -20, -20, 243, 141, 3, Drawn::Either},
        {"a swarm half under a panel", 300, 200, 200, 20, 20, 160, 100, 6, Drawn::Boxes, true},
        {"as many as the boxes", 800, 600, kFew / 2, 0, 0, 200, 150, 3, Drawn::Boxes},
        {"one more than the boxes", 800, 600, kFew / 2 + 1, 0, 0, 200, 150, 3, Drawn::Boxes},
        {"two clusters far apart", 800, 600, 200, 0, 0, 800, 600, 5, Drawn::Either},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        width = c.width;
        height = c.height;
        damage.forget();
        Scatter scatter{7};
        std::vector<Rect> before = {{1, 0, 0, float(width), float(height)}};
        std::vector<Rect> now = before;
        const Rect panel{2,
                         c.areaX + c.areaW / 4,
                         c.areaY + c.areaH / 4,
                         c.areaX + c.areaW * 3 / 4,
                         c.areaY + c.areaH * 3 / 4,
                         true};
        const bool twoClusters = c.name == std::string("two clusters far apart");
        for (int i = 0; i < c.moving; ++i)
        {
            // Two clusters: one near each corner.
            const float spanW = twoClusters ? 60 : c.areaW - c.size;
            const float spanH = twoClusters ? 60 : c.areaH - c.size;
            const float offset = twoClusters && i % 2 == 1 ? 700 : 0;
            const float x = c.areaX + offset + scatter.next(spanW);
            const float y = c.areaY + offset * 0.7f + scatter.next(spanH);
            const float dx = scatter.next(3) - 1.5f;
            const float dy = scatter.next(3) - 1.5f;
            before.push_back({100u + uint64_t(i), x, y, x + c.size, y + c.size});
            now.push_back({100u + uint64_t(i), x + dx, y + dy, x + dx + c.size, y + dy + c.size});
        }
        if (c.panel)
        {
            before.push_back(panel);
            now.push_back(panel);
        }
        frame(before);
        frame(now);
        if (c.drawn == Drawn::Whole)
            EXPECT_TRUE(damage.drawsWhole());
        if (c.drawn == Drawn::Boxes)
            EXPECT_FALSE(damage.drawsWhole());
        if (damage.drawsWhole())
            continue;
        EXPECT_LE(boxes.size(), FrameDamage::kMaxBoxes);
        // Each pixel: how many boxes hold it, and whether a change reaches it.
        std::vector<int> held(size_t(width) * size_t(height), 0);
        std::vector<char> changed(held.size(), 0);
        for (const PixelBox& box : boxes)
        {
            ASSERT_FALSE(box.empty());
            ASSERT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= width && box.y1 <= height)
                << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
            for (int y = box.y0; y < box.y1; ++y)
                for (int x = box.x0; x < box.x1; ++x)
                    ++held[size_t(y) * size_t(width) + size_t(x)];
        }
        for (size_t i = 1; i < before.size(); ++i)
        {
            for (const Rect& r : {before[i], now[i]})
            {
                if (r.key == panel.key)
                    continue;
                for (int y = std::max(0, int(r.y0)); y < std::min(height, int(r.y1) + 1); ++y)
                    for (int x = std::max(0, int(r.x0)); x < std::min(width, int(r.x1) + 1); ++x)
                    {
                        const float px = float(x) + 0.5f;
                        const float py = float(y) + 0.5f;
                        const bool underPanel = c.panel && px > panel.x0 + 1 && px < panel.x1 - 1 &&
                                                py > panel.y0 + 1 && py < panel.y1 - 1;
                        if (px > r.x0 && px < r.x1 && py > r.y0 && py < r.y1 && !underPanel)
                            changed[size_t(y) * size_t(width) + size_t(x)] = 1;
                    }
            }
        }
        int64_t left = 0;
        int64_t twice = 0;
        for (size_t i = 0; i < held.size(); ++i)
        {
            left += changed[i] && held[i] == 0;
            twice += held[i] > 1;
        }
        EXPECT_EQ(left, 0) << "changed pixels left out";
        EXPECT_EQ(twice, 0) << "pixels in two boxes";
    }
}

// The same frame twice draws nothing, however many commands it has.
TEST_F(FrameDamageBoxes, ManyCommandsThatStayDrawNothing)
{
    std::vector<Rect> commands = {{1, 0, 0, 200, 100}};
    for (int i = 0; i < 500; ++i)
        commands.push_back(
            {100u + uint64_t(i), float(i % 190), float(i % 90), float(i % 190) + 10, float(i % 90) + 10});
    frame(commands);
    EXPECT_TRUE(frame(commands).empty());
}

// Frames that change nearly all over, one after another, are drawn whole without being described, ever
// longer; a burst costs nothing more, and once the changes stop, boxes come back soon.
TEST_F(FrameDamageBoxes, FramesThatKeepChangingAllOverAreDrawnWholeUndescribedUntilTheyStop)
{
    const auto swarm = [](int frameNumber)
    {
        std::vector<Rect> commands = {{1, 0, 0, 200, 100}};
        for (int i = 0; i < 100; ++i)
        {
            const float x = float((i * 37 + frameNumber * 3) % 180);
            const float y = float((i * 23 + frameNumber * 2) % 85);
            commands.push_back({100u + uint64_t(i), x, y, x + 20, y + 15});
        }
        return commands;
    };
    const std::vector<Rect> still = swarm(0);
    const std::vector<Rect> burst = swarm(1);

    frame(still);
    frame(still);
    frame(burst);
    EXPECT_TRUE(damage.drawsWhole());
    EXPECT_TRUE(damage.describes()) << "a burst rests nothing";
    frame(still);
    EXPECT_TRUE(damage.drawsWhole());
    EXPECT_TRUE(damage.describes()) << "nor the frame that undoes it";
    EXPECT_TRUE(frame(still).empty());

    int described = 0;
    for (int n = 1; n <= 100; ++n)
    {
        described += damage.describes();
        frame(swarm(n));
        EXPECT_TRUE(damage.drawsWhole()) << n;
    }
    EXPECT_LT(described, 20) << "a swarm's frames are mostly drawn whole undescribed";

    int quietAfter = -1;
    for (int n = 0; n < 40 && quietAfter < 0; ++n)
    {
        if (frame(still).empty())
            quietAfter = n;
    }
    EXPECT_GE(quietAfter, 0) << "the frames never drew in part again";
    EXPECT_LE(quietAfter, 32);
}

} // namespace
