#include "engine/widgets/UIVideoViewWrapperIos.h"

#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessApp.h"
#include "support/LocalHttpsServer.h"
#include "support/SilentServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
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

    // Steps frames, with a short sleep between them, until `done` holds or a minute passes; how many.
    int stepUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int frames = 0;
        while (!done() && std::chrono::steady_clock::now() < end)
        {
            app->stepFrames(1);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return frames;
    }

    Owner owner;
};

// One of the players' stream settings, set for one test and put back after it.
template <class T> class PlayerSetting
{
public:
    PlayerSetting(T (*get)(), void (*set)(T), T value) : _set(set), _before(get()) { set(value); }
    ~PlayerSetting() { _set(_before); }

private:
    void (*_set)(T);
    T _before;
};

struct OpenTimeout : PlayerSetting<double>
{
    explicit OpenTimeout(double seconds)
        : PlayerSetting(&MoviePlayer::getOpenTimeout, &MoviePlayer::setOpenTimeout, seconds)
    {
    }
};

// The progress window.
struct NetworkTimeout : PlayerSetting<double>
{
    explicit NetworkTimeout(double seconds)
        : PlayerSetting(&MoviePlayer::getNetworkTimeout, &MoviePlayer::setNetworkTimeout, seconds)
    {
    }
};

struct NetworkWaitSlice : PlayerSetting<int>
{
    explicit NetworkWaitSlice(int milliseconds)
        : PlayerSetting(&MoviePlayer::getNetworkWaitSlice, &MoviePlayer::setNetworkWaitSlice, milliseconds)
    {
    }
};

// Calls `letGo` once `seconds` pass, unless dismissed first, and says whether it had to: a wait that nothing
// ends then ends in a failed test rather than a hung one.
class Watchdog
{
public:
    Watchdog(double seconds, std::function<void()> letGo)
        : _thread(
              [this, seconds, letGo]()
              {
                  std::unique_lock<std::mutex> lock(_mutex);
                  _fired = !_dismissal.wait_for(lock, std::chrono::duration<double>(seconds),
                                                [this]() { return _dismissed; });
                  lock.unlock();
                  if (_fired)
                      letGo();
              })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _dismissed = true;
        }
        _dismissal.notify_all();
        _thread.join();
    }
    bool fired() const { return _fired; }

private:
    std::mutex _mutex;
    std::condition_variable _dismissal;
    bool _dismissed = false;
    std::atomic<bool> _fired{false};
    std::thread _thread;
};

// The threads of this process.
int threadCount()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(folder))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(folder);
    }
    return count;
}

constexpr int kGreyWidth = 160;
constexpr int kGreyHeight = 120;
constexpr size_t kGreyFrameBytes = kGreyWidth * kGreyHeight * 3 / 2 + 6; // "FRAME\n" and 4:2:0 planes

// `frames` grey frames of 160 x 120 at 10 per second, lighter each, read front to back.
std::string greyVideo(int frames)
{
    std::string out = "YUV4MPEG2 W160 H120 F10:1 Ip A1:1 C420jpeg\n";
    for (int i = 0; i < frames; ++i)
    {
        out += "FRAME\n";
        out += std::string(kGreyWidth * kGreyHeight, static_cast<char>(i * 5));
        out += std::string(kGreyWidth * kGreyHeight / 2, static_cast<char>(128));
    }
    return out;
}

qxtest::LocalHttpsServer::Reply videoReply(const std::string& body)
{
    qxtest::LocalHttpsServer::Reply reply;
    reply.headers.emplace_back("Content-Type", "video/x-yuv4mpeg");
    reply.ranges = true;
    reply.body = body;
    return reply;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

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

// The view draws after the scene, in a later render of the frame: each frame shows the picture uploaded for
// it, in a frame drawn in part as in one drawn whole, never the one before.
TEST_F(VideoViewTest, EachFrameShowsThePictureUploadedForIt)
{
    const PlatformHost::Pixel pictures[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, kVideo);
    fillView(wrapper);
    wrapper.play();
    int checked = 0;
    for (int frame = 0; frame < 60 && owner.events.size() < 2; ++frame)
    {
        app->stepFrames(1);
        const int shown = wrapper.moviePlayer()->framesShown();
        if (shown < 1 || shown > 4 || owner.events.size() >= 2)
        {
            continue;
        }
        EXPECT_TRUE(PixelNear(centre(), pictures[shown - 1], 8))
            << "frame " << frame << ", picture " << shown;
        ++checked;
    }
    EXPECT_EQ(wrapper.moviePlayer()->framesShown(), 4);
    EXPECT_GT(checked, 20);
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

// A server that takes the connection and never answers holds up no frame: the view goes on showing the
// scene under it while the stream opens, and the open fails at its timeout, reported as an error. Over http
// and over https (stuck in the handshake).
TEST_F(VideoViewTest, ASilentStreamHoldsUpNoFrameAndFailsAtTheOpenTimeout)
{
    // Long enough that a loaded machine still steps many frames while the open waits.
    OpenTimeout timeout(2.0);
    for (const bool tls : {false, true})
    {
        SCOPED_TRACE(tls ? "https" : "http");
        owner.events.clear();
        qxtest::SilentServer server(8.0);
        ASSERT_TRUE(server.start());
        const PlatformHost::Pixel scene = centre();
        UIVideoViewWrapperIos wrapper(&owner);
        wrapper.setURL(UIVideoViewWrapperIos::kSourceURL, server.url("/v.y4m", tls));
        EXPECT_FALSE(server.released()) << "setting the source waited for the server";
        fillView(wrapper);
        wrapper.play();
        const int frames = stepUntil([&]() { return server.accepted() > 0; });
        EXPECT_TRUE(wrapper.moviePlayer()->isOpening());
        EXPECT_TRUE(PixelNear(centre(), scene, 0));
        const int more = stepUntil([&]() { return !owner.events.empty(); });
        EXPECT_FALSE(server.released()) << "the open ended only when the server let go";
        EXPECT_GT(frames + more, 20);
        EXPECT_EQ(owner.events, (std::vector<int>{4}));
        EXPECT_TRUE(wrapper.moviePlayer()->hasFailed());
        EXPECT_FALSE(wrapper.moviePlayer()->isOpening());
        EXPECT_TRUE(PixelNear(centre(), scene, 0));
    }
}

// Dropping the view while its stream opens waits for nothing and leaves nothing behind: the open gives up,
// its thread ends with the view and its connection closes.
TEST_F(VideoViewTest, DroppingTheViewWhileItsStreamOpensWaitsForNothing)
{
    OpenTimeout timeout(60.0);
    qxtest::SilentServer server;
    ASSERT_TRUE(server.start());
    const int threads = threadCount();
    {
        UIVideoViewWrapperIos wrapper(&owner);
        wrapper.setURL(UIVideoViewWrapperIos::kSourceURL, server.url("/v.y4m"));
        wrapper.play();
        stepUntil([&]() { return server.open() > 0; });
        ASSERT_EQ(server.open(), 1u);
        EXPECT_TRUE(wrapper.moviePlayer()->isOpening());
    }
    EXPECT_EQ(threadCount(), threads) << "the view's thread outlived it";
    EXPECT_FALSE(server.released()) << "dropping the view waited for the server";
    stepUntil([&]() { return server.open() == 0; });
    EXPECT_EQ(server.open(), 0u);
    EXPECT_FALSE(server.released());
    app->stepFrames(3);
    EXPECT_TRUE(owner.events.empty());
}

// Stopping or dropping a view returns at once however long its thread's wait for the network would last:
// the stop wakes the wait, whether the stream is opening (its server has not answered yet) or has run dry
// while it plays.
TEST_F(VideoViewTest, StoppingOrDroppingAStreamWakesItsWaitForTheNetwork)
{
    // Nothing but the stop ends the wait before the watchdog lets the server go.
    OpenTimeout open(600.0);
    NetworkTimeout timeout(600.0);
    NetworkWaitSlice slice(600 * 1000);
    qxtest::LocalHttpsServer::Reply silent = videoReply(greyVideo(20));
    silent.delayMilliseconds = 600 * 1000;
    qxtest::LocalHttpsServer::Reply dry = videoReply(greyVideo(20));
    dry.holdAfterBytes = static_cast<long>(8 * kGreyFrameBytes); // seven whole frames
    struct Case
    {
        const char* what;
        qxtest::LocalHttpsServer::Reply reply;
        bool drop;
    };
    for (const Case& c : {Case{"opening, stopped", silent, false}, Case{"opening, dropped", silent, true},
                          Case{"run dry, stopped", dry, false}, Case{"run dry, dropped", dry, true}})
    {
        SCOPED_TRACE(c.what);
        qxtest::LocalHttpsServer server(false);
        ASSERT_TRUE(server.start()) << server.error();
        server.setReply("/v.y4m", c.reply);
        auto wrapper = std::make_unique<UIVideoViewWrapperIos>(&owner);
        wrapper->setURL(UIVideoViewWrapperIos::kSourceURL, server.url("/v.y4m"));
        wrapper->play();
        MoviePlayer* player = wrapper->moviePlayer();
        if (c.reply.holdAfterBytes >= 0)
        {
            stepUntil([&]() { return player->framesShown() >= 7; });
            ASSERT_EQ(player->framesShown(), 7);
        }
        else
        {
            stepUntil([&]() { return server.receivedCount() > 0; });
            ASSERT_TRUE(player->isOpening());
        }
        // Time for the thread to settle into a whole wait: one of libcurl's own timers of the connect may end
        // the first wait after it early.
        const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        stepUntil([&]() { return std::chrono::steady_clock::now() > later; });
        Watchdog watchdog(20.0, [&server]() { server.stop(); });
        if (c.drop)
            wrapper.reset();
        else
            wrapper->stop();
        EXPECT_FALSE(watchdog.fired()) << "the stop waited for the server";
    }
}

// A stream opens in the background and then plays as a file does; one stopped while it opens gives the open
// up without a notice, and plays when asked again.
TEST_F(VideoViewTest, AStreamPlaysOnceOpenAndStoppingWhileItOpensGivesItUp)
{
    qxtest::LocalHttpsServer server(false);
    ASSERT_TRUE(server.start()) << server.error();
    qxtest::LocalHttpsServer::Reply video;
    video.headers.emplace_back("Content-Type", "video/x-yuv4mpeg");
    video.body = readFile(kVideo);
    video.delayMilliseconds = 100;
    server.setReply("/colours.y4m", video);

    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceURL, server.url("/colours.y4m"));
    fillView(wrapper);
    wrapper.play();
    EXPECT_TRUE(wrapper.moviePlayer()->isOpening());
    wrapper.stop();
    EXPECT_FALSE(wrapper.moviePlayer()->isOpening());
    // Long enough for the open to have ended, had it gone on.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    stepUntil([&]() { return std::chrono::steady_clock::now() > later; });
    EXPECT_TRUE(owner.events.empty());
    EXPECT_FALSE(wrapper.moviePlayer()->hasFailed());

    wrapper.play();
    stepUntil([&]() { return !owner.events.empty(); });
    EXPECT_EQ(owner.events, (std::vector<int>{0}));
    // The picture waits for the stream to bring it: the first one shows in the frame it came.
    stepUntil([&]() { return wrapper.moviePlayer()->framesShown() > 0; });
    EXPECT_EQ(wrapper.moviePlayer()->framesShown(), 1);
    EXPECT_TRUE(PixelNear(centre(), PlatformHost::Pixel{255, 0, 0, 255}, 8));
    stepUntil([&]() { return owner.events.size() > 1; });
    EXPECT_EQ(owner.events, (std::vector<int>{0, 3}));
    EXPECT_EQ(wrapper.moviePlayer()->framesShown(), 4);
}

// A stream that runs dry while it plays holds up no frame of the game, whether its server stops sending,
// sends a byte now and then, or does so for the request a seek makes: the picture waits, and once the stream
// has brought too little over its network timeout it fails, reported as a source that cannot be played.
TEST_F(VideoViewTest, AStreamThatRunsDryHoldsUpNoFrameAndFails)
{
    NetworkTimeout timeout(1.0);
    const qxtest::LocalHttpsServer::Reply whole = videoReply(greyVideo(40));
    qxtest::LocalHttpsServer::Reply stall = whole;
    stall.holdAfterBytes = static_cast<long>(8 * kGreyFrameBytes);
    qxtest::LocalHttpsServer::Reply trickle = stall;
    trickle.trickleMilliseconds = 100;
    qxtest::LocalHttpsServer::Reply trickleAll = trickle;
    trickleAll.holdAfterBytes = 0;
    struct Case
    {
        const char* path;
        std::vector<qxtest::LocalHttpsServer::Reply> replies;
        bool seekBack;
    };
    const Case cases[] = {
        {"/stall.y4m", {stall}, false},
        {"/trickle.y4m", {trickle}, false},
        {"/trickle-after-seek.y4m", {whole, trickleAll}, true},
    };
    qxtest::LocalHttpsServer server(false);
    ASSERT_TRUE(server.start()) << server.error();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        server.setReplies(c.path, c.replies);
        owner.events.clear();
        UIVideoViewWrapperIos wrapper(&owner);
        wrapper.setURL(UIVideoViewWrapperIos::kSourceURL, server.url(c.path));
        fillView(wrapper);
        wrapper.play();
        MoviePlayer* player = wrapper.moviePlayer();
        ASSERT_NE(player, nullptr);
        const auto reported = [this]()
        { return std::find(owner.events.begin(), owner.events.end(), 4) != owner.events.end(); };
        double worst = 0.0;
        int shownBeforeTheSeek = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reported() && std::chrono::steady_clock::now() < end)
        {
            // The call that shows the first picture also makes its texture: GL work, not the network's.
            const bool pictureUp = player->framesShown() > 0;
            const auto start = std::chrono::steady_clock::now();
            player->update(1.0f / 60.0f);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = pictureUp ? std::max(worst, took) : worst;
            if (c.seekBack && shownBeforeTheSeek < 0 && player->framesShown() >= 3)
            {
                shownBeforeTheSeek = player->framesShown();
                wrapper.seekTo(0.0f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An update that waits on the network waits out its 1 s timeout; half of it leaves room for a loaded
        // machine's scheduling without letting a wait through.
        EXPECT_LT(worst, 0.5) << "an update waited on the network";
        EXPECT_EQ(owner.events, (std::vector<int>{0, 4}));
        EXPECT_TRUE(player->hasFailed());
        EXPECT_NE(player->errorText().find("fewer than"), std::string::npos) << player->errorText();
        EXPECT_GE(player->framesShown(), 3) << "the stream ran dry before it played";
        if (c.seekBack)
        {
            EXPECT_EQ(player->framesShown(), shownBeforeTheSeek) << "a frame came after the seek";
        }
    }
}

// Once its picture is up, a playing video's frames allocate nothing on the main thread, from a file or a
// stream, beyond what the GL driver takes for each picture's upload: the decoding thread fills buffers that
// go round.
TEST_F(VideoViewTest, PlayingFramesAllocateNothingOnTheMainThread)
{
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    const std::string video = greyVideo(30);
    TempFolder folder;
    qxtest::LocalHttpsServer server(false);
    ASSERT_TRUE(server.start()) << server.error();
    server.setReply("/grey.y4m", videoReply(video));
    struct Case
    {
        int source;
        std::string url;
    };
    for (const Case& c : {Case{UIVideoViewWrapperIos::kSourceFile, folder.write("grey.y4m", video)},
                          Case{UIVideoViewWrapperIos::kSourceURL, server.url("/grey.y4m")}})
    {
        SCOPED_TRACE(c.url);
        owner.events.clear();
        UIVideoViewWrapperIos wrapper(&owner);
        wrapper.setURL(c.source, c.url);
        wrapper.play();
        MoviePlayer* player = wrapper.moviePlayer();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player->framesShown() < 2 && std::chrono::steady_clock::now() < end)
        {
            player->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(player->framesShown(), 2);
        long upload = 0;
        {
            const std::vector<uint8_t> grey(kGreyWidth * kGreyHeight * 4, 0x80);
            qxtest::AllocationCounter bare;
            player->texture()->updateWithData(grey.data(), 0, 0, kGreyWidth, kGreyHeight);
            upload = bare.count();
        }
        const int shown = player->framesShown();
        qxtest::AllocationCounter counter;
        while (player->framesShown() < 20 && std::chrono::steady_clock::now() < end)
        {
            player->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_LE(counter.count(), upload * (player->framesShown() - shown));
        EXPECT_GE(player->framesShown(), 20);
        EXPECT_EQ(owner.events, (std::vector<int>{0}));
    }
}

// The program may end while views open streams over https (here stuck in the handshake, which libcurl goes
// on with at every wait): their threads are stopped before the libraries they use clean up, and nothing
// crashes on the way out.
TEST_F(VideoViewTest, TheProgramEndsCleanlyWhileStreamsOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // std::exit leaves them alive, as views nobody dropped.
            qxtest::SilentServer server;
            if (!server.start())
                std::exit(2);
            std::vector<std::unique_ptr<UIVideoViewWrapperIos>> views;
            for (int i = 0; i < 4; ++i)
            {
                views.push_back(std::make_unique<UIVideoViewWrapperIos>(&owner));
                views.back()->setURL(UIVideoViewWrapperIos::kSourceURL, server.url("/v.y4m", true));
                views.back()->play();
            }
            stepUntil([&]() { return server.accepted() == 4; });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
