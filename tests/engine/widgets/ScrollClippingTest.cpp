/*
 * Renders three kinds of scrolling container in a headless window and reads pixels back to check
 * that each one cuts its content to its own rectangle. Every case supplies a factory that fills a
 * container with a red layer larger than the window. One shared test body then sizes and places
 * that container, runs frames and samples points on both sides of its edges. Red outside the
 * rectangle means that clipping failed, and black inside it means that content was lost.
 */
#include "engine/scene/Layer.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"

#include "tests/engine/widgets/UiScrollTestSupport.h"

#include <functional>

using namespace engine;
using namespace engine::ui;
using qxtest::PixelNear;

namespace
{

constexpr PlatformHost::Pixel kBlack{0, 0, 0, 255};
constexpr PlatformHost::Pixel kRed{255, 0, 0, 255};

// A red layer far bigger than the window, covering it from anywhere inside the view.
LayerColor* flood()
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 2000, 2000);
    // Relative to its parent the layer runs from -1000 to 1000 on both axes. Under a parent at
    // (60, 90) that is -940..1060 by -910..1090 in the window, so without a clip every sampled
    // point would turn red.
    layer->setPosition(Vec2(-1000, -1000));
    return layer;
}

struct ClippingCase
{
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    // A factory rather than a ready view: googletest builds the parameters before any fixture is
    // set up, so the view has to be created inside the running test.
    std::function<Layout*()> make;
};

class ScrollClipping : public uiscrolltest::UiScrollTest, public ::testing::WithParamInterface<ClippingCase>
{
};

// Each view 200 x 300 at (60, 90): its content shows inside and nowhere else.
TEST_P(ScrollClipping, ContentShowsOnlyInsideTheView)
{
    Layout* view = GetParam().make();
    // The size comes after the content was added, so the clip has to follow the size set last.
    view->setContentSize(Size(200, 300));
    view->setPosition(Vec2(60, 90));
    show(view);
    app->stepFrames(2);
    // The view spans x 60..260 and y 90..390. The samples lie two or three points inside or
    // outside those edges, which leaves room for blending on the edge itself.
    EXPECT_TRUE(PixelNear(app->pixelAt(62, 92), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(160, 240), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(257, 387), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(57, 240), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(263, 240), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(160, 87), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(160, 393), kBlack));
}

INSTANTIATE_TEST_SUITE_P(Views, ScrollClipping,
                         ::testing::Values(ClippingCase{"ScrollView",
                                                        []() -> Layout*
                                                        {
                                                            ScrollView* view = ScrollView::create();
                                                            view->addChild(flood());
                                                            return view;
                                                        }},
                                           ClippingCase{"ListView",
                                                        []() -> Layout*
                                                        {
                                                            ListView* list = ListView::create();
                                                            Layout* item = Layout::create();
                                                            // The item is only 50 high, yet the samples over the
                                                            // full 300 must be red, so it is the list's own
                                                            // rectangle that has to cut the layer.
                                                            item->setContentSize(Size(200, 50));
                                                            item->addChild(flood());
                                                            list->pushBackCustomItem(item);
                                                            return list;
                                                        }},
                                           ClippingCase{"PageView",
                                                        []() -> Layout*
                                                        {
                                                            PageView* view = PageView::create();
                                                            Layout* page = Layout::create();
                                                            page->addChild(flood());
                                                            view->addPage(page);
                                                            return view;
                                                        }}),
                         [](const ::testing::TestParamInfo<ClippingCase>& info)
                         { return std::string(info.param.name); });

} // namespace
