#include "engine/widgets/UIVideoViewWrapperIos.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using qxtest::PixelNear;

namespace
{

const std::string kVideo = std::string(QX_TEST_FIXTURES) + "/video/colours.y4m";

class Owner : public UIVideoViewWrapperIos::VideoPlayer
{
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

// The test video: four frames of 32 x 32 at 10 per second, red, green, blue, white.
class VideoViewTest : public qxtest::HeadlessAppTest
{
protected:
    VideoViewTest() : qxtest::HeadlessAppTest(320, 480) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        Director::getInstance()->runWithScene(Scene::create());
        app->stepFrames(2);
    }

    // The whole view, in view points.
    void fillView(UIVideoViewWrapperIos& wrapper)
    {
        const Rect& bounds = app->view().bounds();
        wrapper.setFrame(0, 0, static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height));
    }

    PlatformHost::Pixel centre() { return app->pixelAt(160, 240); }

    Owner owner;
};

TEST_F(VideoViewTest, PlaysTheVideoToCompletionAndReportsPlayingThenCompleted)
{
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    fillView(wrapper);
    wrapper.play();
    app->stepFrames(2);
    EXPECT_EQ(owner.events, (std::vector<int>{0}));
    EXPECT_TRUE(PixelNear(centre(), PlatformHost::Pixel{255, 0, 0, 255}, 8));
    app->stepFrames(13); // 0.25 s in: the third frame
    EXPECT_TRUE(PixelNear(centre(), PlatformHost::Pixel{0, 0, 255, 255}, 8));
    app->stepFrames(30);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 3}));
    EXPECT_EQ(wrapper.moviePlayer()->framesShown(), 4);
    app->stepFrames(10);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 3}));

    // Played again from the start.
    wrapper.play();
    app->stepFrames(40);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 3, 0, 3}));
}

TEST_F(VideoViewTest, StopReportsStoppedAndNeverCompleted)
{
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    wrapper.play();
    app->stepFrames(5);
    wrapper.stop();
    app->stepFrames(40);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 2}));
    wrapper.stop();
    app->stepFrames(2);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 2}));
}

TEST_F(VideoViewTest, PauseAndResume)
{
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    wrapper.play();
    app->stepFrames(3);
    wrapper.resume(); // playing: nothing
    wrapper.pause();
    app->stepFrames(60);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1}));
    wrapper.resume();
    app->stepFrames(40);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 0, 3}));
}

TEST_F(VideoViewTest, SeekingPastTheEndCompletes)
{
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    fillView(wrapper);
    wrapper.play();
    app->stepFrames(1);
    wrapper.seekTo(0.35f);
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(centre(), PlatformHost::Pixel{255, 255, 255, 255}, 8));
    app->stepFrames(10);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 3}));
}

// Missing, undecodable and refused sources are reported to the owner as errors; nothing plays.
TEST_F(VideoViewTest, BadSourcesAreReportedAsErrors)
{
    struct Case
    {
        int source;
        std::string url;
    };
    for (const Case& each :
         {Case{UIVideoViewWrapperIos::kSourceFile, "/no/such/video.mp4"},
          Case{UIVideoViewWrapperIos::kSourceFile, std::string(QX_TEST_FIXTURES) + "/video"},
          Case{UIVideoViewWrapperIos::kSourceFile, std::string(QX_TEST_FIXTURES) + "/video/broken.mp4"},
          Case{UIVideoViewWrapperIos::kSourceURL, "file://" + kVideo},
          Case{UIVideoViewWrapperIos::kSourceURL, "concat:" + kVideo}})
    {
        SCOPED_TRACE(each.url);
        owner.events.clear();
        UIVideoViewWrapperIos wrapper(&owner);
        wrapper.setURL(each.source, each.url);
        wrapper.play();
        app->stepFrames(3);
        EXPECT_EQ(owner.events, (std::vector<int>{4}));
        ASSERT_NE(wrapper.moviePlayer(), nullptr);
        EXPECT_TRUE(wrapper.moviePlayer()->hasFailed());
    }
}

TEST_F(VideoViewTest, SettingsBeforeASourceAreKeptAndASecondSourceReplacesTheFirst)
{
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.play(); // nothing to play
    wrapper.pause();
    wrapper.seekTo(1.0f);
    EXPECT_FALSE(wrapper.isFullScreenEnabled());
    wrapper.setKeepRatioEnabled(true);
    wrapper.setFrame(10, 20, 30, 40);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    MoviePlayer* first = wrapper.moviePlayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->scalingMode(), MoviePlayer::ScalingMode::ASPECT_FIT);
    wrapper.play();
    EXPECT_EQ(first->frame().size.height, 40.0f);
    first->retain();
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    EXPECT_FALSE(first->hasSuperview());
    EXPECT_NE(wrapper.moviePlayer(), first);
    first->release();
    app->stepFrames(2);
    EXPECT_TRUE(owner.events.empty()); // the first player's notices went with it
}

} // namespace
