#include "engine/core/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/text/LabelAtlas.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace
{

// Reaches the Director's statistics labels, which it keeps to itself (through member pointers: the Director
// itself is not a StatsProbe).
class StatsProbe : public Director
{
public:
    static LabelAtlas* fps(Director* d) { return d->*(&StatsProbe::_FPSLabel); }
    static LabelAtlas* batches(Director* d) { return d->*(&StatsProbe::_drawnBatchesLabel); }
    static LabelAtlas* vertices(Director* d) { return d->*(&StatsProbe::_drawnVerticesLabel); }
};

class StatsDisplayTest : public qxtest::HeadlessAppTest
{
protected:
    StatsDisplayTest() : HeadlessAppTest(320, 240) {}
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        director = Director::getInstance();
        director->runWithScene(Scene::create());
    }
    // Counts the pixels of the region that are not the clear colour.
    int litPixels(int x, int y, int w, int h)
    {
        std::vector<uint8_t> pixels;
        if (!app->readPixels(x, y, w, h, pixels))
            return -1;
        int lit = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pixels[i] > 64 || pixels[i + 1] > 64 || pixels[i + 2] > 64)
                ++lit;
        return lit;
    }
    Director* director = nullptr;
};

} // namespace

TEST_F(StatsDisplayTest, LabelsExistWhetherOrNotTheDisplayIsOn)
{
    ASSERT_NE(StatsProbe::fps(director), nullptr);
    ASSERT_NE(StatsProbe::batches(director), nullptr);
    ASSERT_NE(StatsProbe::vertices(director), nullptr);
    EXPECT_NE(director->getTextureCache()->getTextureForKey("/engine_fps_images"), nullptr);

    // Off: never updated, never drawn.
    director->setDisplayStats(false);
    app->stepFrames(30);
    EXPECT_EQ(StatsProbe::fps(director)->getString(), "00.0");
    EXPECT_EQ(StatsProbe::batches(director)->getString(), "000");
    EXPECT_EQ(litPixels(0, 0, 160, 100), 0);
    EXPECT_EQ(director->getSecondsPerFrame(), 0.0f);
}

TEST_F(StatsDisplayTest, ShowsFrameRateDrawCallsAndVerticesInTheLowerLeftCorner)
{
    director->setDisplayStats(true);
    app->stepFrames(120, 1.0 / 60.0);

    const std::string fps = StatsProbe::fps(director)->getString();
    float rate = 0.0f, spf = -1.0f;
    ASSERT_EQ(sscanf(fps.c_str(), "%f / %f", &rate, &spf), 2) << fps;
    EXPECT_NEAR(rate, 60.0f, 0.5f);
    EXPECT_GE(spf, 0.0f);
    EXPECT_NEAR(director->getFrameRate(), 60.0f, 0.5f);

    // The counts are the scene's own (read before the labels join the frame).
    const std::string calls = StatsProbe::batches(director)->getString();
    const std::string verts = StatsProbe::vertices(director)->getString();
    EXPECT_EQ(calls.substr(0, 9), "GL calls:");
    EXPECT_EQ(calls.size(), 15u);
    EXPECT_EQ(verts.substr(0, 9), "GL verts:");
    EXPECT_EQ(verts.size(), 15u);

    // Three lines, 22 points apart, from the bottom left.
    EXPECT_GT(litPixels(0, 0, 160, 22), 0);
    EXPECT_GT(litPixels(0, 22, 160, 22), 0);
    EXPECT_GT(litPixels(0, 44, 160, 22), 0);
    EXPECT_EQ(litPixels(200, 100, 100, 100), 0);
}

TEST_F(StatsDisplayTest, CountsAreRightAlignedInSixCharacters)
{
    director->setDisplayStats(true);
    app->stepFrames(2);
    const std::string calls = StatsProbe::batches(director)->getString();
    const unsigned long shown = std::stoul(calls.substr(9));
    char expected[32];
    snprintf(expected, sizeof(expected), "GL calls:%6lu", shown);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(calls, "GL calls:     0") << "the empty scene draws nothing; one digit is padded to six";
}

TEST_F(StatsDisplayTest, RebuildingTheLabelsKeepsTheirTexts)
{
    director->setDisplayStats(true);
    app->stepFrames(20);
    const std::string fps = StatsProbe::fps(director)->getString();
    const std::string calls = StatsProbe::batches(director)->getString();
    LabelAtlas* before = StatsProbe::fps(director);

    director->createStatsLabel();
    ASSERT_NE(StatsProbe::fps(director), nullptr);
    EXPECT_NE(StatsProbe::fps(director), before);
    EXPECT_EQ(StatsProbe::fps(director)->getString(), fps);
    EXPECT_EQ(StatsProbe::batches(director)->getString(), calls);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/engine_fps_images"),
              StatsProbe::fps(director)->getTexture());
}
