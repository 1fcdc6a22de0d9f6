// The renderer's work counter over whole frames: what sprites, colour layers, draw nodes, scissored and
// stencil-clipped content count, and that counting changes no pixel and allocates nothing.
#include "support/AllocationCounter.h"
#include "support/HeadlessApp.h"

#include "engine/director/Director.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using namespace engine;

namespace
{

constexpr int kWidth = 64;
constexpr int kHeight = 96;
// 64 * 96 = 6144 pixels, the area of one full cover of the window. Widening the first factor makes
// the product 64 bits wide, like the counts it is compared with.
constexpr int64_t kWindow = int64_t{kWidth} * kHeight;

// Draws its children within a box of the window, as a scissor-clipping layout does.
class ScissorBox : public Node
{
public:
    static ScissorBox* create(GL::PixelRect box)
    {
        auto* node = new ScissorBox(box);
        node->autorelease();
        return node;
    }

    // Brackets the children between two commands with the same global order: scissor on, whatever
    // the children queue, scissor off. This relies on the renderer keeping the order in which
    // these were added.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        _before.init(_globalZOrder);
        renderer->addCommand(&_before);
        Node::visit(renderer, parentTransform, parentFlags);
        _after.init(_globalZOrder);
        renderer->addCommand(&_after);
    }

private:
    explicit ScissorBox(GL::PixelRect box)
    {
        // The box is captured by value because the constructor's parameter is gone by the time the
        // command runs.
        _before.func = [box]
        {
            GL::setScissorTest(true);
            GL::scissor(box.x, box.y, box.width, box.height);
        };
        // Without this the scissor would stay on for nodes drawn later and for the clear of the
        // next frame.
        _after.func = [] { GL::setScissorTest(false); };
    }

    // Two separate commands, since both are in the queue during the same frame, and members, since
    // the renderer is given their addresses.
    CustomCommand _before;
    CustomCommand _after;
};

class FrameWorkTest : public qxtest::HeadlessAppTest
{
protected:
    FrameWorkTest() : qxtest::HeadlessAppTest(kWidth, kHeight) {}

    // In the game's projection, where a point is a pixel.
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        // Remembered so that TearDown can put it back; the Director is shared, and the change
        // would otherwise reach past this test.
        _projection = Director::getInstance()->getProjection();
        Director::getInstance()->setProjection(Director::Projection::_2D);
        // The work of a whole frame, also when nothing changed since the frame before.
        Director::getInstance()->setFramesDrawnInPart(false);
        WorkCounter::setCounting(true);
    }

    void TearDown() override
    {
        // Counting and projection are put back before the base class takes its own setup down.
        WorkCounter::setCounting(false);
        Director::getInstance()->setProjection(_projection);
        qxtest::HeadlessAppTest::TearDown();
    }

    // Takes a function that fills the scene, so that each table row can build its nodes only when
    // its turn comes.
    void show(const std::function<void(Scene*)>& build)
    {
        Scene* scene = Scene::create();
        build(scene);
        Director::getInstance()->replaceScene(scene);
        app->stepFrames(3);
    }

    // A sprite of an opaque white texture, width x height pixels, its lower left corner at (x, y).
    static Sprite* sprite(float x, float y, float width, float height)
    {
        // 2 x 2 texels of four bytes each, all 255: opaque white in 16 bytes.
        const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255};
        // A new texture for each call keeps two sprites from sharing a batch, which the table row
        // expecting 2 draws depends on.
        auto* texture = new Texture2D();
        texture->autorelease();
        // An EXPECT because the function returns a value; a failing ASSERT returns without one and
        // would not compile here.
        EXPECT_TRUE(
            texture->initWithData(white, sizeof(white), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(Vec2(x, y));
        // The texture is 2 x 2, so the scale is half the wanted size: 20 pixels wide needs a scale
        // of 10.
        sprite->setScale(width / 2.0f, height / 2.0f);
        return sprite;
    }

    // Describes a single frame: after the three frames of show() the tests still expect one clear,
    // not three.
    static const FrameWork& frame() { return WorkCounter::getFrame(); }

private:
    Director::Projection _projection = Director::Projection::DEFAULT;
};

} // namespace

// Each frame also clears the window once. The window is 64 x 96.
TEST_F(FrameWorkTest, AFrameCountsItsDrawsAndThePixelsTheyCover)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene*)> build;
        int64_t draws;
        int64_t pixels;
        // The part of pixels drawn with blending on. In the rows below it equals pixels, or is 0
        // where blending is disabled.
        int64_t blended;
    } const cases[] = {
        {"nothing", [](Scene*) {}, 0, 0, 0},
        {"an opaque sprite over the window with blending off",
         [](Scene* scene)
         {
             Sprite* s = sprite(0, 0, kWidth, kHeight);
             s->setBlendFunc(BlendFunc::DISABLE);
             scene->addChild(s);
         },
         1, kWindow, 0},
        {"a blended sprite", [](Scene* scene) { scene->addChild(sprite(8, 8, 20, 10)); }, 1, 200, 200},
        {"a sprite half off the left edge", [](Scene* scene) { scene->addChild(sprite(-16, 0, 32, 48)); }, 1,
         16 * 48, 16 * 48},
        {"a sprite turned 45 degrees",
         [](Scene* scene)
         {
             Sprite* s = sprite(32, 48, 20, 20);
             s->setAnchorPoint(Vec2(0.5f, 0.5f));
             // Turned about its centre at (32, 48) the corners reach about 14 pixels out, so the
             // sprite stays inside the window and its area remains 20 * 20 = 400. Counting its
             // bounding box would give about 800.
             s->setRotation(45.0f);
             scene->addChild(s);
         },
         1, 400, 400},
        {"two sprites over each other, each of its own texture",
         [](Scene* scene)
         {
             // Both sprites cover the same pixels, and these count once for each draw: 2 * 6144 =
             // 12288.
             scene->addChild(sprite(0, 0, kWidth, kHeight));
             scene->addChild(sprite(0, 0, kWidth, kHeight));
         },
         2, 2 * kWindow, 2 * kWindow},
        {"a colour layer over the window",
         [](Scene* scene) { scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255))); }, 1, kWindow,
         kWindow},
        {"a colour layer with blending off",
         [](Scene* scene)
         {
             LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 30, 20);
             layer->setBlendFunc(BlendFunc::DISABLE);
             scene->addChild(layer);
         },
         1, 600, 0},
        {"a draw node's rectangle",
         [](Scene* scene)
         {
             DrawNode* node = DrawNode::create();
             // 10 wide and 30 high, 300 pixels. No border is drawn, so the fill alone makes up the
             // area.
             const Vec2 corners[4] = {Vec2(4, 4), Vec2(14, 4), Vec2(14, 34), Vec2(4, 34)};
             node->drawPolygon(corners, 4, Color4F(0, 1, 0, 1), 0.0f, Color4F(0, 0, 0, 0));
             scene->addChild(node);
         },
         1, 300, 300},
        {"a sprite within a scissor box",
         [](Scene* scene)
         {
             // The sprite covers the whole window, but only the 8 x 16 box counts, 128 pixels.
             ScissorBox* box = ScissorBox::create({10, 20, 8, 16});
             box->addChild(sprite(0, 0, kWidth, kHeight));
             scene->addChild(box);
         },
         1, 8 * 16, 8 * 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        show(c.build);
        EXPECT_EQ(frame().draws, c.draws);
        EXPECT_EQ(frame().pixels, c.pixels);
        EXPECT_EQ(frame().blendedPixels, c.blended);
        // The clear is kept apart from draws and pixels, which is why the empty scene has 0 of
        // both and still one clear of 6144 pixels.
        EXPECT_EQ(frame().clears, 1);
        EXPECT_EQ(frame().clearedPixels, kWindow);
        EXPECT_EQ(frame().targetWidth, kWidth);
        EXPECT_EQ(frame().targetHeight, kHeight);
    }
}

// What a stencil clips away still counts: the clipper clears its stencil with a quad over the window, draws
// its shape into the stencil, then its content whole.
TEST_F(FrameWorkTest, StencilClippedContentCountsAsSubmitted)
{
    show(
        [](Scene* scene)
        {
            LayerColor* shape = LayerColor::create(Color4B(0, 0, 255, 255), 16, 16);
            shape->setPosition(Vec2(24, 40));
            ClippingNode* clipper = ClippingNode::create(shape);
            clipper->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
            scene->addChild(clipper);
        });
    EXPECT_EQ(frame().draws, 3);
    // 6144 for the quad that clears the stencil, 256 for the shape and 6144 for the content:
    // 12544. The content is not reduced to the 256 pixels that pass the stencil.
    EXPECT_EQ(frame().pixels, kWindow + 16 * 16 + kWindow);
    EXPECT_EQ(frame().drawsWithoutArea, 0);
}

// The driver allocates in some draws of its own; counting adds nothing to that.
TEST_F(FrameWorkTest, CountingChangesNoPixelAndAllocatesNothing)
{
    // Three different kinds of draw, with a turned sprite reaching over the left edge and a half
    // transparent triangle, so the comparison covers clipped and blended areas too.
    auto build = [](Scene* scene)
    {
        scene->addChild(LayerColor::create(Color4B(40, 80, 120, 255)));
        Sprite* s = sprite(-10, 20, 50, 30);
        s->setRotation(30.0f);
        scene->addChild(s);
        DrawNode* node = DrawNode::create();
        const Vec2 corners[3] = {Vec2(4, 4), Vec2(60, 10), Vec2(30, 90)};
        node->drawPolygon(corners, 3, Color4F(0, 1, 0, 0.5f), 0.0f, Color4F(0, 0, 0, 0));
        scene->addChild(node);
    };
    show(build);
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    // Measures frames of a scene that is already showing; building it and its first three frames
    // happen in show(), before the counter starts.
    auto allocationsOfTenFrames = [this]
    {
        qxtest::AllocationCounter counter;
        app->stepFrames(10);
        return counter.count();
    };
    const long counted = allocationsOfTenFrames();
    // Confirms that counting really was on and saw all three draws. Otherwise the two runs could
    // agree simply because neither counted.
    EXPECT_EQ(frame().draws, 3);
    std::vector<uint8_t> countedPixels;
    // Read after the allocations were taken, so the memory for the pixels does not enter the
    // figure.
    ASSERT_TRUE(app->readPixels(0, 0, kWidth, kHeight, countedPixels));

    // The only thing changed between the two runs. The scene stays as it is, so a difference in
    // pixels or allocations has to come from counting.
    WorkCounter::setCounting(false);
    const long uncounted = allocationsOfTenFrames();
    std::vector<uint8_t> uncountedPixels;
    ASSERT_TRUE(app->readPixels(0, 0, kWidth, kHeight, uncountedPixels));
    EXPECT_EQ(counted, uncounted);
    EXPECT_EQ(countedPixels, uncountedPixels);
}
