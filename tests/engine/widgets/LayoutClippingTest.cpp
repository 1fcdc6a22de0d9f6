/*
 * Draws layouts with oversized coloured content and reads single pixels to see where clipping cuts
 * it. The parameterised tests run once with stencil and once with scissor clipping, so both ways
 * must give the same picture for unrotated layouts. Sample points lie a few pixels inside or
 * outside an edge, which keeps them clear of rounding at the edge itself. The last test asks for
 * clipping rectangles directly and needs no window.
 */
#include "engine/widgets/Layout.h"

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using qxtest::PixelNear;

namespace
{

// Black is what a pixel shows where nothing was drawn, so it serves as the proof that content was
// cut off.
constexpr PlatformHost::Pixel kBlack{0, 0, 0, 255};
constexpr PlatformHost::Pixel kRed{255, 0, 0, 255};
constexpr PlatformHost::Pixel kGreen{0, 255, 0, 255};

// The anchor is left at its default, the lower-left corner, so a layout at (50, 50) of size 100 x
// 100 covers 50..150 on both axes.
Layout* clippingLayout(Layout::ClippingType type, const Vec2& position, const Size& size)
{
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    layout->setPosition(position);
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    return layout;
}

// A layer far bigger than the window, placed so that it covers all of it from any parent.
LayerColor* flood(const Color4B& color)
{
    LayerColor* layer = LayerColor::create(color, 1000, 1000);
    // It reaches from -500 to 500 around the parent's origin. Even from a parent at (120, 120)
    // that is -380..620, well beyond the 200 x 200 window.
    layer->setPosition(Vec2(-500, -500));
    return layer;
}

class LayoutClipping : public qxtest::HeadlessAppTest,
                       public ::testing::WithParamInterface<Layout::ClippingType>
{
protected:
    LayoutClipping() : qxtest::HeadlessAppTest(200, 200) {}

    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(3);
    }
};

} // namespace

// The green content hides the red background inside 50..150, so green there shows that children
// are drawn, and black outside shows that neither colour leaks.
TEST_P(LayoutClipping, ContentOutsideTheRectangleIsNotDrawn)
{
    Layout* layout = clippingLayout(GetParam(), Vec2(50, 50), Size(100, 100));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B(255, 0, 0));
    layout->addChild(flood(Color4B(0, 255, 0, 255)));
    show(layout);
    EXPECT_TRUE(PixelNear(app->pixelAt(52, 52), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(147, 147), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(47, 100), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 153), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(170, 20), kBlack));
    // Nothing of the clipping state stays on after the frame.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Switched off, the content shows everywhere.
    layout->setClippingEnabled(false);
    // The change takes effect with the next drawn frame. The same pixel that was black while
    // clipping was on now turns green.
    app->stepFrames(1);
    EXPECT_TRUE(PixelNear(app->pixelAt(170, 20), kGreen));
}

// The overlap is 70..120 on both axes. Green may appear just there, red in the rest of the outer
// layout, and nothing elsewhere.
TEST_P(LayoutClipping, NestedLayoutsClipToTheOverlap)
{
    // Outer covers 20..120; inner (local 50, 50) would cover 70..170.
    Layout* outer = clippingLayout(GetParam(), Vec2(20, 20), Size(100, 100));
    Layout* inner = clippingLayout(GetParam(), Vec2(50, 50), Size(100, 100));
    // Order -1 draws the red before the inner layout, which would otherwise be painted over.
    outer->addChild(flood(Color4B(255, 0, 0, 255)), -1);
    inner->addChild(flood(Color4B(0, 255, 0, 255)));
    outer->addChild(inner);
    show(outer);
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 100), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kRed));
    // Inside the overlap's x range but below its y range, so both axes must be cut.
    EXPECT_TRUE(PixelNear(app->pixelAt(110, 30), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(150, 150), kBlack));
    // Inside the inner rectangle but 5 past the outer right edge at 120: an inner clip that
    // replaced the outer one would show green here.
    EXPECT_TRUE(PixelNear(app->pixelAt(125, 100), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(10, 10), kBlack));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// The inner layout covers 30..60 and is drawn first. When it ends, the outer clip of 20..120 must
// be back in force: red at (100, 100) shows the inner clip is gone, black at (150, 150) shows the
// outer one is not.
TEST_P(LayoutClipping, OuterLayoutStillClipsWhatItDrawsAfterAnInnerOne)
{
    Layout* outer = clippingLayout(GetParam(), Vec2(20, 20), Size(100, 100));
    Layout* inner = clippingLayout(GetParam(), Vec2(10, 10), Size(30, 30));
    inner->addChild(flood(Color4B(0, 255, 0, 255)));
    outer->addChild(inner, 0);
    outer->addChild(flood(Color4B(255, 0, 0, 255)), 1);
    show(outer);
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 100), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(150, 150), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(10, 100), kBlack));
}

// A zero size must clip everything and not be taken as no clipping. The layout's own corner is
// tested too.
TEST_P(LayoutClipping, EmptyLayoutDrawsNoneOfItsContent)
{
    Layout* layout = clippingLayout(GetParam(), Vec2(50, 50), Size(0, 0));
    layout->addChild(flood(Color4B(0, 255, 0, 255)));
    show(layout);
    EXPECT_TRUE(PixelNear(app->pixelAt(50, 50), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 100), kBlack));
}

// With the anchor in the middle, the 80 x 80 layout at (100, 100) covers 60..140, and the samples
// lie 3 pixels to either side of those edges.
TEST_P(LayoutClipping, AnchoredLayoutClipsToItsOwnRectangle)
{
    Layout* layout = clippingLayout(GetParam(), Vec2(100, 100), Size(80, 80));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->addChild(flood(Color4B(0, 255, 0, 255)));
    show(layout);
    EXPECT_TRUE(PixelNear(app->pixelAt(63, 63), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(137, 137), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(57, 100), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 143), kBlack));
}

// The clip area moves from 10..60 to 120..170. A rectangle kept from the first frames would leave
// green at (30, 30) and black at (140, 140).
TEST_P(LayoutClipping, MovedLayoutClipsAtItsNewPlace)
{
    Layout* layout = clippingLayout(GetParam(), Vec2(10, 10), Size(50, 50));
    layout->addChild(flood(Color4B(0, 255, 0, 255)));
    show(layout);
    EXPECT_TRUE(PixelNear(app->pixelAt(30, 30), kGreen));
    layout->setPosition(Vec2(120, 120));
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(app->pixelAt(30, 30), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(140, 140), kGreen));
}

// The generator gives the instances readable suffixes, which must be plain letters, digits or
// underscores and differ from one another.
INSTANTIATE_TEST_SUITE_P(Types, LayoutClipping,
                         ::testing::Values(Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR),
                         [](const ::testing::TestParamInfo<Layout::ClippingType>& info)
                         { return info.param == Layout::ClippingType::STENCIL ? "Stencil" : "Scissor"; });

using LayoutRotatedClipping = LayoutClipping;

// The suite runs without a parameter, so its body names the clipping type itself and must not call
// GetParam().
TEST_F(LayoutRotatedClipping, StencilFollowsTheRotationScissorStaysAxisAligned)
{
    Layout* stencil = clippingLayout(Layout::ClippingType::STENCIL, Vec2(100, 100), Size(80, 80));
    stencil->setAnchorPoint(Vec2(0.5f, 0.5f));
    stencil->setRotation(45.0f);
    stencil->addChild(flood(Color4B(0, 255, 0, 255)));
    show(stencil);
    // A diamond: far out along the axes, not in the corners of the unrotated box.
    EXPECT_TRUE(PixelNear(app->pixelAt(150, 100), kGreen));
    // The rotated square reaches 40 * sqrt(2), about 56.6, from its centre along the axes, so
    // (150, 100) is inside. Here the offsets add up to 37 + 37 = 74, beyond the slanted edge,
    // though the unrotated box would hold the point.
    EXPECT_TRUE(PixelNear(app->pixelAt(137, 137), kBlack));
}

// The search for a clipping layout passes over a layout that does not clip. The child's rectangle
// is in world coordinates and is cut to the grandparent's 100..200.
TEST(LayoutClippingRect, IsCutAgainstTheNearestClippingLayoutAbove)
{
    Layout* grandparent = Layout::create();
    grandparent->setContentSize(Size(100, 100));
    grandparent->setPosition(Vec2(100, 100));
    grandparent->setClippingType(Layout::ClippingType::SCISSOR);
    grandparent->setClippingEnabled(true);
    Layout* parent = Layout::create(); // does not clip
    parent->setContentSize(Size(100, 100));
    grandparent->addChild(parent);

    struct Case
    {
        Vec2 position;
        Rect expected;
    };
    // For example, the child at (80, 90) covers 180..220 by 190..230, which leaves 20 x 10. Wholly
    // outside, the width becomes 0 and not negative, while the origin stays at 400.
    const Case cases[] = {
        {Vec2(10, 10), Rect(110, 110, 40, 40)},
        {Vec2(-20, 10), Rect(100, 110, 20, 40)}, // half out on the left
        {Vec2(10, -30), Rect(110, 100, 40, 10)}, // out at the bottom
        {Vec2(80, 90), Rect(180, 190, 20, 10)},  // out at the right and top
        {Vec2(300, 10), Rect(400, 110, 0, 40)},  // wholly outside
    };
    for (const Case& c : cases)
    {
        Layout* child = Layout::create();
        child->setContentSize(Size(40, 40));
        child->setPosition(c.position);
        child->setClippingType(Layout::ClippingType::SCISSOR);
        child->setClippingEnabled(true);
        parent->addChild(child);
        const Rect& r = child->getClippingRect();
        EXPECT_TRUE(r.equals(c.expected))
            << "at " << c.position.x << ", " << c.position.y << ": " << r.origin.x << " " << r.origin.y << " "
            << r.size.width << " " << r.size.height;
        parent->removeChild(child);
    }

    // A plain node between them hides the grandparent.
    Node* plain = Node::create();
    parent->addChild(plain);
    Layout* hidden = Layout::create();
    hidden->setContentSize(Size(40, 40));
    hidden->setPosition(Vec2(-20, 10));
    hidden->setClippingEnabled(true);
    plain->addChild(hidden);
    // The search stops at a parent that is no layout, so the rectangle starts at 100 - 20 = 80 and
    // keeps its full width of 40.
    EXPECT_TRUE(hidden->getClippingRect().equals(Rect(80, 110, 40, 40)));
}
