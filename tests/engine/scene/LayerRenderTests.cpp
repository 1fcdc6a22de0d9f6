/*
 * Checks drawing by its outcome: frames run in a headless window of 64 by 96, then single pixels
 * are read back and, where a skipped draw matters, the renderer's batch count is compared. A test
 * builds its nodes, hands them to the Director in a scene and steps three frames before it reads
 * anything, because pixels and counts describe frames already drawn. Colour layers, gradients and
 * a clipper's shape are covered this way.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

namespace
{

using engine::Color4B;
using engine::Director;
using engine::PlatformHost;
using qxtest::PixelNear;

class LayerRender : public qxtest::HeadlessAppTest
{
protected:
    LayerRender() : qxtest::HeadlessAppTest(64, 96) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        // The draws of a whole frame are counted, also when nothing changed since the frame before.
        Director::getInstance()->setFramesDrawnInPart(false);
    }

    // Takes any node that has no parent yet, since it becomes the child of a new scene; the
    // clipper test passes its clipping node here too.
    void show(engine::Node* layer)
    {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(layer);
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(3);
    }
};

TEST_F(LayerRender, WindowSizedColourLayerPaintsTheCentre)
{
    show(engine::LayerColor::create(Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), PlatformHost::Pixel{255, 0, 0, 255}));
}

// The window has 96 rows, so row 0 is sampled 0.5/96 of the way up. A linear blend has moved red
// and blue by about 1.3 of 255 there, hence the tolerance of 6.
TEST_F(LayerRender, GradientDownwardsIsStartColourAtTheBottomAndEndColourAtTheTop)
{
    show(
        engine::LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), engine::Vec2(0, -1)));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 0), PlatformHost::Pixel{255, 0, 0, 255}, 6));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 95), PlatformHost::Pixel{0, 0, 255, 255}, 6));
}

// A layer whose blending would leave every pixel as it is queues no draw; any other one draws. Over an
// opaque grey backdrop (one draw call of its own).
TEST_F(LayerRender, OnlyALayerThatChangesNoPixelSkipsItsDraw)
{
    // Weighs the source by its alpha: at opacity 0, red adds 255 * 0 and the backdrop keeps its
    // full weight.
    const engine::BlendFunc straight = engine::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Adds the source colour unweighed: red at opacity 0 gives 255 + 100, clamped to 255, while
    // green and blue stay at 100. Alpha 0 alone therefore can't decide the skip.
    const engine::BlendFunc premultiplied = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    const engine::BlendFunc additive{GL_ONE, GL_ONE};
    // Both factors are 0, so all four channels end at 0, alpha included, whatever the layer's
    // colour.
    const engine::BlendFunc replacing{GL_ZERO, GL_ZERO};
    // Source times 0 plus target times 1 is the target, so even opaque red leaves no trace.
    const engine::BlendFunc keepsTarget{GL_ZERO, GL_ONE};
    struct Case
    {
        const char* name;
        Color4B colour;
        engine::BlendFunc blend;
        bool draws;
        PlatformHost::Pixel centre;
    } const cases[] = {
        {"clear, straight alpha", Color4B(0, 0, 0, 0), straight, false, {100, 100, 100, 255}},
        {"red at opacity 0, straight alpha", Color4B(255, 0, 0, 0), straight, false, {100, 100, 100, 255}},
        {"clear, premultiplied", Color4B(0, 0, 0, 0), premultiplied, false, {100, 100, 100, 255}},
        {"red at opacity 0, premultiplied", Color4B(255, 0, 0, 0), premultiplied, true, {255, 100, 100, 255}},
        {"red at opacity 0, additive", Color4B(255, 0, 0, 0), additive, true, {255, 100, 100, 255}},
        {"clear, replacing", Color4B(0, 0, 0, 0), replacing, true, {0, 0, 0, 0}},
        {"red, keeping the target", Color4B(255, 0, 0, 255), keepsTarget, false, {100, 100, 100, 255}},
        // Blending weighs the alpha channel too.
        {"blue at half opacity", Color4B(0, 0, 255, 128), straight, true, {50, 50, 178, 191}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(Color4B(100, 100, 100, 255)));
        engine::LayerColor* layer = engine::LayerColor::create(c.colour);
        layer->setBlendFunc(c.blend);
        scene->addChild(layer);
        Director::getInstance()->replaceScene(scene);
        app->stepFrames(3);
        EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), int64_t{c.draws ? 2 : 1});
        // Half blue weighs 128/255, about 0.502: red and green become 100 * 0.498 = 50, blue 128 +
        // 50 = 178, alpha 64 + 127 = 191.
        EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), c.centre, 2));
    }
}

// As a clipper's shape a clear layer still marks where the content shows.
TEST_F(LayerRender, AClearLayerStillShapesAClipper)
{
    // Covers (24, 40) to (40, 56), so the centre pixel (32, 48) lies inside and (4, 4) outside.
    engine::LayerColor* shape = engine::LayerColor::create(Color4B(0, 0, 0, 0), 16, 16);
    shape->setPosition(engine::Vec2(24, 40));
    engine::ClippingNode* clipper = engine::ClippingNode::create(shape);
    ASSERT_NE(clipper, nullptr);
    clipper->addChild(engine::LayerColor::create(Color4B(255, 0, 0, 255)));
    show(clipper);
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), PlatformHost::Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(4, 4), PlatformHost::Pixel{0, 0, 0, 255}));
}

// A gradient that is clear at one end only still draws.
TEST_F(LayerRender, GradientClearAtOneEndStillDraws)
{
    // The start colour has alpha 0, so a skip judged by that end alone would lose the opaque blue
    // at the top.
    show(engine::LayerGradient::create(Color4B(255, 0, 0, 0), Color4B(0, 0, 255, 255), engine::Vec2(0, -1)));
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), int64_t{1});
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 95), PlatformHost::Pixel{0, 0, 255, 255}, 6));
}

} // namespace
