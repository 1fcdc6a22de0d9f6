/*
 * Checks what layers hold after their setters run, read back through getters with no frame
 * stepped: size, touch listener, input switches, corner positions and corner colours. The corner
 * arrays share one order, which the expected values rely on: lower left, lower right, upper left,
 * upper right. The fixture sets the window to 320 by 480 before a test creates a layer, because a
 * layer made without a size takes the window's.
 */
#include <gtest/gtest.h>

#include "NodeProbe.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"

namespace
{

using engine::Color4B;
using engine::Color4F;
using engine::Director;
using engine::Layer;
using engine::LayerColor;
using engine::LayerGradient;
using engine::Size;
using engine::Vec2;

class LayerTest : public nodetest::NodeTest
{
protected:
    void SetUp() override
    {
        // The Director is a singleton that outlives the test, so its size is kept here for
        // TearDown to put back; otherwise later tests would start with 320 by 480.
        _savedSize = Director::getInstance()->getWinSize();
        Director::getInstance()->setWinSizeInPoints(Size(320, 480));
    }
    void TearDown() override
    {
        Director::getInstance()->setWinSizeInPoints(_savedSize);
        nodetest::NodeTest::TearDown();
    }

private:
    Size _savedSize;
};

// Channels are bytes divided by 255 and held as floats, so they are compared within 1e-5, far
// below one byte step of about 0.0039.
void expectColor(const Color4F& actual, float r, float g, float b, float a)
{
    EXPECT_NEAR(actual.r, r, 1e-5f);
    EXPECT_NEAR(actual.g, g, 1e-5f);
    EXPECT_NEAR(actual.b, b, 1e-5f);
    EXPECT_NEAR(actual.a, a, 1e-5f);
}

TEST_F(LayerTest, NewLayerFillsTheWindowWithAnIgnoredCentreAnchorAndNoListener)
{
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize().width, 320);
    EXPECT_EQ(layer->getContentSize().height, 480);
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getTouchMode(), Layer::TOUCH_ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = -1>");
    // Anchor ignored: the node-to-parent matrix of an unmoved layer is the identity.
    EXPECT_TRUE(layer->getNodeToParentTransform().isIdentity());
}

TEST_F(LayerTest, ChangingModeOrSwallowingReplacesAnInstalledListenerAndOtherwiseOnlyStoresTheValue)
{
    Layer* layer = Layer::create();
    layer->setTouchMode(Layer::TOUCH_ONE_BY_ONE);
    layer->setSwallowsTouches(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    // Enabling touch creates the listener from the values stored above: one by one, not
    // swallowing.
    layer->setTouchEnabled(true);
    auto* first = dynamic_cast<engine::EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isSwallowTouches());
    // A plain layer claims every touch offered to it.
    EXPECT_TRUE(first->onTouchBegan(nullptr, nullptr));

    layer->setSwallowsTouches(true);
    // The listener is fetched again after each setter, because the setter installs another one and
    // the earlier pointer may no longer be valid.
    auto* second = dynamic_cast<engine::EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isSwallowTouches());

    layer->setTouchMode(Layer::TOUCH_ALL_AT_ONCE);
    EXPECT_NE(dynamic_cast<engine::EventListenerTouchAllAtOnce*>(layer->getTouchListener()), nullptr);

    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
}

// Keypad and keyboard share one switch, which is tested in both directions: set through the keypad
// and read as keyboard, then cleared through the keyboard and read as keypad.
TEST_F(LayerTest, KeyboardAndAccelerometerSwitchesAreStoredAndKeypadIsTheKeyboard)
{
    Layer* layer = Layer::create();
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_TRUE(layer->isKeypadEnabled());
    layer->setKeyboardEnabled(false);
    EXPECT_FALSE(layer->isKeypadEnabled());

    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    layer->setAccelerometerInterval(0.5); // not running: ignored
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(layer->isAccelerometerEnabled());
}

TEST_F(LayerTest, PlainColourLayerIsTransparentBlackOfWindowSize)
{
    LayerColor* layer = LayerColor::create();
    EXPECT_EQ(layer->getContentSize().width, 320);
    EXPECT_EQ(layer->getContentSize().height, 480);
    for (int i = 0; i < 4; ++i)
    {
        expectColor(layer->getSquareColors()[i], 0, 0, 0, 0);
    }
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");
}

TEST_F(LayerTest, ColourLayerVerticesFollowColourOpacityAndSize)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128));
    expectColor(layer->getSquareColors()[2], 1, 0, 0, 128 / 255.0f);
    EXPECT_EQ(layer->getBlendFunc(), engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);

    layer->setContentSize(Size(100, 50));
    const Vec2* corners = layer->getSquareVertices();
    EXPECT_EQ(corners[0], Vec2(0, 0));
    EXPECT_EQ(corners[1], Vec2(100, 0));
    EXPECT_EQ(corners[2], Vec2(0, 50));
    EXPECT_EQ(corners[3], Vec2(100, 50));

    // 51/255 is 0.2. Only alpha follows the opacity; the red channel stays at 1, so the colours
    // are not premultiplied.
    layer->setOpacity(51);
    expectColor(layer->getSquareColors()[0], 1, 0, 0, 0.2f);
}

TEST_F(LayerTest, DrawTransformsTheCornersByTheWorldMatrix)
{
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), 10, 20);
    layer->setPosition(Vec2(5, 7));
    layer->setScale(2);
    // The world corners are filled in while drawing, so the visit has to come before they are
    // read.
    layer->visit(nullptr, engine::Mat4::IDENTITY, 0);
    // Anchor ignored: the lower-left corner sits at the position, the layer is scaled about its centre.
    const engine::Vec3* corners = layer->getNoMVPVertices();
    // The centre of the 10 by 20 layer lies at (5 + 5, 7 + 10) = (10, 17). Doubled, it reaches 10
    // and 20 to each side: from (0, -3) to (20, 37).
    EXPECT_NEAR(corners[0].x, 0, 1e-4f);
    EXPECT_NEAR(corners[0].y, -3, 1e-4f);
    EXPECT_NEAR(corners[3].x, 20, 1e-4f);
    EXPECT_NEAR(corners[3].y, 37, 1e-4f);
}

TEST_F(LayerTest, GradientAlongMinusYRunsFromStartAtTheBottomToEndAtTheTop)
{
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    const Color4F* colors = layer->getSquareColors();
    expectColor(colors[0], 1, 0, 0, 1);
    expectColor(colors[1], 1, 0, 0, 1);
    expectColor(colors[2], 0, 0, 1, 1);
    expectColor(colors[3], 0, 0, 1, 1);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = -1>");

    // The start colour sits on the side the vector points to: at the bottom for (0, -1), at the
    // right for (1, 0). Lower left is therefore the blue end and lower right the red start.
    layer->setVector(Vec2(1, 0));
    expectColor(layer->getSquareColors()[0], 0, 0, 1, 1);
    expectColor(layer->getSquareColors()[1], 1, 0, 0, 1);
}

TEST_F(LayerTest, GradientOpacitiesScaleWithTheLayersOpacity)
{
    LayerGradient* layer = LayerGradient::create(Color4B(0, 255, 0, 255), Color4B(0, 255, 0, 0));
    // 102/255 is 0.4, which multiplies each end's own opacity: 1 * 0.4 at the start, 0 * 0.4 at
    // the end.
    layer->setOpacity(102);
    expectColor(layer->getSquareColors()[0], 0, 1, 0, 0.4f);
    expectColor(layer->getSquareColors()[2], 0, 1, 0, 0);
    // The layer's opacity stays in force when one end changes, so a full end opacity gives 0.4 and
    // not 1.
    layer->setEndOpacity(255);
    expectColor(layer->getSquareColors()[2], 0, 1, 0, 0.4f);
}

// A zero vector has no axis to blend along, so all four corners take the start colour and the blue
// end is unused. A later change of the start colour has to reach all corners too.
TEST_F(LayerTest, GradientWithoutDirectionShowsThePlainStartColour)
{
    LayerGradient* layer =
        LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(0, 0));
    for (int i = 0; i < 4; ++i)
    {
        expectColor(layer->getSquareColors()[i], 1, 0, 0, 1);
    }
    layer->setStartColor(engine::Color3B(0, 255, 0));
    expectColor(layer->getSquareColors()[3], 0, 1, 0, 1);
}

} // namespace
