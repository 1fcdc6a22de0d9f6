// The application object's launch, background and return, driven as the platform drives it.
#include "SceneTestSupport.h"

#include "engine/core/EventListenerCustom.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/StartUpPicture.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/scene/CTitleScene.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"

#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using scenetest::GameRunTest;

// A store that takes a payment and never answers: the purchase stays in progress.
class SilentStore : public CStoreService
{
public:
    bool canMakePayments() override { return true; }
    void loadProducts(const std::vector<std::string>&) override {}
    void startPayment(const std::string&) override {}
};

class AppLifecycleTest : public GameRunTest
{
protected:
    void TearDown() override
    {
        setStoreService(nullptr);
        GameRunTest::TearDown();
    }

    static bool framesRunning()
    {
        auto* director = dynamic_cast<engine::DisplayLinkDirector*>(engine::Director::getInstance());
        return director != nullptr && !director->isInvalid();
    }

    std::string userFile() const { return app->writablePath() + "user.dat"; }

    // Nothing loaded by an earlier test in this process.
    static void forgetLoadedData()
    {
        engine::SpriteFrameCache::destroyInstance();
        delete TSingleton<CSavedataUtility>::mpInstance;
        TSingleton<CSavedataUtility>::mpInstance = nullptr;
        delete TSingleton<CDatabase>::mpInstance;
        TSingleton<CDatabase>::mpInstance = nullptr;
    }

    // Launches and runs to the title, the splash's steps going on in a frame for that long, read on that
    // clock (null: the steady clock).
    bool launchToTheTitle(double stepTime, CSplashScene::Clock clock = nullptr)
    {
        CSplashScene::setStepTime(stepTime);
        CSplashScene::setClock(clock);
        launch();
        const bool reached = reach<CTitleScene>();
        CSplashScene::setStepTime(CSplashScene::kStepTime);
        CSplashScene::setClock(nullptr);
        return reached;
    }

    static std::vector<int> scheduledTags()
    {
        std::vector<int> tags;
        for (const CLocalNotificationRecorder::Entry& entry : CLocalNotificationRecorder::readEntries())
        {
            tags.push_back(entry.tag);
        }
        return tags;
    }
};

TEST_F(AppLifecycleTest, LaunchClearsLeftoverNotificationsBeforeAnyDataAndRunsTheSplashAtSixtyFrames)
{
    // What an earlier run left scheduled.
    scheduleLocalNotification("旧的通知", 3600, "", 1, 4);
    scheduleLocalNotification("旧的通知", 7200, "", 1, 5);
    ASSERT_EQ(scheduledTags().size(), 2u);

    launch();
    EXPECT_TRUE(scheduledTags().empty());
    EXPECT_EQ(getApplicationBadge(), 0);
    // Nothing of the game's data exists yet: the splash loads it on its second frame.
    EXPECT_EQ(TSingleton<CDatabase>::mpInstance, nullptr);
    EXPECT_NE(analytics().find("\"start\""), std::string::npos);

    const engine::Size design = engine::Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
    EXPECT_FLOAT_EQ(design.width, 640.0f);
    EXPECT_FLOAT_EQ(design.height, 960.0f);
    EXPECT_DOUBLE_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0 / 60);
    app->stepFrames(2); // the first frame after the frames start is an empty step
    EXPECT_NE(running<CSplashScene>(), nullptr);
}

// The start-up picture is on screen before any of the loading, and the loading goes in parts with the
// picture drawn again between them: no frame waits for the whole of it. With no time for more, a part is a
// step.
TEST_F(AppLifecycleTest, TheSplashIsDrawnBeforeTheLoadingAndAgainBetweenItsSteps)
{
    forgetLoadedData();

    struct SplashFrame
    {
        bool sheets;
        bool masterData;
        size_t steps;
        size_t warmUps;
        int64_t drawCalls;
        std::vector<uint8_t> corner;
    };
    std::vector<SplashFrame> frames;
    size_t stepCount = 0;
    size_t warmUpCount = 0;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    engine::EventListenerCustom* listener = events->addCustomEventListener(
        engine::Director::EVENT_AFTER_DRAW,
        [&](engine::EventCustom*)
        {
            if (CSplashScene* splash = running<CSplashScene>())
            {
                engine::SpriteFrameCache* sheets = engine::SpriteFrameCache::getInstance();
                std::vector<uint8_t> corner;
                app->readPixels(0, 0, 2, 2, corner);
                frames.push_back({sheets->getSpriteFrameByName("chara_100_0_0.png") != nullptr,
                                  TSingleton<CDatabase>::mpInstance != nullptr, splash->getLoadingStepsDone(),
                                  splash->getWarmUpsDone(),
                                  engine::Director::getInstance()->getRenderer()->getDrawnBatches(), corner});
                stepCount = splash->getLoadingStepCount();
                warmUpCount = splash->getWarmUpCount();
            }
        });
    const bool reached = launchToTheTitle(0.0);
    events->removeEventListener(listener);
    ASSERT_TRUE(reached);

    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(frames.front().sheets);
    EXPECT_FALSE(frames.front().masterData);
    EXPECT_EQ(frames.front().steps, 0u);
    // A frame drawn with the sheets loaded and the master data not yet made.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const SplashFrame& frame) { return frame.sheets && !frame.masterData; }));
    EXPECT_GT(stepCount, 1u);
    for (size_t i = 1; i < frames.size(); ++i)
    {
        EXPECT_LE(frames[i].steps, frames[i - 1].steps + 1) << "frame " << i;
    }
    EXPECT_EQ(frames.back().steps, stepCount);
    EXPECT_TRUE(frames.back().masterData);
    // The states the title draws in are built before it comes.
    EXPECT_GT(warmUpCount, 0u);
    EXPECT_EQ(frames.back().warmUps, warmUpCount);
    // Something besides the picture is drawn on some frame of the splash (a colour layer, so the fade to the
    // title does not build the first one's shader); hidden under the picture, it leaves the picture as it
    // was.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [&](const SplashFrame& frame)
                            { return frame.drawCalls > frames.front().drawCalls; }));
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(),
                            [&](const SplashFrame& frame) { return frame.corner == frames.front().corner; }));
}

// Quick steps share a frame while it has time for them, and no more: on a clock that moves 4 ms at each
// reading, a frame of 10 ms runs at most three. The loading takes fewer frames than it has steps, and it is
// all done, the warm-ups too, before the title.
TEST_F(AppLifecycleTest, TheSplashRunsQuickStepsTogether)
{
    forgetLoadedData();

    std::vector<size_t> stepsDone;
    size_t stepCount = 0;
    size_t warmUpsDone = 0;
    size_t warmUpCount = 0;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    engine::EventListenerCustom* listener =
        events->addCustomEventListener(engine::Director::EVENT_AFTER_DRAW,
                                       [&](engine::EventCustom*)
                                       {
                                           if (CSplashScene* splash = running<CSplashScene>())
                                           {
                                               stepsDone.push_back(splash->getLoadingStepsDone());
                                               stepCount = splash->getLoadingStepCount();
                                               warmUpsDone = splash->getWarmUpsDone();
                                               warmUpCount = splash->getWarmUpCount();
                                           }
                                       });
    const bool reached = launchToTheTitle(0.010,
                                          []
                                          {
                                              static std::chrono::steady_clock::time_point now;
                                              return now += std::chrono::milliseconds(4);
                                          });
    events->removeEventListener(listener);
    ASSERT_TRUE(reached);

    ASSERT_FALSE(stepsDone.empty());
    EXPECT_EQ(stepsDone.back(), stepCount);
    size_t framesWithSteps = 0;
    size_t most = 0;
    for (size_t i = 1; i < stepsDone.size(); ++i)
    {
        const size_t done = stepsDone[i] - stepsDone[i - 1];
        framesWithSteps += done > 0 ? 1 : 0;
        most = std::max(most, done);
    }
    EXPECT_GE(most, 2u);
    EXPECT_LE(most, 3u);
    EXPECT_LT(framesWithSteps, stepCount);
    EXPECT_GT(warmUpCount, 0u);
    EXPECT_EQ(warmUpsDone, warmUpCount);
}

// The first frame waits for no more picture than it shows: the start-up picture of its own, not a sheet the
// size of the screen twice over, and drawn four times as large it keeps its pixels sharp.
TEST_F(AppLifecycleTest, TheSplashsFirstFrameDecodesOnlyItsSmallPicture)
{
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    textures->removeAllTextures();

    unsigned long firstFrameKilobytes = 0;
    bool drawn = false;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    engine::EventListenerCustom* listener =
        events->addCustomEventListener(engine::Director::EVENT_AFTER_DRAW,
                                       [&](engine::EventCustom*)
                                       {
                                           if (drawn || running<CSplashScene>() == nullptr)
                                               return;
                                           drawn = true;
                                           const std::string info = textures->getCachedTextureInfo();
                                           const size_t total = info.rfind("textures, for ");
                                           ASSERT_NE(total, std::string::npos) << info;
                                           firstFrameKilobytes = std::stoul(info.substr(total + 14));
                                       });
    launch();
    app->stepFrames(2); // the first frame after the frames start is an empty step
    events->removeEventListener(listener);
    ASSERT_TRUE(drawn);
    // The picture and the small smooth sheet; the screen-sized picture alone was 8 MB in a 1024 x 2048 sheet.
    EXPECT_LT(firstFrameKilobytes, 1024u);

    // The sky at the top and the sun's middle (picture row 92 of 284, the picture's top 88 pixels above the
    // screen's); each picture pixel is four screen rows alike, the picture's bottom 88 pixels below the
    // screen.
    using Pixel = engine::PlatformHost::Pixel;
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(10, 959), Pixel{0x7a, 0xc8, 0xff, 255}, 2));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(320, 960 + 88 - 4 * 92 - 2), Pixel{0xff, 0xe8, 0x90, 255}, 2));
    std::vector<uint8_t> column;
    ASSERT_TRUE(app->readPixels(200, 0, 1, 960, column));
    for (size_t first = 0; first + 4 <= 960; first += 4)
    {
        for (size_t row = first + 1; row < first + 4; ++row)
        {
            ASSERT_TRUE(std::equal(&column[row * 4], &column[row * 4 + 4], &column[first * 4]))
                << "row " << row;
        }
    }
}

// A window shows the start-up picture before its GL context exists, and the splash's first frame replaces it:
// the two must be the same picture, pixel for pixel, or the start would visibly jump.
TEST_F(AppLifecycleTest, TheSplashsFirstFrameIsTheWindowsStartUpPicture)
{
    const std::vector<uint32_t> picture =
        engine::StartUpPicture::load(CSplashScene::kStartUpPicture, 640, 960);
    ASSERT_EQ(picture.size(), 640u * 960u);
    launch();
    app->stepFrames(2); // the first frame after the frames start is an empty step
    ASSERT_NE(running<CSplashScene>(), nullptr);
    std::vector<uint8_t> frame;
    ASSERT_TRUE(app->readPixels(0, 0, 640, 960, frame));
    int differing = 0;
    for (int y = 0; y < 960; ++y)
    {
        for (int x = 0; x < 640; ++x)
        {
            // GL's rows go up from the bottom, the picture's down from the top.
            const uint8_t* drawn = &frame[(static_cast<size_t>(959 - y) * 640 + x) * 4];
            const uint32_t shown = picture[static_cast<size_t>(y) * 640 + x];
            const uint32_t rgb = (uint32_t{drawn[0]} << 16) | (uint32_t{drawn[1]} << 8) | drawn[2];
            if (rgb != shown && differing++ < 5)
            {
                ADD_FAILURE() << "at " << x << "," << y << ": drawn " << std::hex << rgb << ", shown "
                              << shown;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// The sheets' pictures are decoded off the frame: each becomes a texture on an earlier frame than the one
// that reads its sheet, and no frame makes more than one picture into a texture.
TEST_F(AppLifecycleTest, TheSplashDecodesItsPicturesAheadAndUploadsOneAFrame)
{
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    textures->removeAllTextures();
    // However slow the loader is here, the sheets wait for it.
    CSplashScene::setDecodeWaitFrames(1000000);

    std::vector<std::string> pictures;
    for (const char* sheet : CSplashScene::kSheets)
    {
        const std::string name(sheet);
        pictures.push_back(name.substr(0, name.rfind('.')) + ".png");
    }
    for (const char* name : CSplashScene::kPixelTextures)
    {
        if (std::find(pictures.begin(), pictures.end(), name) == pictures.end())
            pictures.emplace_back(name);
    }
    struct SplashFrame
    {
        std::vector<bool> uploaded;
        bool characterFrames;
    };
    std::vector<SplashFrame> frames;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    engine::EventListenerCustom* listener = events->addCustomEventListener(
        engine::Director::EVENT_AFTER_DRAW,
        [&](engine::EventCustom*)
        {
            if (running<CSplashScene>() == nullptr)
                return;
            SplashFrame frame;
            for (const std::string& picture : pictures)
                frame.uploaded.push_back(textures->getTextureForKey(picture) != nullptr);
            frame.characterFrames =
                engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("chara_100_0_0.png") != nullptr;
            frames.push_back(frame);
        });
    launch();
    const bool reached = reach<CTitleScene>(100000);
    events->removeEventListener(listener);
    CSplashScene::setDecodeWaitFrames(120);
    ASSERT_TRUE(reached);
    ASSERT_FALSE(frames.empty());

    for (size_t p = 0; p < pictures.size(); ++p)
    {
        SCOPED_TRACE(pictures[p]);
        EXPECT_TRUE(frames.back().uploaded[p]);
    }
    for (size_t i = 1; i < frames.size(); ++i)
    {
        int made = 0;
        for (size_t p = 0; p < pictures.size(); ++p)
            made += frames[i].uploaded[p] && !frames[i - 1].uploaded[p];
        EXPECT_LE(made, 1) << "frame " << i;
    }
    // The character sheet's picture stood ready before its frames were read.
    const size_t character = 1;
    ASSERT_EQ(pictures[character], "characterAtlas.png");
    const auto read =
        std::find_if(frames.begin(), frames.end(), [](const SplashFrame& f) { return f.characterFrames; });
    ASSERT_NE(read, frames.end());
    ASSERT_NE(read, frames.begin());
    EXPECT_TRUE(std::prev(read)->uploaded[character]);
}

TEST_F(AppLifecycleTest, WithTheGameServerDownTheTitleIsStillReachedAndUsable)
{
    startServer();
    server.stop(); // the settings still point at its closed ports
    launch();
    ASSERT_TRUE(reach<CTitleScene>());
    // The sign-in's failure answers later, while the title runs; the title stays and takes touches.
    ASSERT_TRUE(stepUntil([] { return running<CTitleScene>()->isTransitionAllowed(); }));
    app->stepFrames(120);
    EXPECT_NE(running<CTitleScene>(), nullptr);
    EXPECT_TRUE(save()->isLoaded());
}

TEST_F(AppLifecycleTest, SplashSignsInAndAsksForTheInterstitialFrequency)
{
    startServer();
    server.setFrequencyText("4");
    launch();
    ASSERT_TRUE(reach<CTitleScene>());
    ASSERT_TRUE(stepUntil([this] { return !server.requestsTo(qxtest::LocalGameServer::kLogin).empty(); }));
    EXPECT_TRUE(stepUntil([] { return CSavedataUtility::sharedSavedataConfig()->getPopFreq() == 4; }));
}

TEST_F(AppLifecycleTest, BackgroundBeforeTheBasicTutorialWritesNothingButStillCounts)
{
    AppDelegate* application = launch();
    ASSERT_TRUE(reach<CTitleScene>());
    ASSERT_FALSE(save()->isBasicTutorialDone());
    save()->getSavedataUser()->setWing(5); // a change that would be saved

    application->applicationDidEnterBackground();
    EXPECT_FALSE(fileExists(userFile()));
    EXPECT_TRUE(scheduledTags().empty());
    EXPECT_TRUE(application->hasBeenInBackground());
    EXPECT_FALSE(framesRunning());

    // The return after that pass signs in again (the flag is set) and restarts the frames.
    startServer();
    application->applicationWillEnterForeground();
    EXPECT_TRUE(framesRunning());
    EXPECT_TRUE(stepUntil([this] { return !server.requestsTo(qxtest::LocalGameServer::kLogin).empty(); }));
}

TEST_F(AppLifecycleTest, BackgroundAfterTheBasicTutorialSavesAndSchedulesAndReturnCancels)
{
    AppDelegate* application = launch();
    ASSERT_TRUE(reach<CTitleScene>());
    save()->getSavedataUser()->setTutorialFlag(9, true);
    save()->getSavedataUser()->setWing(321);

    application->applicationDidEnterBackground();
    ASSERT_TRUE(fileExists(userFile()));
    EXPECT_EQ(scheduledTags(), (std::vector<int>{4, 5}));

    // What was written is what the next launch reads.
    CSavedataUtility reread;
    reread.load();
    EXPECT_EQ(reread.getSavedataUser()->getWing(), 321u);

    application->applicationWillEnterForeground();
    EXPECT_TRUE(scheduledTags().empty());
}

TEST_F(AppLifecycleTest, PurchaseInProgressLeavesOnlyTheFrameLoopToStopAndStart)
{
    AppDelegate* application = launch();
    ASSERT_TRUE(reach<CTitleScene>());
    save()->getSavedataUser()->setTutorialFlag(9, true);
    SilentStore store;
    setStoreService(&store);
    CPurchaseManager::getInstance()->startPayment(CPurchaseManager::getProductId(0));
    ASSERT_TRUE(CPurchaseManager::getInstance()->isBusy());

    application->applicationDidEnterBackground();
    EXPECT_FALSE(framesRunning());
    EXPECT_FALSE(fileExists(userFile()));
    EXPECT_FALSE(application->hasBeenInBackground());

    application->applicationWillEnterForeground();
    EXPECT_TRUE(framesRunning());
    CPurchaseManager::getInstance()->finishProcess();
}

TEST_F(AppLifecycleTest, EndingTheProcessRunsTheBackgroundPassOnce)
{
    AppDelegate* application = launch();
    ASSERT_TRUE(reach<CTitleScene>());
    save()->getSavedataUser()->setTutorialFlag(9, true);

    application->applicationWillTerminate();
    ASSERT_TRUE(fileExists(userFile()));
    EXPECT_TRUE(application->isInBackground());

    // Closing the window already ran the pass: ending then writes nothing more.
    std::remove(userFile().c_str());
    application->applicationWillTerminate();
    EXPECT_FALSE(fileExists(userFile()));
}

// Every way out closes the audio device (left open, the audio library complains at exit): a stop signal,
// and a closed window, whose background pass has already run.
TEST_F(AppLifecycleTest, EndingTheProcessClosesTheAudioDevice)
{
    AppDelegate* application = launch();
    ASSERT_TRUE(reach<CTitleScene>());
    for (const bool windowClosedFirst : {false, true})
    {
        SCOPED_TRACE(windowClosedFirst ? "window closed" : "stop signal");
        if (windowClosedFirst)
        {
            application->applicationWillEnterForeground();
            // An effect opens the device again.
            playSE(SoundEffect::kClick);
        }
        // The effects loaded at start-up opened it.
        ALCcontext* context = alcGetCurrentContext();
        ASSERT_NE(context, nullptr);
        ALCdevice* device = alcGetContextsDevice(context);
        ASSERT_NE(device, nullptr);
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        ASSERT_EQ(alcGetError(device), ALC_NO_ERROR);
        EXPECT_GT(frequency, 0);

        if (windowClosedFirst)
        {
            application->applicationDidEnterBackground();
        }
        application->applicationWillTerminate();
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        // A device no longer open is refused by the library.
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        EXPECT_EQ(alcGetError(device), ALC_INVALID_DEVICE);
    }
}

} // namespace
