/*
 * Checks how a window of any size shows a fixed 640 x 960 screen: the picture's box inside an
 * area, the window's first size, the display it opens on, its place there and the desktop's scale.
 * These are pure calculations, so each runs as a table of cases fed to one short parameterized
 * test. The later fixtures start a headless app and check that the same numbers reach the view:
 * frame size, viewport, drawn pixels and touch positions. Expected boxes in the tables are
 * measured in pixels from the top left, with y growing downwards.
 */
#include "engine/platform/WindowFit.h"

#include "support/HeadlessApp.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/Touch.h"
#include "engine/platform/linux/HeadlessGLSurface.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using engine::WindowFit::PixelBox;
using engine::WindowFit::PixelPoint;
using engine::WindowFit::PixelSize;

// The shape is 2:3, so whole-pixel pictures of it come in steps of 2 x 3 pixels. Most expected
// sizes below follow from the number of such steps that fit.
constexpr PixelSize kScreen{640, 960};

struct PictureCase
{
    // Becomes the suffix of the test's name through the lambda at the end of the table. googletest
    // needs it unique within the table and made of letters, digits or underscores only.
    const char* name;
    PixelSize area;
    PixelBox picture;
};

class PictureInTest : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P(PictureInTest, IsTheLargestBoxOfTheScreensShapeCentred)
{
    const PictureCase& c = GetParam();
    const PixelBox picture = engine::WindowFit::pictureIn(c.area, kScreen);
    EXPECT_EQ(picture.x, c.picture.x);
    EXPECT_EQ(picture.y, c.picture.y);
    EXPECT_EQ(picture.width, c.picture.width);
    EXPECT_EQ(picture.height, c.picture.height);
}

// The smaller of width / 2 and height / 3, rounded down, gives the steps: 800 x 800 allows
// min(400, 266) = 266, so 532 x 798. Half of what is left goes before the picture, (800 - 532) / 2
// = 134 and (800 - 798) / 2 = 1. An odd leftover is rounded down, so 641 x 961 starts at 0,0 with
// its spare pixel at the right and bottom. An area with no room for one step is returned whole.
INSTANTIATE_TEST_SUITE_P(
    Areas, PictureInTest,
    ::testing::Values(PictureCase{"TheScreenItself", {640, 960}, {0, 0, 640, 960}},
                      PictureCase{"TwiceTheScreen", {1280, 1920}, {0, 0, 1280, 1920}},
                      PictureCase{"WiderBarsBeside", {690, 990}, {15, 0, 660, 990}},
                      PictureCase{"SquareBarsBeside", {800, 800}, {134, 1, 532, 798}},
                      PictureCase{"TallBarsAboveAndBelow", {500, 1100}, {0, 175, 500, 750}},
                      PictureCase{"OddSizeLeavesAPixel", {641, 961}, {0, 0, 640, 960}},
                      PictureCase{"FullHdScreen", {1920, 1080}, {600, 0, 720, 1080}},
                      PictureCase{"SmallerThanOneStep", {1, 2}, {0, 0, 1, 2}},
                      PictureCase{"Empty", {0, 0}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// Every picture size keeps the game's design 640 x 960 under the fixed-width policy: a frame whose float
// arithmetic rounds up (26 x 39, 42 x 63, ...) would grow the design to 961 points and move every layout.
TEST(PictureInKeepsTheDesign, AtEveryWidth)
{
    // The app's own size doesn't matter here, since the loop sets a new frame size on the view for
    // each width.
    qxtest::HeadlessApp app(64, 96);
    ASSERT_TRUE(app.ok());
    engine::GLViewImpl& view = app.glView();
    for (int width = 2; width <= 2600; ++width)
    {
        // An area twice as tall as wide is taller than 2:3, so the width is what limits the
        // picture. Width 27 has room for 26 x 39, one of the sizes named above, so pictureIn has
        // to settle for a smaller one there.
        const PixelBox picture = engine::WindowFit::pictureIn(PixelSize{width, width * 2}, kScreen);
        view.setFrameSize(static_cast<float>(picture.width), static_cast<float>(picture.height));
        view.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        // Compared exactly, because the failure looked for is a height of 961 instead of 960.
        ASSERT_EQ(view.getDesignResolutionSize().height, 960.0f)
            << "picture " << picture.width << "x" << picture.height;
        // Keeps pictureIn from meeting the height check by shrinking freely: it may lose at most
        // 16 pixels of width, or eight steps of two.
        ASSERT_GE(picture.width, width - 2 * 8) << "the picture gave up too much of the area";
    }
}

struct WindowCase
{
    const char* name;
    // The space a window's content may take. Zero by zero stands for no display known, and the
    // expected window is then the plain screen size.
    PixelSize room;
    // Multiplies the screen size when no size is asked for: scale 2 wants 1280 x 1920.
    int scale;
    // A size of zero, written {} in the table, means that none was asked for.
    PixelSize asked;
    PixelSize window;
};

class WindowSizeTest : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(WindowSizeTest, FitsTheRoom)
{
    const WindowCase& c = GetParam();
    const PixelSize window = engine::WindowFit::windowSize(kScreen, c.room, c.scale, c.asked);
    EXPECT_EQ(window.width, c.window.width);
    EXPECT_EQ(window.height, c.window.height);
}

// A wanted size that fits is kept as it is, even in another shape such as 800 x 800. One that is
// too large in either direction is not clipped but replaced by the largest 2:3 picture of the
// room: 1200 x 900 in 1000 x 1050 gives min(500, 350) = 350 steps, so 700 x 1050. A size equal to
// the room still counts as fitting.
INSTANTIATE_TEST_SUITE_P(
    Displays, WindowSizeTest,
    ::testing::Values(
        WindowCase{"RoomEnoughKeepsTheScreen", {1920, 1050}, 1, {}, {640, 960}},
        WindowCase{"LaptopWithTitleBar", {1366, 740}, 1, {}, {492, 738}},
        WindowCase{"ScaledDesktop", {3840, 2130}, 2, {}, {1280, 1920}},
        WindowCase{"ScaledTooLargeTakesTheLargestThatFits", {2560, 1410}, 2, {}, {940, 1410}},
        WindowCase{"ScaleLeftNothingThatFits", {1366, 740}, 2, {}, {492, 738}},
        WindowCase{"AskedSizeKept", {1920, 1050}, 1, {800, 800}, {800, 800}},
        WindowCase{"AskedSizeTooTallTakesTheLargestPictureThatFits", {1366, 740}, 1, {800, 1000}, {492, 738}},
        WindowCase{
            "AskedSizeTooWideTakesTheLargestPictureThatFits", {1000, 1050}, 1, {1200, 900}, {700, 1050}},
        WindowCase{"AskedSizeOnASmallerDisplay", {1280, 695}, 1, {800, 1200}, {462, 693}},
        WindowCase{"AskedSizeFillingTheRoomKept", {700, 1050}, 1, {700, 1050}, {700, 1050}},
        WindowCase{"NoDisplayKnown", {0, 0}, 1, {}, {640, 960}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Displays as xrandr lays them out: origins other than 0,0, a second display left of or above the first.
const std::vector<PixelBox> kLaptopBesideMonitor{{1920, 312, 1366, 768}, {0, 0, 1920, 1080}};
// The second display covers x from -1920 to -1 and y from -200 to 879, so negative coordinates are
// ordinary positions here.
const std::vector<PixelBox> kMonitorLeftOfLaptop{{0, 0, 1366, 768}, {-1920, -200, 1920, 1080}};
// The second display covers x from -277 to 1642 and y from -1080 to -1.
const std::vector<PixelBox> kMonitorAboveLaptop{{0, 0, 1366, 768}, {-277, -1080, 1920, 1080}};
// Marks a case without a pointer. The test compares x alone and then passes null, so no real case
// may use this x.
const PixelPoint kNoPointer{-100000, -100000};

struct DisplayCase
{
    const char* name;
    std::vector<PixelBox> displays;
    // The window's box from an earlier run, in the same coordinates as the displays; {} means none
    // is remembered.
    PixelBox remembered;
    PixelPoint pointer;
    // Index into displays, or -1 when the list is empty.
    int display;
    // True only when the remembered box decided the display, not when the pointer or the fallback
    // to the first display did.
    bool onRemembered;
};

class OpeningDisplayTest : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(OpeningDisplayTest, IsWhereTheWindowWasElseUnderThePointer)
{
    const DisplayCase& c = GetParam();
    const bool pointerKnown = c.pointer.x != kNoPointer.x;
    // Starts as the opposite of the expected value, so the test fails if openingDisplay leaves the
    // flag unwritten, also on the paths that find nothing.
    bool onRemembered = !c.onRemembered;
    EXPECT_EQ(engine::WindowFit::openingDisplay(c.displays, c.remembered, pointerKnown ? &c.pointer : nullptr,
                                                &onRemembered),
              c.display);
    EXPECT_EQ(onRemembered, c.onRemembered);
}

// The remembered box comes first, then the pointer, then display 0. The box in the gap has its
// middle at 2020,200, on neither display; it covers 220 x 400 = 88000 pixels of the monitor and
// 420 x 88 = 36960 of the laptop, so the monitor wins. The pointers at 1919,1079 and -1,-200 sit
// on a display's outermost pixels, which still belong to it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OpeningDisplayTest,
    ::testing::Values(
        DisplayCase{"RememberedOnTheSecond", kLaptopBesideMonitor, {300, 60, 640, 960}, {2500, 600}, 1, true},
        DisplayCase{"RememberedOnTheFirstAwayFromZero",
                    kLaptopBesideMonitor,
                    {2300, 330, 462, 693},
                    {10, 10},
                    0,
                    true},
        DisplayCase{"RememberedOnADisplayLeftOfTheFirst",
                    kMonitorLeftOfLaptop,
                    {-1500, -100, 640, 960},
                    {10, 10},
                    1,
                    true},
        DisplayCase{"RememberedOnADisplayAboveTheFirst",
                    kMonitorAboveLaptop,
                    {100, -1000, 640, 960},
                    {10, 10},
                    1,
                    true},
        DisplayCase{"RememberedMiddleInAGapTakesTheMostOverlap",
                    kLaptopBesideMonitor,
                    {1700, 0, 640, 400},
                    kNoPointer,
                    1,
                    true},
        DisplayCase{"RememberedDisplayGoneTakesThePointers",
                    kLaptopBesideMonitor,
                    {4000, 100, 640, 960},
                    {500, 500},
                    1,
                    false},
        DisplayCase{"RememberedDisplayGoneNoPointerTakesTheFirst",
                    kMonitorLeftOfLaptop,
                    {-5000, 0, 640, 960},
                    kNoPointer,
                    0,
                    false},
        DisplayCase{"NoneRememberedPointerOnTheFirst", kLaptopBesideMonitor, {}, {3000, 1000}, 0, false},
        DisplayCase{"NoneRememberedPointerOnTheSecond", kLaptopBesideMonitor, {}, {1919, 1079}, 1, false},
        DisplayCase{"PointerLeftOfTheFirst", kMonitorLeftOfLaptop, {}, {-1, -200}, 1, false},
        DisplayCase{"PointerAboveTheFirst", kMonitorAboveLaptop, {}, {0, -1}, 1, false},
        DisplayCase{"PointerInAGapTakesTheFirst", kLaptopBesideMonitor, {}, {2500, 100}, 0, false},
        DisplayCase{"NoDisplays", {}, {0, 0, 640, 960}, {0, 0}, -1, false}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

struct PlaceCase
{
    const char* name;
    PixelBox usable;
    PixelSize size;
    // When false, the test passes null instead of place, which asks for the centred position.
    bool placed;
    PixelPoint place;
    // The top left of the window's content, not of the frame around it.
    PixelPoint result;
};

// openbox's frame: a title bar and a one-pixel border.
constexpr engine::WindowFit::Frame kFrame{25, 1, 1, 1};

class PlaceInTest : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(PlaceInTest, KeepsTheFrameInsideTheUsableArea)
{
    const PlaceCase& c = GetParam();
    const PixelPoint at = engine::WindowFit::placeIn(c.usable, kFrame, c.size, c.placed ? &c.place : nullptr);
    EXPECT_EQ(at.x, c.result.x);
    EXPECT_EQ(at.y, c.result.y);
}

// Centring works on the window with its frame: 462 + 2 = 464 wide leaves (1366 - 464) / 2 = 451,
// so x = 1920 + 451 + 1 = 2372; 693 + 26 = 719 high leaves 49 / 2 = 24, so y = 312 + 24 + 25 =
// 361. A given place is moved only as far as needed: the right limit is 1920 - 640 - 1 = 1279, the
// bottom one 1080 - 960 - 1 = 119. If the window is too large for both edges, left and top win.
INSTANTIATE_TEST_SUITE_P(
    Places, PlaceInTest,
    ::testing::Values(
        PlaceCase{
            "CentredOnADisplayAwayFromZero", {1920, 312, 1366, 768}, {462, 693}, false, {}, {2372, 361}},
        PlaceCase{"CentredOnADisplayAbove", {0, -1200, 1920, 1200}, {640, 960}, false, {}, {640, -1068}},
        PlaceCase{"PlaceInsideKept", {0, 0, 1920, 1080}, {640, 960}, true, {100, 80}, {100, 80}},
        PlaceCase{"PlaceInsideADisplayLeftKept",
                  {-1920, -200, 1920, 1080},
                  {640, 960},
                  true,
                  {-1500, -150},
                  {-1500, -150}},
        PlaceCase{"PlacePastTheLeftAndTopMovedIn",
                  {-1920, -200, 1920, 1080},
                  {640, 960},
                  true,
                  {-2500, -400},
                  {-1919, -175}},
        PlaceCase{"PlacePastTheRightAndBottomMovedIn",
                  {0, 0, 1920, 1080},
                  {640, 960},
                  true,
                  {1800, 900},
                  {1279, 119}},
        PlaceCase{
            "LargerThanTheAreaKeepsTheTitleBarIn", {0, 0, 800, 600}, {1000, 900}, true, {50, 50}, {1, 25}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

struct ScaleCase
{
    const char* name;
    // Null stands for a setting that is absent, here and in resources.
    const char* gdkScale;
    const char* resources;
    int scale;
};

class DesktopScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(DesktopScaleTest, ReadsTheDesktopsSetting)
{
    const ScaleCase& c = GetParam();
    EXPECT_EQ(engine::WindowFit::desktopScale(c.gdkScale, c.resources), c.scale);
}

// A valid GDK scale decides, even when it is 1 and the resources say 192. Otherwise the scale is
// Xft.dpi / 96 rounded down and at least 1: 144 gives 1, 288 gives 3, and 72 gives 1 instead of 0.
// The resource name has to begin its line, so Foo.Xft.dpi doesn't count.
INSTANTIATE_TEST_SUITE_P(
    Settings, DesktopScaleTest,
    ::testing::Values(
        ScaleCase{"Nothing", nullptr, nullptr, 1}, ScaleCase{"GdkScale", "2", nullptr, 2},
        ScaleCase{"GdkScaleOverResources", "1", "Xft.dpi:\t192\n", 1},
        ScaleCase{"GdkScaleNotANumber", "2x", "Xft.dpi:\t192\n", 2},
        ScaleCase{"XftDpi192", nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        ScaleCase{"XftDpiFractionalRoundsDown", nullptr, "Xft.dpi:\t144\n", 1},
        ScaleCase{"XftDpiLastLineWithoutNewline", nullptr, "Xcursor.size:\t48\nXft.dpi:\t288", 3},
        ScaleCase{"AnotherResourceEndingInDpi", nullptr, "Foo.Xft.dpi:\t192\n", 1},
        ScaleCase{"XftDpiBelowOne", nullptr, "Xft.dpi:\t72\n", 1},
        ScaleCase{"XftDpiGarbage", nullptr, "Xft.dpi:\tlots\n", 1}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// A surface of another shape than the screen: the frame is the picture in its middle, the design stays
// 640 x 960, touches land on the picture where it is drawn, and the bars stay the clear colour.
class PlacedFrameTest : public qxtest::HeadlessSceneTest
{
protected:
    PlacedFrameTest() : HeadlessSceneTest(800, 800) {}
};

TEST_F(PlacedFrameTest, DrawsAndTouchesThePictureBetweenBars)
{
    engine::GLViewImpl& view = app->glView();
    view.setScreenSize(640, 960);
    app->setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    // The frame is the picture from the SquareBarsBeside case, while the framebuffer keeps the
    // full 800 x 800 of the surface.
    EXPECT_EQ(view.getFrameSize(), engine::Size(532, 798));
    EXPECT_EQ(view.getFramebufferSize(), engine::Size(800, 800));
    EXPECT_EQ(view.getDesignResolutionSize(), engine::Size(640, 960));
    EXPECT_EQ(engine::Director::getInstance()->getWinSize(), engine::Size(640, 960));
    const engine::Rect& viewport = view.getViewPortRect();
    EXPECT_FLOAT_EQ(viewport.origin.x, 134.0f);
    // The two spare rows split evenly, so this y is 1 whether counted from the top or the bottom.
    // The odd leftovers in TapMappingTest tell the two apart.
    EXPECT_FLOAT_EQ(viewport.origin.y, 1.0f);

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255)));
    engine::Director::getInstance()->runWithScene(scene);
    app->stepFrames(3);
    // Bars beside the picture, the picture's corners inside.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(133, 400), {0, 0, 0, 255}, 0));
    // The picture covers columns 134 to 134 + 532 - 1 = 665, so 133 and 666 are the nearest bar
    // pixels on either side.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(666, 400), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(134, 1), {255, 0, 0, 255}, 0));
    // The last row of the picture is 1 + 798 - 1 = 798.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(665, 798), {255, 0, 0, 255}, 0));

    // The picture's top-left pixel is the design's top left; its middle the design's middle.
    std::vector<engine::Vec2> seen;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch* touch, engine::Event*)
    {
        seen.push_back(touch->getLocationInView());
        // Declining the touch is enough, since only the position at its beginning is recorded.
        return false;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    app->touchesBegan({EAGLTouch{1, 134, 1}});
    app->touchesEnded({EAGLTouch{1, 134, 1}});
    app->touchesBegan({EAGLTouch{2, 400, 400}});
    app->touchesEnded({EAGLTouch{2, 400, 400}});
    // The callback holds a reference to the local vector, so the listener must be gone before the
    // test returns.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    // Stops the test here if a touch went missing, since the lines below index the vector.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].x, 0.0f, 1e-3);
    EXPECT_NEAR(seen[0].y, 0.0f, 1e-3);
    // One pixel is 640 / 532, about 1.2 points. The tap is (400 - 134) x 1.203 = 320 across and
    // (400 - 1) x 1.203 = 480 down.
    EXPECT_NEAR(seen[1].x, 320.0f, 1.0f);
    EXPECT_NEAR(seen[1].y, 480.0f, 1.5f);
}

// Taps on the picture's corner pixels land on the design's corners, whichever bar is the larger where the
// bars add up to an odd number (touches count y from the top, GL's viewport from the bottom).
struct TapCase
{
    const char* name;
    PixelSize surface;
    // The size is compared with the view's frame; x and y are checked through the taps, which
    // start from them.
    PixelBox picture;
};

// Takes the parameter through WithParamInterface because the scene fixture already brings the
// googletest base class.
class TapMappingTest : public qxtest::HeadlessSceneTest, public ::testing::WithParamInterface<TapCase>
{
protected:
    // googletest sets the parameter before it constructs the fixture, so it can already be read
    // for the base class's arguments.
    TapMappingTest() : HeadlessSceneTest(GetParam().surface.width, GetParam().surface.height) {}
};

TEST_P(TapMappingTest, CornerPixelsLandOnTheDesignsCorners)
{
    const TapCase& c = GetParam();
    engine::GLViewImpl& view = app->glView();
    view.setScreenSize(640, 960);
    app->setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    ASSERT_EQ(view.getFrameSize(),
              engine::Size(static_cast<float>(c.picture.width), static_cast<float>(c.picture.height)));

    std::vector<engine::Vec2> seen;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch* touch, engine::Event*)
    {
        seen.push_back(touch->getLocationInView());
        return false;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    const auto left = static_cast<float>(c.picture.x);
    const auto top = static_cast<float>(c.picture.y);
    // Right and bottom are the picture's far edges, one past its last pixel, so they map to
    // exactly 640 and 960 and not to a point just short of them.
    const auto right = static_cast<float>(c.picture.x + c.picture.width);
    const auto bottom = static_cast<float>(c.picture.y + c.picture.height);
    for (const EAGLTouch& touch : {EAGLTouch{1, left, top}, EAGLTouch{2, right, bottom}})
    {
        app->touchesBegan({touch});
        app->touchesEnded({touch});
    }
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].x, 0.0f, 1e-3);
    EXPECT_NEAR(seen[0].y, 0.0f, 1e-3);
    // A picture misplaced by a single pixel would shift the result by 0.8 points or more in these
    // cases, far beyond this tolerance.
    EXPECT_NEAR(seen[1].x, 640.0f, 1e-3);
    EXPECT_NEAR(seen[1].y, 960.0f, 1e-3);
}

// In 640 x 963 three rows are left over, one above and two below, so a top offset taken from the
// viewport's bottom offset would be off by one row. In 700 x 1000 the single spare row lies below,
// and the offsets are 0 and 1.
INSTANTIATE_TEST_SUITE_P(Bars, TapMappingTest,
                         ::testing::Values(TapCase{"NoTopBarOneBelow", {700, 1000}, {17, 0, 666, 999}},
                                           TapCase{"OneAboveTwoBelow", {640, 963}, {0, 1, 640, 960}},
                                           TapCase{"EvenBarsAboveAndBelow", {500, 1100}, {0, 175, 500, 750}},
                                           TapCase{"OddBarsBeside", {1001, 1200}, {100, 0, 800, 1200}}),
                         [](const ::testing::TestParamInfo<TapCase>& info)
                         { return std::string(info.param.name); });

// A resize redraws the picture at once at the new size, also while the frame loop is stopped (the game in
// the background: a tiling window manager resizes it when another window opens) and on the manual clock,
// whose frame without elapsed time the director skips.
TEST_F(PlacedFrameTest, AResizeRedrawsThePictureWhileTheLoopIsStopped)
{
    engine::GLViewImpl& view = app->glView();
    view.setScreenSize(640, 960);
    app->setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255)));
    engine::Director::getInstance()->runWithScene(scene);
    app->stepFrames(3);
    engine::Director::getInstance()->stopAnimation();

    auto* surface = dynamic_cast<engine::HeadlessGLSurface*>(app->host().getSurface());
    ASSERT_NE(surface, nullptr);
    // The new size is exactly 2:3, so the picture fills the surface without bars and its corners
    // are the surface's corners.
    ASSERT_TRUE(surface->resize(320, 480));
    // Lets the view take up the surface's new size while the director is still stopped. No
    // stepFrames follows, so the red pixels read below don't come from a stepped frame.
    app->view().layoutSubviews();
    engine::Director::getInstance()->startAnimation();

    EXPECT_EQ(view.getFrameSize(), engine::Size(320, 480));
    EXPECT_EQ(engine::Director::getInstance()->getWinSize(), engine::Size(640, 960));
    // Two opposite corners and the middle, so a picture still drawn at the old size or offset
    // shows up as a wrong colour.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 479}, std::pair{160, 240}})
    {
        EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(x, y), {255, 0, 0, 255}, 0)) << x << "," << y;
    }
}

} // namespace
