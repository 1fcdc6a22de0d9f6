#include <gtest/gtest.h>

#include "engine/director/Director.h"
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

TEST_F(LayerRender, GradientDownwardsIsStartColourAtTheBottomAndEndColourAtTheTop)
{
    show(
        engine::LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), engine::Vec2(0, -1)));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 0), PlatformHost::Pixel{255, 0, 0, 255}, 6));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 95), PlatformHost::Pixel{0, 0, 255, 255}, 6));
}

} // namespace
