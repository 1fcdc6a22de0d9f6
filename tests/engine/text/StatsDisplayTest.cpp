/*
 * Drives the Director's statistics display in a small headless window and checks its three labels
 * both by their text and by the pixels they light. Each test starts from an empty running scene,
 * steps simulated frames through the app, then reads the labels through a probe class. Partial
 * frame drawing is turned off first, so the counts describe a full frame. One test puts a node
 * with made-up counts into the scene, which lets the number formatting be compared exactly.
 */
#include "engine/director/Director.h"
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
    // Naming the member through StatsProbe satisfies the protected-access rule, yet the resulting
    // pointer has the type of a Director member. It can therefore be applied to the plain Director
    // passed in, with no cast to StatsProbe.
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
        // The counts of a whole frame, also when nothing changed since the frame before.
        director->setFramesDrawnInPart(false);
        director->runWithScene(Scene::create());
    }
    // Counts the pixels of the region that are not the clear colour.
    int litPixels(int x, int y, int w, int h)
    {
        std::vector<uint8_t> pixels;
        // A failed read gives -1, which fails both kinds of check used below: equal to 0 and
        // greater than 0.
        if (!app->readPixels(x, y, w, h, pixels))
            return -1;
        int lit = 0;
        // Pixels are four bytes each and the fourth, alpha, is skipped. The threshold of 64 leaves
        // very faint pixels uncounted.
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
    // Thirty frames would be ample for an update if the display were on, so the untouched initial
    // texts show that none took place.
    app->stepFrames(30);
    EXPECT_EQ(StatsProbe::fps(director)->getString(), "00.0");
    EXPECT_EQ(StatsProbe::batches(director)->getString(), "000");
    EXPECT_EQ(litPixels(0, 0, 160, 100), 0);
    EXPECT_EQ(director->getSecondsPerFrame(), 0.0f);
}

TEST_F(StatsDisplayTest, ShowsFrameRateDrawCallsAndVerticesInTheLowerLeftCorner)
{
    director->setDisplayStats(true);
    // 120 steps of 1/60 s make two simulated seconds, long enough for the shown rate to settle
    // near 60.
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
    // Nine characters of prefix plus a count padded to six make 15.
    EXPECT_EQ(calls.size(), 15u);
    EXPECT_EQ(verts.substr(0, 9), "GL verts:");
    EXPECT_EQ(verts.size(), 15u);

    // Three lines, 22 points apart, from the bottom left.
    EXPECT_GT(litPixels(0, 0, 160, 22), 0);
    EXPECT_GT(litPixels(0, 22, 160, 22), 0);
    EXPECT_GT(litPixels(0, 44, 160, 22), 0);
    EXPECT_EQ(litPixels(200, 100, 100, 100), 0);
}

// A node that reports draw calls and vertices as if it had drawn them.
class CountingNode : public Node
{
public:
    CountingNode(int64_t batches, int64_t vertices) : _batches(batches), _vertices(vertices) {}
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        // Reporting during draw puts the numbers into the frame being rendered, just where real
        // drawing would add them.
        renderer->addDrawnBatches(_batches);
        renderer->addDrawnVertices(_vertices);
    }

private:
    int64_t _batches;
    int64_t _vertices;
};

TEST_F(StatsDisplayTest, CountsOfTheScenesOwnFrameAreRightAlignedInSixCharacters)
{
    // The count is padded on the left to six characters: 12 becomes four spaces and "12". 123456
    // fills the field exactly, and 12345678 is not cut but makes the text 17 characters long.
    struct Case
    {
        int64_t batches, vertices;
        const char* calls;
        const char* verts;
    } const cases[] = {
        {12, 48, "GL calls:    12", "GL verts:    48"},
        {0, 0, "GL calls:     0", "GL verts:     0"},
        {1, 123456, "GL calls:     1", "GL verts:123456"},
        {7, 12345678, "GL calls:     7", "GL verts:12345678"},
    };
    director->setDisplayStats(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.calls);
        Scene* scene = Scene::create();
        auto* node = new CountingNode(c.batches, c.vertices);
        scene->addChild(node);
        // The scene holds its own reference after addChild, so the one from new is given up here
        // and the node dies with its scene.
        node->release();
        director->replaceScene(scene);
        app->stepFrames(2);
        EXPECT_EQ(StatsProbe::batches(director)->getString(), c.calls);
        EXPECT_EQ(StatsProbe::vertices(director)->getString(), c.verts);
    }
}

TEST_F(StatsDisplayTest, FrameRateTextChangesAtMostEveryTenthOfASecond)
{
    director->setDisplayStats(true);
    app->stepFrames(1);
    // Frames slowing from 60 to 30 a second, so that each rewrite shows a new rate.
    std::string last = StatsProbe::fps(director)->getString();
    double sinceChange = 0.0;
    int changes = 0;
    for (int i = 0; i < 60; ++i)
    {
        // The step grows linearly from 1/60 s at i = 0 to 1/30 s at i = 59. The 60 frames last
        // about 1.5 s together, which leaves ample room for the five changes asked for below.
        const double step = 1.0 / 60.0 + (1.0 / 30.0 - 1.0 / 60.0) * i / 59.0;
        app->stepFrames(1, step);
        sinceChange += step;
        const std::string now = StatsProbe::fps(director)->getString();
        if (now != last)
        {
            ++changes;
            // The small tolerance absorbs rounding in the summed steps.
            EXPECT_GT(sinceChange, 0.1 - 1e-4) << "changed again after " << sinceChange << " s";
            sinceChange = 0.0;
        }
        last = now;
    }
    EXPECT_GE(changes, 5);
}

TEST_F(StatsDisplayTest, RebuildingTheLabelsKeepsTheirTexts)
{
    director->setDisplayStats(true);
    app->stepFrames(20);
    const std::string fps = StatsProbe::fps(director)->getString();
    const std::string calls = StatsProbe::batches(director)->getString();

    // A new design resolution rebuilds them.
    app->setDesignResolution(320, 240, ResolutionPolicy::SHOW_ALL);
    ASSERT_NE(StatsProbe::fps(director), nullptr);
    EXPECT_EQ(StatsProbe::fps(director)->getString(), fps);
    EXPECT_EQ(StatsProbe::batches(director)->getString(), calls);
    // The rebuilt label must share the texture cached under this key rather than own a second
    // copy.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/engine_fps_images"),
              StatsProbe::fps(director)->getTexture());
}
