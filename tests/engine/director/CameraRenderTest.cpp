#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

namespace
{

using engine::Color4B;
using engine::Director;
using engine::PlatformHost;
using qxtest::PixelNear;

const PlatformHost::Pixel RED{255, 0, 0, 255};
const PlatformHost::Pixel BLACK{0, 0, 0, 255};

// Real frames on the headless surface: the scene's default camera must put a layer where the window
// coordinates say, whichever projection the Director uses.
class CameraRender : public qxtest::HeadlessSceneTest
{
protected:
    CameraRender() : qxtest::HeadlessSceneTest(64, 96) {}

    // A red layer over the bottom-left quarter of the 64 x 96 window.
    void expectBottomLeftQuarterRed()
    {
        EXPECT_TRUE(PixelNear(app->pixelAt(8, 8), RED));
        EXPECT_TRUE(PixelNear(app->pixelAt(28, 44), RED));
        EXPECT_TRUE(PixelNear(app->pixelAt(36, 8), BLACK));
        EXPECT_TRUE(PixelNear(app->pixelAt(8, 52), BLACK));
        EXPECT_TRUE(PixelNear(app->pixelAt(56, 88), BLACK));
    }
};

TEST_F(CameraRender, DefaultCameraPlacesTheSceneInBothProjections)
{
    Director* director = Director::getInstance();
    director->setProjection(Director::Projection::_2D);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(255, 0, 0, 255), 32, 48));
    director->runWithScene(scene);
    app->stepFrames(3);
    expectBottomLeftQuarterRed();

    // The running scene's camera follows the switch.
    director->setProjection(Director::Projection::_3D);
    app->stepFrames(2);
    expectBottomLeftQuarterRed();
}

} // namespace
