/*
 * Draws clipping nodes in a headless window and reads pixels back to see where their children
 * show. Nearly every visual test clips a plain red layer as large as the window, so the red that
 * is left traces the shape in force. Some tests also check that the stencil test is off and the
 * layer back at -1 once the frame is done, since state left behind would clip whatever is drawn
 * next. The remaining tests follow the stencil's enter and exit calls and the allocations made
 * while a frame is queued.
 */
#include "engine/scene/ClippingNode.h"
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using qxtest::PixelNear;

namespace
{

// What the window shows where nothing was drawn.
const PlatformHost::Pixel kBlack{0, 0, 0, 255};
const PlatformHost::Pixel kRed{255, 0, 0, 255};
const PlatformHost::Pixel kGreen{0, 255, 0, 255};

class ClippingNodeTest : public qxtest::HeadlessAppTest
{
protected:
    ClippingNodeTest() : qxtest::HeadlessAppTest(160, 160) {}

    // Can be called several times in a test: each call gives the Director a new scene and steps
    // two frames, so that the pixels read afterwards are of that scene.
    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
    }

    // A blue square whose colour must never reach the screen when it serves as a stencil.
    static LayerColor* square(float x, float y, float size)
    {
        LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), size, size);
        // The position is the lower left corner, so square(40, 40, 80) covers 40 to 120 on both
        // axes.
        layer->setPosition(Vec2(x, y));
        return layer;
    }

    static LayerColor* fullRed() { return LayerColor::create(Color4B(255, 0, 0, 255), 160, 160); }

    // A texture of one row of pixels, white, with the alphas given; magnified without filtering.
    static Texture2D* alphaStrip(const std::vector<uint8_t>& alphas)
    {
        std::vector<uint8_t> pixels;
        for (uint8_t a : alphas)
        {
            // White multiplied by its alpha: the colour channels carry the same value as the
            // alpha.
            pixels.insert(pixels.end(), {a, a, a, a});
        }
        auto* texture = new Texture2D();
        // Hands the reference from new to the autorelease pool, so the caller has nothing to
        // release.
        texture->autorelease();
        const int width = static_cast<int>(alphas.size());
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, width, 1,
                                          Size(static_cast<float>(width), 1)));
        // With filtering, the alphas would run into each other between columns, and the edge of a
        // column could fall on either side of a threshold.
        texture->setAliasTexParameters();
        return texture;
    }

    // Columns of `columnWidth` pixels, one per alpha, in the lower half of the window from x.
    static Sprite* alphaSprite(const std::vector<uint8_t>& alphas, float x, float columnWidth)
    {
        Sprite* sprite = Sprite::createWithTexture(alphaStrip(alphas));
        // With the anchor in the corner, x is the left edge of the first column and not the middle
        // of the sprite.
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(Vec2(x, 0));
        // One texel is one unit wide and high, so the scale is the size of a column: four alphas
        // at 40 make a sprite of 160 x 80.
        sprite->setScale(columnWidth, 80);
        return sprite;
    }

    int64_t batches() const { return Director::getInstance()->getRenderer()->getDrawnBatches(); }
};

TEST_F(ClippingNodeTest, NodeWithoutChildrenQueuesNothing)
{
    ClippingNode* clip = ClippingNode::create(square(40, 40, 80));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->hasContent());
    EXPECT_EQ(clip->getAlphaThreshold(), 1.0f);
    EXPECT_FALSE(clip->isInverted());
    show(clip);
    // Without children the stencil's shape is not drawn either, or there would be a batch for it.
    EXPECT_EQ(batches(), 0);
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlack));
    // The nesting test below counts on this number.
    EXPECT_EQ(ClippingNode::getStencilBits(), 8);
}

TEST_F(ClippingNodeTest, ChildrenShowOnlyInsideTheStencilOrOnlyOutsideWhenInverted)
{
    struct Case
    {
        bool inverted;
        PlatformHost::Pixel inside;
        PlatformHost::Pixel outside;
    };
    // The shape covers 40 to 120, so the points 41 and 118 lie just inside its edges and 38 just
    // outside.
    for (const Case& c : {Case{false, kRed, kBlack}, Case{true, kBlack, kRed}})
    {
        ClippingNode* clip = ClippingNode::create(square(40, 40, 80));
        clip->setInverted(c.inverted);
        clip->addChild(fullRed());
        show(clip);

        const std::string which = c.inverted ? "inverted" : "plain";
        EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), c.inside)) << which;
        EXPECT_TRUE(PixelNear(app->pixelAt(41, 41), c.inside)) << which;
        EXPECT_TRUE(PixelNear(app->pixelAt(118, 118), c.inside)) << which;
        EXPECT_TRUE(PixelNear(app->pixelAt(38, 80), c.outside)) << which;
        EXPECT_TRUE(PixelNear(app->pixelAt(10, 150), c.outside)) << which;
        // The stencil's own colour never shows.
        std::vector<uint8_t> pixels;
        // Four bytes a pixel, with blue as the third. The whole window is searched, since a stray
        // stencil pixel could be anywhere.
        ASSERT_TRUE(app->readPixels(0, 0, 160, 160, pixels));
        int blue = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            // Adds 1 for a pixel with visible blue; values up to 16 pass as rounding.
            blue += pixels[i + 2] > 16;
        }
        EXPECT_EQ(blue, 0) << which;
    }
}

TEST_F(ClippingNodeTest, StencilStateIsRestoredForWhatDrawsAfterTheNode)
{
    Node* root = Node::create();
    ClippingNode* clip = ClippingNode::create(square(40, 40, 40));
    clip->addChild(fullRed());
    root->addChild(clip, 0);
    // Lies outside the clipping shape and is drawn after the node by its higher order, so it would
    // be missing if the stencil test stayed on.
    LayerColor* after = LayerColor::create(Color4B(0, 255, 0, 255), 20, 20);
    after->setPosition(Vec2(120, 120));
    root->addChild(after, 1);
    show(root);

    EXPECT_TRUE(PixelNear(app->pixelAt(60, 60), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(130, 130), kGreen));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // The value while no clipping node is being drawn.
    EXPECT_EQ(ClippingNode::getCurrentStencilLayer(), -1);
}

TEST_F(ClippingNodeTest, EnclosingStencilStateIsKeptAfterAnInnerNode)
{
    // The outer node enables the test; what the outer node draws after the inner one is still clipped by the
    // outer shape only.
    ClippingNode* outer = ClippingNode::create(square(20, 20, 100));
    // The outer shape covers 20 to 120 and this one 60 to 140, so the red may show from 60 to 120.
    ClippingNode* inner = ClippingNode::create(square(60, 60, 80));
    inner->addChild(fullRed());
    outer->addChild(inner, 0);
    // A column from x = 0 to 40 over the full height, so it crosses the outer shape's left and top
    // edges. Drawn after the inner node, it shows whether the outer clipping was put back.
    LayerColor* later = LayerColor::create(Color4B(0, 255, 0, 255), 40, 160);
    later->setPosition(Vec2(0, 0));
    outer->addChild(later, 1);
    show(outer);

    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kRed));     // both shapes
    EXPECT_TRUE(PixelNear(app->pixelAt(30, 80), kGreen));   // later child inside the outer shape
    EXPECT_TRUE(PixelNear(app->pixelAt(30, 130), kBlack));  // later child outside the outer shape
    EXPECT_TRUE(PixelNear(app->pixelAt(130, 130), kBlack)); // inner shape only
    EXPECT_TRUE(PixelNear(app->pixelAt(50, 50), kBlack));   // outer shape only: the inner node's children
}

TEST_F(ClippingNodeTest, NestedNodesDrawInnerChildrenWhereBothShapesAre)
{
    // Covers 20 to 100, the inner shape 60 to 140; both hold from 60 to 100. The green drawn first
    // shows in the rest of the outer shape.
    ClippingNode* outer = ClippingNode::create(square(20, 20, 80));
    outer->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 160, 160), 0);
    ClippingNode* inner = ClippingNode::create(square(60, 60, 80));
    inner->addChild(fullRed());
    outer->addChild(inner, 1);
    show(outer);

    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kGreen));
    // Inside the inner shape but outside the outer one: an inner node must not widen what the
    // outer allows.
    EXPECT_TRUE(PixelNear(app->pixelAt(120, 120), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(10, 10), kBlack));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(ClippingNode::getCurrentStencilLayer(), -1);
}

TEST_F(ClippingNodeTest, NestingBeyondTheStencilBitsClipsByTheEnclosingShapes)
{
    // Ten levels on eight bits: the two innermost shapes cannot be stored.
    ClippingNode* outermost = ClippingNode::create(square(40, 40, 80));
    ClippingNode* parent = outermost;
    // Starts at 1 because the outermost node is level 0; nine more make ten. Levels 0 to 7 use up
    // the eight bits.
    for (int level = 1; level < 10; ++level)
    {
        // Deeper shapes are wider; the ninth and tenth would clip nothing anyway, and must not show.
        ClippingNode* clip = ClippingNode::create(square(0, 0, 160));
        parent->addChild(clip);
        parent = clip;
    }
    // The red hangs below the innermost node, so it passes through both levels that have no bit of
    // their own.
    parent->addChild(fullRed());
    show(outermost);

    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kRed));
    // Outside the outermost shape, 40 to 120, which must still hold at the deepest level.
    EXPECT_TRUE(PixelNear(app->pixelAt(20, 20), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(140, 140), kBlack));
    EXPECT_EQ(ClippingNode::getCurrentStencilLayer(), -1);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(ClippingNodeTest, AlphaThresholdDropsStencilPixelsAtOrBelowIt)
{
    // Column alphas: opaque, 0.75, 0.25, clear.
    const std::vector<uint8_t> alphas = {255, 191, 64, 0};
    struct Case
    {
        float threshold;
        bool expected[4];
    };
    // A threshold of 0.5 keeps 1 and 0.75. At 0 just the clear column goes, as its alpha is not
    // above the threshold. A threshold of 1 does not drop everything: it turns the alpha test off,
    // and even the clear column clips in.
    for (const Case& c : {Case{0.5f, {true, true, false, false}}, Case{1.0f, {true, true, true, true}},
                          Case{0.0f, {true, true, true, false}}})
    {
        ClippingNode* clip = ClippingNode::create(alphaSprite(alphas, 0, 40));
        clip->setAlphaThreshold(c.threshold);
        clip->addChild(fullRed());
        show(clip);
        for (int column = 0; column < 4; ++column)
        {
            // Reads the middle of the column, for example x = 2 x 40 + 20 = 100 for the third, at
            // half the sprite's height.
            EXPECT_TRUE(PixelNear(app->pixelAt(column * 40 + 20, 40), c.expected[column] ? kRed : kBlack))
                << "threshold " << c.threshold << " column " << column;
        }
        // Above the sprite nothing clips in.
        EXPECT_TRUE(PixelNear(app->pixelAt(20, 120), kBlack));
    }
}

TEST_F(ClippingNodeTest, EachNodeOfAFrameClipsWithItsOwnThreshold)
{
    // Column alphas 1, 0.5, 0.1; the left node keeps alphas above 0.2, the right one above 0.8.
    const std::vector<uint8_t> alphas = {255, 128, 25};
    Node* root = Node::create();
    // Columns 20 wide: the left node's have their middles at 10, 30 and 50, the right node's at
    // 90, 110 and 130.
    ClippingNode* low = ClippingNode::create(alphaSprite(alphas, 0, 20));
    low->setAlphaThreshold(0.2f);
    low->addChild(fullRed());
    root->addChild(low);
    ClippingNode* high = ClippingNode::create(alphaSprite(alphas, 80, 20));
    high->setAlphaThreshold(0.8f);
    high->addChild(fullRed());
    root->addChild(high);
    show(root);

    EXPECT_TRUE(PixelNear(app->pixelAt(10, 40), kRed));
    // The middle alpha tells the nodes apart: with 0.8 used for both this point would be black,
    // with 0.2 for both the one at 110 would be red.
    EXPECT_TRUE(PixelNear(app->pixelAt(30, 40), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(50, 40), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(90, 40), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(110, 40), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(130, 40), kBlack));
}

TEST_F(ClippingNodeTest, DrawNodeServesAsStencil)
{
    DrawNode* stencil = DrawNode::create();
    const Vec2 rect[] = {Vec2(0, 0), Vec2(60, 0), Vec2(60, 30), Vec2(0, 30)};
    stencil->drawPolygon(rect, 4, Color4F(0, 1, 0, 1), 0, Color4F(0, 1, 0, 1));
    ClippingNode* clip = ClippingNode::create(stencil);
    // Moves the stencil too, although it is no child: the 60 x 30 rectangle lands on 50 to 110
    // across and 50 to 80 up.
    clip->setPosition(Vec2(50, 50));
    clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 160, 160));
    show(clip);

    // Child and stencil share the node's placement.
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 60), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(115, 60), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 90), kBlack));
}

TEST_F(ClippingNodeTest, WithoutStencilChildrenShowNowhereOrEverywhereWhenInverted)
{
    // Null is accepted as a stencil and acts as an empty shape: nothing is inside it, everything
    // is outside.
    ClippingNode* clip = ClippingNode::create(nullptr);
    clip->addChild(fullRed());
    show(clip);
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlack));

    clip->setInverted(true);
    // The change is made on a node that is already shown, and the next frame has to pick it up.
    app->stepFrames(1);
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kRed));
}

TEST_F(ClippingNodeTest, StencilEntersAndExitsWithTheNode)
{
    // Shared: the nodes outlive the test in the Director's scene and may still call out.
    auto order = std::make_shared<std::vector<std::string>>();
    Node* stencil = Node::create();
    // Kept for the checks after the node lets go of it.
    stencil->retain();
    stencil->setOnEnterCallback([order]() { order->push_back("stencil enter"); });
    stencil->setOnExitCallback([order]() { order->push_back("stencil exit"); });
    Node* child = Node::create();
    child->setOnEnterCallback([order]() { order->push_back("child enter"); });
    child->setOnExitCallback([order]() { order->push_back("child exit"); });
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->addChild(child);

    Scene* scene = Scene::create();
    scene->addChild(clip);
    Director::getInstance()->runWithScene(scene);
    app->stepFrames(2);
    EXPECT_TRUE(stencil->isRunning());
    // Removal drops the parent's reference, and the node is needed again further down.
    clip->retain();
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
    // Children enter before the stencil, and on leaving the stencil goes first, so the two orders
    // mirror each other.
    EXPECT_EQ(*order,
              (std::vector<std::string>{"child enter", "stencil enter", "stencil exit", "child exit"}));

    // A stencil replaced on a running node enters; the old one leaves.
    scene->addChild(clip);
    // The scene holds the node again, so the extra reference can go.
    clip->release();
    Node* replacement = Node::create();
    clip->setStencil(replacement);
    EXPECT_TRUE(replacement->isRunning());
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_EQ(clip->getStencil(), replacement);
    // Gives back the reference taken at the start, now that the replaced stencil has been asked
    // for its state.
    stencil->release();
}

TEST_F(ClippingNodeTest, QueueingAFrameAllocatesNothing)
{
    DrawNode* grid = DrawNode::create();
    for (int i = 0; i < 60; ++i)
    {
        grid->drawDot(Vec2(static_cast<float>(i) * 2.5f, 80), 1, Color4F(0, 0, 0, 0.5f));
    }
    // With a threshold below 1 the alpha test is in use, so its share of the queueing is measured
    // as well.
    ClippingNode* clip = ClippingNode::create(alphaSprite({255, 0}, 0, 40));
    clip->setAlphaThreshold(0.5f);
    clip->addChild(fullRed());
    Node* root = Node::create();
    root->addChild(clip);
    root->addChild(grid);
    // Two frames are drawn before any counting, so storage set up by the first frames does not
    // show in the result.
    show(root);

    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    long allocations = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Made anew for each frame and read before render(), so the sum covers the visits alone
        // and not the drawing.
        qxtest::AllocationCounter counter;
        root->visit(renderer, Mat4::IDENTITY, 0);
        allocations += counter.count();
        // Draws what the visit queued, so that the commands do not pile up from one round to the
        // next.
        renderer->render();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
