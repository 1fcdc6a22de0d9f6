#include "engine/director/Director.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Layout.h"
#include "support/HeadlessApp.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using qxtest::PixelNear;

namespace
{

constexpr PlatformHost::Pixel kBlack{0, 0, 0, 255};
constexpr PlatformHost::Pixel kRed{255, 0, 0, 255};
constexpr PlatformHost::Pixel kGreen{0, 255, 0, 255};
constexpr PlatformHost::Pixel kBlue{0, 0, 255, 255};

class LayoutStencilNesting : public qxtest::HeadlessAppTest
{
protected:
    LayoutStencilNesting() : qxtest::HeadlessAppTest(200, 200) {}
};

} // namespace

TEST_F(LayoutStencilNesting, ClippingNodeInsideAStencilLayoutClipsToBothShapes)
{
    // The layout covers 20..120; the clipping node's shape (local 50, 50) covers 70..170.
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setPosition(Vec2(20, 20));
    layout->setClippingType(Layout::ClippingType::STENCIL);
    layout->setClippingEnabled(true);

    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 1000, 1000);
    red->setPosition(Vec2(-500, -500));
    layout->addChild(red, -1);

    LayerColor* shape = LayerColor::create(Color4B(255, 255, 255, 255), 100, 100);
    shape->setPosition(Vec2(50, 50));
    ClippingNode* clipper = ClippingNode::create(shape);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 1000, 1000);
    green->setPosition(Vec2(-500, -500));
    clipper->addChild(green);
    layout->addChild(clipper, 0);

    // Drawn after the clipping node: from x 110 rightwards, still inside the layout's rectangle only.
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 1000, 1000);
    blue->setPosition(Vec2(90, -500));
    layout->addChild(blue, 1);

    Scene* scene = Scene::create();
    scene->addChild(layout);
    Director::getInstance()->runWithScene(scene);
    app->stepFrames(3);

    EXPECT_TRUE(PixelNear(app->pixelAt(90, 90), kGreen));   // both shapes
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kRed));     // the layout's only
    EXPECT_TRUE(PixelNear(app->pixelAt(150, 150), kBlack)); // the clipping node's only
    EXPECT_TRUE(PixelNear(app->pixelAt(95, 140), kBlack));  // the clipping node's only
    EXPECT_TRUE(PixelNear(app->pixelAt(10, 10), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(115, 30), kBlue));   // later content, inside the layout
    EXPECT_TRUE(PixelNear(app->pixelAt(140, 30), kBlack));  // later content, outside the layout
    EXPECT_TRUE(PixelNear(app->pixelAt(160, 160), kBlack)); // later content, in the node's shape only
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(ClippingNode::getCurrentStencilLayer(), -1);
}
