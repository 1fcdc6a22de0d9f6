/*
 * Checks where ad views end up on the screen. AdsWrapper first computes a top-left origin from a
 * frame, a view size and a position number, then adAddView-style placement turns that origin into
 * scene coordinates with y pointing up. The frame itself depends on the interface orientation and
 * on the SDK version the application was built with, which is read from the platform settings. The
 * first two tests call the static helpers directly, while the fixture tests run a headless
 * application and add real layers to a running scene. Settings and orientation are shared by the
 * whole process, so each test that changes them must leave them reset.
 */
#include "PluginTestSupport.h"

#include "engine/director/Director.h"
#include "engine/plugin/platform/AdsWrapper.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gmock/gmock.h>

using namespace engine;
using ::testing::HasSubstr;

namespace
{

// With a 640 x 960 frame and a 100 x 50 view, the right column starts at 640 - 100 = 540 and the
// centre column at half of that, 270. The bottom row starts at 960 - 50 = 910 and the middle row
// at 455. The values 0, 7 and -1 lie outside 1 to 6 and must all fall back to the centre.
TEST(AdViewOriginTest, PositionsFollowTheTable)
{
    const Size frame(640, 960);
    const Size view(100, 50);
    struct Case
    {
        int pos;
        float x;
        float y;
    };
    // y grows downward, as in the platform's views.
    const Case cases[] = {{1, 270, 0},   {2, 0, 0},     {3, 540, 0},   {4, 270, 910}, {5, 0, 910},
                          {6, 540, 910}, {0, 270, 455}, {7, 270, 455}, {-1, 270, 455}};
    for (const Case& c : cases)
    {
        const Vec2 origin = AdsWrapper::adViewOrigin(frame, view, c.pos);
        EXPECT_FLOAT_EQ(origin.x, c.x) << "position " << c.pos;
        EXPECT_FLOAT_EQ(origin.y, c.y) << "position " << c.pos;
    }
}

// DTPlatformVersion wins when it is set; otherwise the version is what follows the platform name
// in DTSDKName, so "iphoneos7.1" gives "7.1". With no version to be found the result is empty, and
// the build then counts as one for iOS 8 or later.
TEST(AdsWrapperVersionTest, BuildVersionFromTheInformationValues)
{
    struct Case
    {
        // A null here or in sdkName leaves that setting unset, which is a different case from an
        // empty string.
        const char* platformVersion;
        const char* sdkName;
        const char* expected; // null: none
        bool builtFor8;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"8.1", "iphoneos7.1", "8.1", true},
        {nullptr, "iphoneos7.1", "7.1", false},
        {nullptr, "iphonesimulator8.0", "8.0", true},
        // Compared as numbers: 10 comes after 8.
        {nullptr, "iphoneos10.3", "10.3", true},
        {nullptr, "iphoneos", nullptr, true},
        {nullptr, "", nullptr, true},
    };
    for (const Case& c : cases)
    {
        // Values from the previous case would otherwise still be there, and a leftover
        // DTPlatformVersion would hide the DTSDKName under test.
        PlatformSettings::reset();
        if (c.platformVersion)
        {
            PlatformSettings::setValue("DTPlatformVersion", c.platformVersion);
        }
        if (c.sdkName)
        {
            PlatformSettings::setValue("DTSDKName", c.sdkName);
        }
        const auto version = AdsWrapper::buildVersion();
        if (c.expected)
        {
            ASSERT_TRUE(version.has_value()) << (c.sdkName ? c.sdkName : "");
            EXPECT_EQ(*version, c.expected);
        }
        else
        {
            // The streamed message is evaluated only when the expectation fails, so the optional
            // is dereferenced only when it holds a value.
            EXPECT_FALSE(version.has_value()) << *version;
        }
        EXPECT_EQ(AdsWrapper::wasBuiltForiOS8orLater(), c.builtFor8) << (c.sdkName ? c.sdkName : "");
        // Only the 7.1 case gets here. The test says nothing about requireRotation for newer
        // builds.
        if (!c.builtFor8)
        {
            EXPECT_TRUE(AdsWrapper::requireRotation());
        }
    }
    // These are plain tests without a fixture, so nothing else clears the last case's settings.
    PlatformSettings::reset();
}

class AdViewPlacementTest : public qxtest::HeadlessAppTest
{
protected:
    // Orientation 1 is the value the other tests rely on. Without this step the landscape test
    // would leave 3 behind and swap the frame for whichever test runs next.
    void TearDown() override
    {
        AdsWrapper::setInterfaceOrientation(1);
        PlatformSettings::reset();
        HeadlessAppTest::TearDown();
    }

    // Gives the test a scene that is already the running one on return, which addAdView needs to
    // find a parent for the view.
    Scene* runScene()
    {
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // The first frame after start has no time step and switches no scene.
        app->stepFrames(2);
        return scene;
    }
};

// Placement without a parent must fail softly: two lines are logged and the view stays out of any
// scene graph.
TEST_F(AdViewPlacementTest, WithoutARunningSceneNothingIsPlaced)
{
    // The test would prove nothing if a scene were already running, so this is asserted before the
    // view is made.
    ASSERT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    LayerColor* view = LayerColor::create(Color4B(255, 0, 0, 255));
    view->setContentSize(Size(100, 50));
    ::testing::internal::CaptureStdout();
    AdsWrapper::addAdView(view, 1);
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(text, HasSubstr("Plugin-x: Could not find a root view controller.\n"));
    EXPECT_THAT(text, HasSubstr("Plugin-x: Can't get the UIViewController object\n"));
    EXPECT_EQ(view->getParent(), nullptr);
}

// Same table as for adViewOrigin, but turned over into scene coordinates: bottom = 960 - 50 - top.
// Position 1 has top 0 and so bottom 910, position 4 has top 910 and so bottom 0, and the middle
// row stays at 455.
TEST_F(AdViewPlacementTest, ViewLandsWhereTheTableSaysAboveTheGame)
{
    Scene* scene = runScene();
    struct Case
    {
        int pos;
        float left;
        float bottom; // scene coordinates, y up
    };
    const Case cases[] = {{1, 270, 910}, {2, 0, 910},   {3, 540, 910}, {4, 270, 0},   {5, 0, 0},
                          {6, 540, 0},   {0, 270, 455}, {7, 270, 455}, {-1, 270, 455}};
    for (const Case& c : cases)
    {
        LayerColor* view = LayerColor::create(Color4B(255, 0, 0, 255));
        view->setContentSize(Size(100, 50));
        // The anchor must not matter.
        view->ignoreAnchorPointForPosition(false);
        // With a centred anchor a 100 x 50 view whose box starts at (0, 0) has its position at
        // (50, 25), so code that ignored the anchor would be off by half the view.
        view->setAnchorPoint(Vec2(0.5f, 0.5f));
        AdsWrapper::addAdView(view, c.pos);
        EXPECT_EQ(view->getParent(), scene);
        EXPECT_EQ(view->getLocalZOrder(), AdsWrapper::kAdViewZOrder);
        // The box is compared rather than the position, because the box does not depend on which
        // anchor is in use.
        const Rect box = view->getBoundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, c.left) << "position " << c.pos;
        EXPECT_FLOAT_EQ(box.origin.y, c.bottom) << "position " << c.pos;
        EXPECT_FLOAT_EQ(box.size.width, 100);
        view->removeFromParent();
    }

    // The placed view is drawn: bottom right, red.
    LayerColor* view = LayerColor::create(Color4B(255, 0, 0, 255));
    view->setContentSize(Size(100, 50));
    AdsWrapper::addAdView(view, 6);
    app->stepFrames(1);
    // At position 6 the view covers x from 540 to 640 and y from 0 to 50. The first pixel is its
    // centre and the second lies 40 to the left of it, on the black background.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(590, 25), {255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(500, 25), {0, 0, 0, 255}));
}

// A build for 7.1 in orientation 3 is placed in a frame with width and height exchanged. Both the
// setting and the orientation must be in place before addAdView, which works out the position
// during the call.
TEST_F(AdViewPlacementTest, LandscapeOnOldBuildsSwapsTheFrame)
{
    runScene();
    PlatformSettings::setValue("DTSDKName", "iphoneos7.1");
    AdsWrapper::setInterfaceOrientation(3);
    LayerColor* view = LayerColor::create(Color4B(255, 0, 0, 255));
    view->setContentSize(Size(100, 50));
    AdsWrapper::addAdView(view, 6);
    // A 960 x 640 frame: bottom right is x 860, bottom 0.
    EXPECT_FLOAT_EQ(view->getBoundingBox().origin.x, 860);
    EXPECT_FLOAT_EQ(view->getBoundingBox().origin.y, 0);
    // The view still has its parent from the first call, so this also shows that adding it again
    // simply moves it. The top left corner of the 960 x 640 frame gives bottom 640 - 50 = 590.
    AdsWrapper::addAdView(view, 2);
    EXPECT_FLOAT_EQ(view->getBoundingBox().origin.x, 0);
    EXPECT_FLOAT_EQ(view->getBoundingBox().origin.y, 590);
}

} // namespace
