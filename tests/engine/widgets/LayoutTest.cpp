/*
 * Exercises Layout in two groups. The first works on the object state: it adds children, calls
 * doLayout() by hand and compares positions, parameter kinds and background layers with worked
 * values. The second puts a layout into a running scene, steps frames and reads pixels back.
 * Placement depends on a mark that changes to the layout set and doLayout() consumes, so a
 * position is only meaningful after both. Backgrounds are protected children, kept apart from the
 * ordinary ones, and they follow the layout's size.
 */
#include "engine/widgets/Layout.h"

#include "engine/core/ObjectFactory.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace engine;
using namespace engine::ui;
using qxtest::PixelNear;

namespace
{

// Switches off content adaptation before giving the size, since these widgets have no content to
// take one from. The expected positions below rely on this exact size: a 50 by 20 widget placed in
// the top left corner has its position 25 and 10 units in from the edges.
Widget* sizedWidget(float w, float h)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(w, h));
    return widget;
}

// Walks only the protected children, so ordinary children added by a test never affect the count.
// The matcher is a plain function pointer, which means it cannot carry captured state.
int countProtected(Layout* layout, bool (*match)(Node*))
{
    int count = 0;
    for (Node* child : layout->getProtectedChildren())
    {
        count += match(child) ? 1 : 0;
    }
    return count;
}

bool isGradient(Node* node)
{
    return dynamic_cast<LayerGradient*>(node) != nullptr;
}

// Gradients are ruled out explicitly, so no node can satisfy both matchers. That lets the
// background test assert one layer of one kind and zero of the other after a switch.
bool isPlainColour(Node* node)
{
    return dynamic_cast<LayerColor*>(node) != nullptr && dynamic_cast<LayerGradient*>(node) == nullptr;
}

} // namespace

TEST(Layout, IsCreatedByClassNameFromTheFactory)
{
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(layout, nullptr);
    // A second call has to build another instance instead of handing out the first one again.
    EXPECT_NE(ObjectFactory::getInstance()->createObject("Layout"), made);
    EXPECT_EQ(layout->getDescription(), "Layout");
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    EXPECT_FALSE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::STENCIL);
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
    EXPECT_TRUE(layout->isLayout());
    // It keeps the size it is given.
    layout->setContentSize(Size(120, 80));
    EXPECT_EQ(layout->getContentSize(), Size(120, 80));
}

TEST(Layout, AbsoluteLayoutLeavesChildrenWhereTheyAre)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(200, 200));
    Widget* child = sizedWidget(10, 10);
    child->setPosition(Vec2(33, 44));
    layout->addChild(child);
    // An absolute layout attaches no parameter when a child is added, and the pass below then has
    // to leave the position alone.
    EXPECT_EQ(child->getLayoutParameter(), nullptr);
    layout->doLayout();
    EXPECT_EQ(child->getPosition(), Vec2(33, 44));
}

TEST(Layout, SuppliesTheParameterKindItsTypeNeeds)
{
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::Type::VERTICAL);
    Widget* plain = sizedWidget(10, 10);
    // Adding the child is what supplies the parameter; no doLayout() call is needed for it.
    layout->addChild(plain);
    auto* linear = dynamic_cast<LinearLayoutParameter*>(plain->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    EXPECT_TRUE(linear->getMargin().equals(Margin::ZERO));
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::NONE);

    // A relative parameter stays in the widget's map, but linear becomes its current kind.
    Layout* horizontal = Layout::create();
    horizontal->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* relativeOne = sizedWidget(10, 10);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    // Set before the child is added, so addChild() meets a widget whose current parameter is of
    // the wrong kind for a horizontal layout.
    relativeOne->setLayoutParameter(relative);
    horizontal->addChild(relativeOne, 0, "named");
    ASSERT_NE(relativeOne->getLayoutParameter(), nullptr);
    EXPECT_EQ(relativeOne->getLayoutParameter()->getLayoutType(), LayoutParameter::Type::LINEAR);
    EXPECT_EQ(relativeOne->getLayoutParameter(LayoutParameter::Type::RELATIVE), relative);

    // Switching the type re-checks every child: the current (linear) kind does not fit, so a fresh relative
    // parameter replaces the stored one. Non-widgets get nothing.
    Node* node = Node::create();
    // A plain node among the children makes the type switch below walk over something that cannot
    // hold a parameter.
    horizontal->addChild(node);
    horizontal->setLayoutType(Layout::Type::RELATIVE);
    ASSERT_NE(relativeOne->getLayoutParameter(), nullptr);
    EXPECT_EQ(relativeOne->getLayoutParameter()->getLayoutType(), LayoutParameter::Type::RELATIVE);
    EXPECT_NE(relativeOne->getLayoutParameter(LayoutParameter::Type::LINEAR), nullptr);
}

TEST(Layout, PassRunsOnlyWhenMarkedAndPlacesByType)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 300));
    layout->setLayoutType(Layout::Type::VERTICAL);
    Widget* a = sizedWidget(50, 20);
    Widget* b = sizedWidget(50, 20);
    Node* plain = Node::create();
    plain->setPosition(Vec2(-5, -5));
    layout->addChild(b, 1);
    layout->addChild(a, 0); // a lower z order comes first
    layout->addChild(plain);
    layout->doLayout();
    // Positions are widget centres here. The first row touches the top of the 300 high layout, so
    // y is 300 - 10 = 290, and the second sits 20 lower at 270. With the left edge at 0, x is 50 /
    // 2 = 25.
    EXPECT_EQ(a->getPosition(), Vec2(25, 290));
    EXPECT_EQ(b->getPosition(), Vec2(25, 270));
    EXPECT_EQ(plain->getPosition(), Vec2(-5, -5));

    // Moving a child does not mark the layout; setting the same type again does.
    a->setPosition(Vec2(1, 1));
    // With no mark set, the pass returns without placing anything, so the manual position
    // survives.
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(1, 1));
    layout->setLayoutType(Layout::Type::VERTICAL);
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(25, 290));

    // A removal and a resize mark it too.
    a->setPosition(Vec2(1, 1));
    // b was the lower row, so its removal does not change where a belongs. Only a new pass can
    // bring a back from (1, 1) to 290, which shows that the removal set the mark.
    layout->removeChild(b);
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(25, 290));
    a->setPosition(Vec2(1, 1));
    layout->setContentSize(Size(100, 200));
    layout->doLayout();
    // The row follows the new top edge: 200 - 10 = 190.
    EXPECT_EQ(a->getPosition(), Vec2(25, 190));
}

TEST(Layout, RelativeLayoutPlacesByNamedSiblings)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(200, 300));
    layout->setLayoutType(Layout::Type::RELATIVE);
    Widget* a = sizedWidget(50, 20);
    Widget* b = sizedWidget(30, 10);
    // b is added first although it is placed relative to a, so the pass has to resolve the
    // dependency whatever the child order.
    layout->addChild(b);
    layout->addChild(a);
    // The unchecked casts rely on addChild() having supplied relative parameters, which holds
    // because the layout type was set before the children were added.
    auto* pa = static_cast<RelativeLayoutParameter*>(a->getLayoutParameter());
    auto* pb = static_cast<RelativeLayoutParameter*>(b->getLayoutParameter());
    pa->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_TOP_LEFT);
    pa->setRelativeName("A");
    pb->setAlign(RelativeLayoutParameter::RelativeAlign::BELOW_LEFT_ALIGNED);
    pb->setRelativeToWidgetName("A");
    // The parameters were edited through their own pointers after the children were added, so the
    // pass is requested explicitly.
    layout->requestDoLayout();
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(25, 290));
    // b shares the left edge of a, which is 0, and hangs from its bottom edge: 290 - 10 = 280.
    EXPECT_FLOAT_EQ(b->getLeftBoundary(), 0.0f);
    EXPECT_FLOAT_EQ(b->getTopBoundary(), 280.0f);
}

TEST(Layout, BackgroundLayersFollowTheColourType)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(40, 30));
    // Values set while there is no layer are kept for later.
    layout->setBackGroundColor(Color3B(10, 20, 30));
    // The one-colour and two-colour overloads fill separate values. The solid layer below shows
    // (10, 20, 30), while the gradient gets this pair.
    layout->setBackGroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    layout->setBackGroundColorOpacity(99);
    layout->setBackGroundColorVector(Vec2(1, 0));

    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    // Setting the same type twice must not stack a second layer, hence the count of exactly one.
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(countProtected(layout, isPlainColour), 1);
    LayerColor* solid = layout->getBackGroundColorLayer();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(solid->getOpacity(), 99);
    EXPECT_EQ(solid->getContentSize(), Size(40, 30));
    // Two below the default order of 0 and one below the background image, which sits at -1, so
    // the colour is drawn under both.
    EXPECT_EQ(solid->getLocalZOrder(), -2);

    // The switch has to drop the solid layer and clear its getter, so the pointer held in solid
    // must not be used from here on.
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(layout->getBackGroundColorLayer(), nullptr);
    EXPECT_EQ(countProtected(layout, isPlainColour), 0);
    EXPECT_EQ(countProtected(layout, isGradient), 1);
    LayerGradient* gradient = layout->getBackGroundGradientLayer();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(gradient->getEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(gradient->getVector(), Vec2(1, 0));
    EXPECT_EQ(gradient->getOpacity(), 99);

    layout->setContentSize(Size(60, 50));
    EXPECT_EQ(gradient->getContentSize(), Size(60, 50));

    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_EQ(layout->getBackGroundGradientLayer(), nullptr);
    EXPECT_TRUE(layout->getProtectedChildren().empty());
}

TEST(Layout, CloneCopiesBackgroundLayoutAndClipping)
{
    Layout* model = Layout::create();
    model->setContentSize(Size(50, 50));
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    model->setBackGroundColor(Color3B(9, 8, 7), Color3B(1, 2, 3));
    model->setBackGroundColorVector(Vec2(0, 1));
    model->setBackGroundColorOpacity(128);
    model->setBackGroundImageScale9Enabled(true);
    model->setBackGroundImage(std::string(QX_TEST_FIXTURES) + "/uilayout/blue8.png");
    model->setBackGroundImageCapInsets(Rect(1, 1, 2, 2));
    // Tint and opacity are set away from white and 255 on purpose: the checks at the end show that
    // clone() does not carry these two over, unlike the file name and cap insets.
    model->setBackGroundImageColor(Color3B(255, 0, 0));
    model->setBackGroundImageOpacity(10);
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->addChild(sizedWidget(10, 10));

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getBackGroundGradientLayer(), nullptr);
    // The clone needs a layer of its own; sharing one would tie the colours of both layouts
    // together.
    EXPECT_NE(copy->getBackGroundGradientLayer(), model->getBackGroundGradientLayer());
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getStartColor(), Color3B(9, 8, 7));
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getEndColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getVector(), Vec2(0, 1));
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getOpacity(), 128);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(copy->isBackGroundImageScale9Enabled());
    EXPECT_EQ(copy->getBackGroundImageFileName(), model->getBackGroundImageFileName());
    EXPECT_TRUE(copy->getBackGroundImageCapInsets().equals(Rect(1, 1, 2, 2)));
    ASSERT_NE(copy->getBackGroundImage(), nullptr);
    // The tint is the clone's own.
    EXPECT_EQ(copy->getBackGroundImage()->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(copy->getBackGroundImage()->getOpacity(), 255);
    // Children are cloned along with the layout, and the copied child must end up with the linear
    // kind that a horizontal layout works with.
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    auto* child = dynamic_cast<Widget*>(copy->getChildren()[0]);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->getLayoutParameter(), nullptr);
    EXPECT_EQ(child->getLayoutParameter()->getLayoutType(), LayoutParameter::Type::LINEAR);
}

// ---- drawing ----

class LayoutRender : public qxtest::HeadlessAppTest
{
protected:
    LayoutRender() : qxtest::HeadlessAppTest(200, 200) {}

    // Makes the node part of a running scene and steps three frames, so pixels may be read as soon
    // as it returns. A property changed afterwards shows up only once the test steps another
    // frame.
    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(3);
    }

    static constexpr PlatformHost::Pixel kBlack{0, 0, 0, 255};
    static constexpr PlatformHost::Pixel kRed{255, 0, 0, 255};
    static constexpr PlatformHost::Pixel kGreen{0, 255, 0, 255};
    static constexpr PlatformHost::Pixel kBlue{0, 0, 255, 255};
};

TEST_F(LayoutRender, BackgroundImageFollowsSizeAndScale9Mode)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 60));
    // Enabling scale9 without an image makes an empty one.
    layout->setBackGroundImageScale9Enabled(true);
    Scale9Sprite* image = layout->getBackGroundImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(layout->getBackGroundImageFileName().empty());
    EXPECT_EQ(image->getLocalZOrder(), -1);

    layout->setBackGroundImage(std::string(QX_TEST_FIXTURES) + "/uilayout/blue8.png");
    // Loading a picture reuses the sprite made by the scale9 switch, which is why the image
    // pointer taken earlier stays usable for the checks that follow.
    EXPECT_EQ(layout->getBackGroundImage(), image);
    // The image is centred: half of 100 by 60 is (50, 30). In scale9 mode it is also stretched to
    // the full layout size.
    EXPECT_EQ(image->getPosition(), Vec2(50, 30));
    EXPECT_EQ(image->getContentSize(), Size(100, 60));

    layout->setContentSize(Size(80, 40));
    EXPECT_EQ(image->getPosition(), Vec2(40, 20));
    EXPECT_EQ(image->getContentSize(), Size(80, 40));

    // Without scale9 the image keeps its natural size and only moves.
    Layout* plain = Layout::create();
    plain->setContentSize(Size(100, 60));
    plain->setBackGroundImage(std::string(QX_TEST_FIXTURES) + "/uilayout/blue8.png");
    ASSERT_NE(plain->getBackGroundImage(), nullptr);
    EXPECT_EQ(plain->getBackGroundImage()->getContentSize(), Size(8, 8));
    plain->setContentSize(Size(50, 50));
    EXPECT_EQ(plain->getBackGroundImage()->getPosition(), Vec2(25, 25));
    EXPECT_EQ(plain->getBackGroundImage()->getContentSize(), Size(8, 8));

    // An empty name changes nothing; a missing file is not fatal.
    plain->setBackGroundImage("");
    EXPECT_EQ(plain->getBackGroundImageFileName(), std::string(QX_TEST_FIXTURES) + "/uilayout/blue8.png");
    plain->setBackGroundImage("/nonexistent/none.png");
    // The name is recorded even though the file cannot be loaded, whereas the empty name above
    // left the old one in place.
    EXPECT_EQ(plain->getBackGroundImageFileName(), "/nonexistent/none.png");
}

TEST_F(LayoutRender, SolidBackgroundCoversTheLayoutUnderItsChildren)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setPosition(Vec2(50, 50));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    // Set after the type, so the colour has to reach a layer that already exists; the colour type
    // test covers the opposite order.
    layout->setBackGroundColor(Color3B(255, 0, 0));
    layout->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 20, 20));
    show(layout);
    // The layout spans 50 to 150 on both axes and its child 50 to 70. So (120, 120) shows bare
    // background, (60, 60) shows the child over it, and the last two points lie outside the
    // layout.
    EXPECT_TRUE(PixelNear(app->pixelAt(120, 120), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(60, 60), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(20, 20), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(160, 160), kBlack));
}

TEST_F(LayoutRender, GradientBackgroundRunsAlongItsVector)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(200, 200));
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    // The default vector (0, -1) runs from the top down.
    layout->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    show(layout);
    PlatformHost::Pixel top = app->pixelAt(100, 196);
    PlatformHost::Pixel bottom = app->pixelAt(100, 3);
    // Either orientation is accepted, but it is remembered for the comparison below. The samples
    // sit a few pixels from the ends, where the blend is not quite pure: about 98 percent of 255
    // is 250, hence the limits of 240 and 15.
    const bool redAtTop = top.r > 240 && top.b < 15 && bottom.b > 240 && bottom.r < 15;
    const bool blueAtTop = top.b > 240 && top.r < 15 && bottom.r > 240 && bottom.b < 15;
    EXPECT_TRUE(redAtTop || blueAtTop);
    // The opposite vector swaps the ends.
    layout->setBackGroundColorVector(Vec2(0, 1));
    app->stepFrames(1);
    top = app->pixelAt(100, 196);
    bottom = app->pixelAt(100, 3);
    // Exactly one of the two flags is true at this point, so comparing each new reading with the
    // opposite flag proves that the ends really swapped.
    EXPECT_EQ(top.r > 240 && bottom.b > 240, blueAtTop);
    EXPECT_EQ(top.b > 240 && bottom.r > 240, redAtTop);
    // Half opacity lets the black clear colour through.
    layout->setBackGroundColorOpacity(128);
    app->stepFrames(1);
    // Taking the larger of red and blue keeps the check independent of which colour is on top. At
    // 128 of 255 the value of about 250 falls to roughly 126, under the limit of 140.
    EXPECT_LT(std::max(app->pixelAt(100, 196).r, app->pixelAt(100, 196).b), 140);
}

TEST_F(LayoutRender, Scale9BackgroundImageFillsTheLayout)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 60));
    layout->setPosition(Vec2(20, 20));
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImage(std::string(QX_TEST_FIXTURES) + "/uilayout/blue8.png");
    show(layout);
    // The layout covers 20 to 120 across and 20 to 80 up. Two samples lie just inside opposite
    // corners and two just outside the right and top edges. An unstretched 8 by 8 image centred at
    // (70, 50) would miss both corners.
    EXPECT_TRUE(PixelNear(app->pixelAt(22, 22), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(117, 77), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(123, 50), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(70, 83), kBlack));
}
