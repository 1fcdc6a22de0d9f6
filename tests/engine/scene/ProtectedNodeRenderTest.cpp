#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

namespace
{

using engine::Color4B;
using engine::LayerColor;
using engine::PlatformHost;
using qxtest::PixelNear;

class ProtectedNodeRender : public qxtest::HeadlessAppTest
{
protected:
    ProtectedNodeRender() : qxtest::HeadlessAppTest(64, 96) {}
};

// Four overlapping colour layers; each quarter of the window shows which of two layers is drawn later.
TEST_F(ProtectedNodeRender, ProtectedChildrenAreDrawnAroundTheNormalOnesByZOrder)
{
    engine::ProtectedNode* node = engine::ProtectedNode::create();
    // Left half: protected below zero under normal at zero.
    node->addProtectedChild(LayerColor::create(Color4B(255, 0, 0, 255), 32, 96), -1);
    node->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 32, 48), 0);
    // Right half: at the same z the normal child is drawn after the protected one; a normal child below
    // zero goes under both.
    LayerColor* normalBelow = LayerColor::create(Color4B(255, 255, 255, 255), 32, 96);
    normalBelow->setPosition(32, 0);
    node->addChild(normalBelow, -3);
    LayerColor* protectedZero = LayerColor::create(Color4B(0, 255, 0, 255), 32, 96);
    protectedZero->setPosition(32, 0);
    node->addProtectedChild(protectedZero, 0);
    LayerColor* normalZero = LayerColor::create(Color4B(255, 255, 0, 255), 32, 48);
    normalZero->setPosition(32, 48);
    node->addChild(normalZero, 0);

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(node);
    engine::Director::getInstance()->runWithScene(scene);
    app->stepFrames(3);

    EXPECT_TRUE(PixelNear(app->pixelAt(16, 24), PlatformHost::Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 72), PlatformHost::Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(48, 24), PlatformHost::Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(48, 72), PlatformHost::Pixel{255, 255, 0, 255}));

    // Hidden, nothing of it is drawn.
    node->setVisible(false);
    app->stepFrames(1);
    EXPECT_TRUE(PixelNear(app->pixelAt(48, 72), PlatformHost::Pixel{0, 0, 0, 255}));
}

} // namespace
