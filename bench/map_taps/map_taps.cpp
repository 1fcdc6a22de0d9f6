// The map's frame work before and after 30 taps that green nothing (on water, then on green land), one a
// second as a player taps around, at 640 x 960 and at 1280 x 1920 (a desktop at scale 2): whole frames,
// counted (draws, pixels, overdraw) over a second of frames at rest, the most of them, and the scene's nodes.
// Counts, not times: the same on any machine, in any build.
//
//   build/test/bench/bench_map_taps
//
// Built where the tests are (-DQX_TESTS=ON -DQX_BENCH=ON): it plays the game on the tests' headless app from
// the save the map tutorial leaves (tests/game/scene/PlaythroughPlayer.h).
#include "PlaythroughPlayer.h"

#include "engine/renderer/WorkCounter.h"
#include "engine/scene/ProtectedNode.h"
#include "game/field/CMapButtons.h"

#include <algorithm>
#include <cstdio>

namespace
{

struct Work
{
    size_t nodes = 0;
    int64_t draws = 0;
    int64_t pixels = 0;
    double overdraw = 0;
};

size_t countNodes(const engine::Node* node)
{
    size_t count = 1;
    for (const engine::Node* child : node->getChildren())
        count += countNodes(child);
    if (const auto* holder = dynamic_cast<const engine::ProtectedNode*>(node))
    {
        for (const engine::Node* child : holder->getProtectedChildren())
            count += countNodes(child);
    }
    return count;
}

struct Size
{
    int width;
    int height;
};

class MapTaps : public scenetest::Playthrough, public ::testing::WithParamInterface<Size>
{
protected:
    MapTaps() : Playthrough(GetParam().width, GetParam().height) {}

    Work work()
    {
        Work most;
        for (int frame = 0; frame < 60; ++frame)
        {
            app->stepFrames(1, kStep);
            const engine::FrameWork& frameWork = engine::WorkCounter::getFrame();
            if (frameWork.pixels > most.pixels)
            {
                most.pixels = frameWork.pixels;
                most.overdraw = frameWork.overdraw();
            }
            most.draws = std::max(most.draws, frameWork.draws);
        }
        most.nodes = countNodes(engine::Director::getInstance()->getRunningScene());
        return most;
    }

    static void print(const char* what, const Work& w)
    {
        std::printf("  %-28s nodes %6zu  draws %4lld  pixels %9lld  overdraw %.2fx\n", what, w.nodes,
                    static_cast<long long>(w.draws), static_cast<long long>(w.pixels), w.overdraw);
    }
};

TEST_P(MapTaps, ThirtyTapsThatGreenNothing)
{
    asTheMapTutorialLeavesIt();
    ASSERT_FALSE(HasFatalFailure());
    save()->getSavedataUser()->subStamina(1);
    fromTheTitleToTheMap();
    ASSERT_FALSE(HasFatalFailure());
    CMapScene* map = mapScene();
    CFieldMap* field = map->getFieldMap();
    CMapButtonBase* heal = map->getStaminaHealButton();
    auto inView = [field](const CMapData& c)
    {
        const engine::Vec2 at = field->getCellWorldPosition(c);
        return at.x > 100.0f && at.x < 540.0f && at.y > 200.0f && at.y < 760.0f;
    };
    const CMapData sea = findCell([&](const CMapData& c) { return !c.isLand && c.objectType == 0 && inView(c); });
    const CMapData green = findCell(
        [&](const CMapData& c)
        {
            return c.isLand && isGreen(c) && c.objectType == 0 && c.flagType == 0 &&
                   !save()->isGimmickActive(c) && inView(c);
        });
    ASSERT_NE(sea.id, 0u);
    ASSERT_NE(green.id, 0u);
    ASSERT_TRUE(stepUntil([heal] { return heal->isVisible(); }));

    engine::Director::getInstance()->setFramesDrawnInPart(false);
    engine::WorkCounter::setCounting(true);
    std::printf("%d x %d\n", GetParam().width, GetParam().height);
    for (const auto& [name, cell] : {std::pair<const char*, CMapData>{"water", sea}, {"green land", green}})
    {
        const Work before = work();
        for (int i = 0; i < 30; ++i)
        {
            const engine::Vec2 at = field->getCellWorldPosition(cell);
            tap(at.x, at.y);
            ASSERT_TRUE(stepUntil([heal] { return heal->isVisible(); }));
        }
        const Work after = work();
        std::printf(" %s\n", name);
        print("before", before);
        print("after 30 taps", after);
    }
    engine::WorkCounter::setCounting(false);
    engine::Director::getInstance()->setFramesDrawnInPart(true);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapTaps, ::testing::Values(Size{640, 960}, Size{1280, 1920}),
                         [](const ::testing::TestParamInfo<Size>& info)
                         { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

} // namespace
