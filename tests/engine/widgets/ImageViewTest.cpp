/*
 * Pins how an image view takes its size from a file or sprite frame, when it loads again, and how
 * it passes size, slicing and cap insets on to its renderer. Tests act on the view and then read
 * the inner Scale9Sprite, so view state and renderer state are compared. Renderer geometry is read
 * after frames have run, while the view's own size is read straight after the call.
 */
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;
using engine::ui::ImageView;
using engine::ui::Scale9Sprite;
using uiwidgetstest::Pixel;
using uiwidgetstest::Rgb;

namespace
{

using ImageViewTest = uiwidgetstest::UiWidgetsTest;

// With the default ignore setting the content size is that of the current image, so the second
// load replaces 50 x 40 with 24 x 12 instead of keeping it.
TEST_F(ImageViewTest, SizeFollowsTheImageFromAFileOrAFrame)
{
    ImageView* view = ImageView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "ImageView");
    EXPECT_TRUE(view->getContentSize().equals(Size::ZERO));

    view->loadTexture(solidImage("a.png", 50, 40, Rgb{255, 0, 0}));
    EXPECT_TRUE(view->getContentSize().equals(Size(50, 40)));
    EXPECT_TRUE(view->getVirtualRendererSize().equals(Size(50, 40)));

    addFrame("frame", solidImage("b.png", 24, 12, Rgb{0, 255, 0}));
    // The second argument picks the kind of source: 1 looks the name up among the registered
    // frames, 0 reads it as a file.
    view->loadTexture("frame", 1);
    EXPECT_TRUE(view->getContentSize().equals(Size(24, 12)));
}

// The sprite's address stands for the load: the same pointer means the second call was skipped, a
// different one means a new sprite was built.
TEST_F(ImageViewTest, SameNameAndKindIsNotLoadedAgain)
{
    const std::string path = solidImage("a.png", 50, 50, Rgb{255, 0, 0});
    ImageView* view = ImageView::create(path);
    Sprite* first = view->getImageRenderer()->getSprite();
    ASSERT_NE(first, nullptr);
    view->loadTexture(path, 0);
    EXPECT_EQ(view->getImageRenderer()->getSprite(), first);
    // The frame gets the file's own path as its name, so the next load differs from the current
    // image in kind alone and must not be taken for a repeat.
    addFrame(path, solidImage("b.png", 10, 10, Rgb{0, 255, 0}));
    first->retain(); // so that the new sprite cannot take its address
    view->loadTexture(path, 1);
    EXPECT_NE(view->getImageRenderer()->getSprite(), first);
    first->release();
    EXPECT_TRUE(view->getContentSize().equals(Size(10, 10)));
}

// The view covers 40..240 by 60..160. The 50 x 50 image is scaled by 200 / 50 = 4 and 100 / 50 = 2
// and sits at the view's centre, (100, 50).
TEST_F(ImageViewTest, CustomSizeStretchesThePlainImage)
{
    ImageView* view = ImageView::create(solidImage("a.png", 50, 50, Rgb{255, 0, 0}));
    view->ignoreContentAdaptWithSize(false);
    view->setContentSize(Size(200, 100));
    view->setAnchorPoint(Vec2::ZERO);
    view->setPosition(40, 60);
    show(view);
    Scale9Sprite* renderer = view->getImageRenderer();
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(renderer->getScaleY(), 2.0f);
    EXPECT_TRUE(renderer->getPosition().equals(Vec2(100, 50)));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(42, 62), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(237, 157), Pixel{255, 0, 0, 255}));
    // Three pixels past the right edge at 240, so the stretch does not overshoot.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(243, 150), Pixel{0, 0, 0, 255}));
}

// Slicing needs a free size, so switching it on turns the ignore setting off and refuses to turn
// it on again. The earlier value, true here, comes back when slicing ends, and with it the image's
// own 30 x 30.
TEST_F(ImageViewTest, NineSliceModeKeepsTheCustomSizeAndRestoresTheIgnoreSetting)
{
    ImageView* view = ImageView::create(solidImage("a.png", 30, 30, Rgb{255, 0, 0}));
    ASSERT_TRUE(view->isIgnoreContentAdaptWithSize());
    view->setScale9Enabled(true);
    EXPECT_TRUE(view->isScale9Enabled());
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->setContentSize(Size(90, 60));
    show(view);
    EXPECT_TRUE(view->getImageRenderer()->getPreferredSize().equals(Size(90, 60)));

    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(view->getContentSize().equals(Size(30, 30)));
    // A frame runs before the renderer is read, as its refit need not have happened during the
    // call.
    app->stepFrames(1);
    EXPECT_TRUE(view->getImageRenderer()->getContentSize().equals(Size(30, 30)));
    EXPECT_FLOAT_EQ(view->getImageRenderer()->getScaleX(), 1.0f);
}

// The view remembers the insets at once, but the plain renderer keeps zero insets until slicing is
// switched on.
TEST_F(ImageViewTest, CapInsetsSetWhilePlainTakeEffectWhenSliced)
{
    ImageView* view = ImageView::create(solidImage("a.png", 30, 30, Rgb{255, 0, 0}));
    view->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_TRUE(view->getCapInsets().equals(Rect(5, 5, 20, 20)));
    EXPECT_TRUE(view->getImageRenderer()->getCapInsets().equals(Rect::ZERO));
    view->setScale9Enabled(true);
    EXPECT_TRUE(view->getImageRenderer()->getCapInsets().equals(Rect(5, 5, 20, 20)));
}

TEST_F(ImageViewTest, CloneCopiesImageModeAndInsets)
{
    ImageView* view = ImageView::create(solidImage("a.png", 30, 30, Rgb{255, 0, 0}));
    view->setScale9Enabled(true);
    view->setCapInsets(Rect(5, 5, 20, 20));
    view->setContentSize(Size(60, 60));
    auto* copy = dynamic_cast<ImageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(5, 5, 20, 20)));
    EXPECT_TRUE(copy->getContentSize().equals(Size(60, 60)));
    EXPECT_NE(copy->getImageRenderer()->getSprite(), nullptr);
}

// A failed load still yields a view, with zero size. Showing it has no expectation of its own:
// drawing without an image just has to get through.
TEST_F(ImageViewTest, UnreadableFileLeavesAnEmptyView)
{
    ImageView* view = ImageView::create(app->writablePath() + "missing.png");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getContentSize().equals(Size::ZERO));
    show(view);
}

} // namespace
