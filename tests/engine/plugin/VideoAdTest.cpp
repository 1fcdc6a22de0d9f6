/*
 * Drives the video ad chain without a device: calls enter AdColonyAdsManager, pass to the plug-in
 * loaded by class name, and end in VideoAdClient, which plays a scripted ad. Reports travel back
 * to a listener that writes each one down as text, so a test can compare whole sequences, order
 * included. Tests step frames to let time pass, and the expected lists depend on the half-second
 * load delay and one-second ad that the fixture scripts. Class registrations, settings and
 * singletons are shared by the process, so each test has to start from a reset plug-in layer.
 */
#include "PluginTestSupport.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/plugin/platform/AdsAdColony.h"
#include "engine/plugin/platform/AdsWrapper.h"
#include "engine/plugin/protocols/PluginUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gmock/gmock.h>

#include <thread>

using namespace engine;
using namespace engine::plugin;
using namespace plugintest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Flattens every callback into one line of text in a single list, so that the order across
// different kinds of report can be checked as well as their contents. Tests that need to react
// inside a callback derive from it.
class RecordingListener : public AdColonyAdsListener
{
public:
    void onAvailabilityChange(bool available, const char* zoneId, const char* message) override
    {
        // The zone and message are appended as C strings, so neither may be null. A ready zone vz1
        // gives "available 1 vz1 onAdAvailabilityChange:1 inZone:vz1".
        add(std::string("available ") + (available ? "1 " : "0 ") + zoneId + " " + message);
    }
    void onAdColonyV4VCReward(bool success, const char* currencyName, int amount) override
    {
        add(std::string("reward ") + (success ? "1 " : "0 ") + currencyName + " " + std::to_string(amount));
    }
    void onAdStarted() override { add("started"); }
    void onAdFinished(bool shown) override { add(shown ? "finished 1" : "finished 0"); }

    void add(const std::string& event)
    {
        events.push_back(event);
        // The flag stays set once any report arrives on another thread; take() does not clear it,
        // so one check at the end of a test covers all the reports before it.
        if (std::this_thread::get_id() != mainThread)
        {
            offMainThread = true;
        }
    }

    // Hands over the events so far and leaves the list empty by swapping, so the next check sees
    // just what arrived since this one.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<std::string> events;
    // Captured when the listener is constructed, so it has to be created on the thread that runs
    // the test.
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
};

class VideoAdTest : public qxtest::HeadlessAppTest
{
protected:
    // The script must be in place before a test configures the manager, since it sets the timing
    // the tests count on. With a 0.5 s load and a 1 s ad, run(0.6) steps 36 frames and reaches
    // availability, run(0.1) steps 6 and sees the start, and a further run(1.0) passes the end.
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        resetPluginLayer();
        registerFakes();
        VideoAdClient::ZoneScript script;
        script.availableAfter = 0.5f;
        script.playSeconds = 1.0f;
        script.currencyName = "Stamina";
        script.rewardAmount = 5;
        VideoAdClient::getInstance()->setDefaultScript(script);
    }
    // The plug-in layer is reset before the fakes are unregistered, and the base fixture goes down
    // last, in the reverse order of SetUp().
    void TearDown() override
    {
        resetPluginLayer();
        unregisterFakes();
        // Two tests put a fake or a null creator under this name. Registering the real one again
        // keeps that from reaching the next test.
        PluginFactory::registerClass("AdsAdColony", &AdsAdColony::create);
        PlatformSettings::reset();
        HeadlessAppTest::TearDown();
    }

    // Follows the manager's protocol object to the platform object kept in its plug-in data. The
    // result is null when no plug-in was loaded, and also when a different class, such as FakeAds,
    // is registered under the name, because the cast then fails.
    static AdsAdColony* platformPlugin()
    {
        ProtocolAds* ads = AdColonyAdsManager::getAdsPlugin();
        _PluginOCData* data = ads ? PluginUtils::findPluginData(ads) : nullptr;
        return data ? dynamic_cast<AdsAdColony*>(data->obj) : nullptr;
    }

    void configure(const std::string& zone = "vz1")
    {
        AdColonyAdsManager* manager = AdColonyAdsManager::getInstance();
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_NE(manager, nullptr);
        manager->setDebugMode(false);
        // The application id is read from the settings at this moment, so a test that wants its
        // own id has to set it before calling configure().
        manager->configure("version:1.0", AdColonyAdsManager::getApplicationIdSetting().c_str(), {zone},
                           &listener);
    }

    // Seconds of frames at 60 per second.
    void run(double seconds) { app->stepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    RecordingListener listener;
};

// Looks at the manager alone: the fake records the dictionary it receives, so the expected text
// shows the exact keys and values that the manager builds from its typed arguments.
TEST_F(VideoAdTest, ManagerPassesTheGamesCallsAsDictionaries)
{
    // Stand a recording class in for the video plug-in.
    PluginFactory::registerClass("AdsAdColony", &FakeAds::create);
    // The class is looked up when the manager is first created, so the fake has to be registered
    // before this call.
    AdColonyAdsManager* manager = AdColonyAdsManager::getInstance();
    ASSERT_NE(AdColonyAdsManager::getAdsPlugin(), nullptr);

    struct Case
    {
        std::vector<std::string> zones;
        const char* joined;
    };
    const Case cases[] = {{{"z1", "z2", "z3"}, "z1,z2,z3"}, {{"z1"}, "z1"}, {{}, ""}};
    for (const Case& c : cases)
    {
        calls().clear();
        manager->configure("version:2.1", "app123", c.zones, &listener);
        // Keys appear in alphabetical order, and the zones are joined by commas without spaces:
        // {"z1", "z2", "z3"} becomes z1,z2,z3.
        EXPECT_THAT(calls(),
                    ElementsAre(std::string("config AdColonyAppID=app123;AdColonyClientOptions=version:2.1;"
                                            "AdColonyZoneIDs=") +
                                c.joined));
    }
    EXPECT_EQ(manager->getListener(), &listener);

    calls().clear();
    // The manager itself adds the v4vc type, so a game's call asks for a rewarded video without
    // naming one. The booleans become the words true and false.
    manager->showVideoAd("z1", false, false);
    manager->showVideoAd("z2", true, false);
    EXPECT_THAT(calls(),
                ElementsAre("show AdColonyAdType=v4vc;AdColonyZoneID=z1;withConfirmationDialog=false;"
                            "withResultsDialog=false @0",
                            "show AdColonyAdType=v4vc;AdColonyZoneID=z2;withConfirmationDialog=true;"
                            "withResultsDialog=false @0"));
    calls().clear();
    // The manager hands the false on unchanged. That the platform plug-in logs regardless is its
    // own doing, checked in the debug mode test below.
    manager->setDebugMode(false);
    EXPECT_THAT(calls(), ElementsAre("debug off"));
}

TEST_F(VideoAdTest, WithoutThePluginCallsDoNothingButTheListenerIsKept)
{
    // A null creator makes the class impossible to load, while the manager itself must still be
    // created.
    PluginFactory::registerClass("AdsAdColony", nullptr);
    ::testing::internal::CaptureStdout();
    // The load message is printed while the manager is being created, so the capture has to
    // surround this first call.
    AdColonyAdsManager* manager = AdColonyAdsManager::getInstance();
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(text, HasSubstr("Unable to load class 'AdsAdColony'."));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(AdColonyAdsManager::getAdsPlugin(), nullptr);
    manager->setDebugMode(true);
    manager->configure("o", "a", {"z"}, &listener);
    manager->showVideoAd("z", false, false);
    EXPECT_EQ(manager->getListener(), &listener);
    // Three seconds are 180 frames, well past the 0.5 s delay after which a working plug-in would
    // have reported availability.
    run(3);
    EXPECT_TRUE(listener.events.empty());
}

// Walks one zone through its full cycle: loading, ready, playing, rewarded, finished, unavailable
// and ready again. Reports arrive in later frames, not inside the call that caused them.
TEST_F(VideoAdTest, RewardedVideoReportsInOrderOnTheMainThread)
{
    configure("vz1");
    EXPECT_TRUE(listener.events.empty()) << "nothing arrives inside the call";
    run(0.25);
    EXPECT_TRUE(listener.events.empty()) << "availability comes after the client's delay";
    // 15 frames have passed and 30 more make 0.75 s, which is beyond the 0.5 s load delay.
    run(0.5);
    EXPECT_THAT(listener.take(), ElementsAre("available 1 vz1 onAdAvailabilityChange:1 inZone:vz1"));

    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false);
    EXPECT_TRUE(listener.events.empty());
    const VideoAdClient::PlayRequest& request = VideoAdClient::getInstance()->getLastPlayRequest();
    EXPECT_TRUE(request.rewarded);
    EXPECT_FALSE(request.prePopup);
    EXPECT_FALSE(request.postPopup);
    run(0.1);
    EXPECT_THAT(listener.take(), ElementsAre("started"));
    EXPECT_TRUE(platformPlugin()->videoAdCurrentlyRunning());
    // Playing began within the previous 0.1 s, so 1.1 s after the request the one-second ad is
    // over. The reward must come before the finish, and the zone becomes unavailable after both.
    run(1.0);
    EXPECT_THAT(listener.take(), ElementsAre("reward 1 Stamina 5", "finished 1",
                                             "available 0 vz1 onAdAvailabilityChange:0 inZone:vz1"));
    // The zone loads again after being played, with the same 0.5 s delay, so 0.6 s brings it back.
    run(0.6);
    EXPECT_THAT(listener.take(), ElementsAre("available 1 vz1 onAdAvailabilityChange:1 inZone:vz1"));
    EXPECT_FALSE(listener.offMainThread);
}

// The ad has a window of its own, created hidden at configuration. While it plays, that window is
// key and the game's window has no root view controller; afterwards both are put back.
TEST_F(VideoAdTest, AdWindowIsUpOnlyWhileTheAdPlays)
{
    configure();
    AdsAdColony* plugin = platformPlugin();
    ASSERT_NE(plugin, nullptr);
    PluginWindow* game = PluginWindow::getApplicationWindow();
    ASSERT_NE(plugin->videoWindow(), nullptr);
    EXPECT_TRUE(plugin->videoWindow()->isHidden());
    EXPECT_TRUE(game->isKeyWindow());
    EXPECT_NE(game->getRootViewController(), nullptr);
    run(0.6);

    // What the game sees when it hears "started": the ad's window is already up.
    struct Probe : RecordingListener
    {
        AdsAdColony* plugin = nullptr;
        bool upAtStart = false;
        bool upAtFinish = false;
        // The state is sampled inside the callback, because checking after run() could not tell
        // whether the windows switched before or after the report.
        void onAdStarted() override
        {
            upAtStart = !plugin->videoWindow()->isHidden() && plugin->videoWindow()->isKeyWindow() &&
                        !PluginWindow::getApplicationWindow()->getRootViewController();
        }
        void onAdFinished(bool) override { upAtFinish = !plugin->videoWindow()->isHidden(); }
    } probe;
    probe.plugin = plugin;
    // This swaps the listener on a zone that is already loaded. The show follows with no frame
    // between, so configuring the same zone again must keep it ready.
    AdColonyAdsManager::getInstance()->configure("o", "a", {"vz1"}, &probe);
    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false);
    run(0.1);
    EXPECT_TRUE(probe.upAtStart);
    EXPECT_TRUE(plugin->videoWindow()->isTakingTouches());
    run(1.0);
    EXPECT_TRUE(probe.upAtFinish) << "the game hears the end before the windows switch back";
    EXPECT_TRUE(plugin->videoWindow()->isHidden());
    EXPECT_FALSE(plugin->videoWindow()->isTakingTouches());
    EXPECT_TRUE(game->isKeyWindow());
    EXPECT_NE(game->getRootViewController(), nullptr);
}

// Counts touches that reach a scene listener before, during and after an ad. The count goes 1, 1,
// 2, so the tap during the ad is lost to the game and not delivered later.
TEST_F(VideoAdTest, GameGetsNoTouchesWhileTheAdPlays)
{
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    int began = 0;
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    touches->onTouchEnded = [](Touch*, Event*) {};
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, scene);
    configure();
    run(0.6);
    // Each tap ends the touch it began, so none is still down when the ad window appears or goes
    // away.
    auto tap = [&](intptr_t id) {
        app->touchesBegan({EAGLTouch{id, 100, 100}});
        app->touchesEnded({EAGLTouch{id, 100, 100}});
    };
    tap(1);
    EXPECT_EQ(began, 1);

    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false);
    run(0.1);
    tap(2);
    EXPECT_EQ(began, 1) << "the ad's window takes the touch";
    run(1.0);
    tap(3);
    EXPECT_EQ(began, 2);
}

// An interactive run draws a plain rectangle where the ad would be. Sampling one point well inside
// the view and one near its corner shows that it covers the scene, and the green background must
// return afterwards.
TEST_F(VideoAdTest, InteractiveRunsShowAPlaceholderRectangle)
{
    PlatformSettings::setInteractive(true);
    Scene* scene = Scene::create();
    LayerColor* background = LayerColor::create(Color4B(0, 200, 0, 255));
    scene->addChild(background);
    Director::getInstance()->runWithScene(scene);
    configure();
    run(0.6);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(320, 480), {0, 200, 0, 255}));

    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false);
    run(0.1);
    EXPECT_NE(platformPlugin()->videoWindow()->getPlaceholder(), nullptr);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(320, 480), {48, 48, 56, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(2, 2), {48, 48, 56, 255}));
    run(1.0);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(320, 480), {0, 200, 0, 255}));
}

TEST_F(VideoAdTest, PlayingAnUnavailableZoneFinishesUnshown)
{
    configure("vz1");
    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false); // still loading
    // This zone was never configured, whereas the one above has not finished loading. Both count
    // as unavailable, and each request gets its own "finished 0" in a later frame.
    AdColonyAdsManager::getInstance()->showVideoAd("nozone", true, true);
    EXPECT_TRUE(listener.events.empty());
    run(0.1);
    EXPECT_THAT(listener.take(), ElementsAre("finished 0", "finished 0"));
    // The windows were never switched, and the finish leaves them as they were.
    EXPECT_TRUE(platformPlugin()->videoWindow()->isHidden());
    EXPECT_NE(PluginWindow::getApplicationWindow()->getRootViewController(), nullptr);
}

// A game may ask again from within onAdFinished(). Each new request must be queued and answered,
// even though it is made while an earlier answer is being delivered.
TEST_F(VideoAdTest, RetryFromInsideTheFailureReportIsAnsweredToo)
{
    struct Retrying : RecordingListener
    {
        int retries = 2;
        void onAdFinished(bool shown) override
        {
            RecordingListener::onAdFinished(shown);
            // With retries at 2, the first two reports each ask again and the third does not,
            // which makes three reports in all.
            if (retries-- > 0)
            {
                AdColonyAdsManager::getInstance()->showVideoAd("nozone", false, false);
            }
        }
    } retrying;
    AdColonyAdsManager::getInstance()->configure("o", "a", {"vz1"}, &retrying);
    AdColonyAdsManager::getInstance()->showVideoAd("nozone", false, false);
    run(0.2);
    EXPECT_THAT(retrying.take(), ElementsAre("finished 0", "finished 0", "finished 0"));
}

TEST_F(VideoAdTest, AdTypeSelectsTheVariantIgnoringCase)
{
    configure("vz1");
    run(0.6);
    listener.take();
    // Goes past the manager to the plug-in, because the manager fills in v4vc itself and could not
    // send the other types.
    ProtocolAds* ads = AdColonyAdsManager::getAdsPlugin();
    struct Case
    {
        const char* type; // null: absent
        bool rewarded;
    };
    const Case cases[] = {{"V4VC", true}, {"v4Vc", true}, {"interstitial", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        // The dialog flags also ignore case, but only the word true counts: "TRUE" switches the
        // first popup on and "yes" leaves the second off.
        StringMap info{
            {"AdColonyZoneID", "vz1"}, {"withConfirmationDialog", "TRUE"}, {"withResultsDialog", "yes"}};
        if (c.type)
        {
            info["AdColonyAdType"] = c.type;
        }
        ads->showAds(info, 3);
        const auto& request = VideoAdClient::getInstance()->getLastPlayRequest();
        EXPECT_EQ(request.rewarded, c.rewarded) << (c.type ? c.type : "none");
        if (c.rewarded)
        {
            EXPECT_TRUE(request.prePopup);
            EXPECT_FALSE(request.postPopup);
        }
        run(1.2);
        const auto events = listener.take();
        EXPECT_EQ(std::count(events.begin(), events.end(), "reward 1 Stamina 5"), c.rewarded ? 1 : 0);
        EXPECT_EQ(std::count(events.begin(), events.end(), "finished 1"), 1);
        // Lets the zone load again, since the next case needs it ready. The reports from that wait
        // are then thrown away so they do not enter its counts.
        run(0.6);
        listener.take();
    }
}

// An ad can fail after its window is up. The game must then hear "finished 0" and get its window,
// key status and root view controller back within the same call.
TEST_F(VideoAdTest, UnshownAttemptRestoresTheWindowsAndSaysSo)
{
    configure("vz1");
    run(0.6);
    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false);
    run(0.1);
    listener.take();
    // The client gives up on an ad that is already up.
    platformPlugin()->onAdAttemptFinished(false, "vz1");
    EXPECT_THAT(listener.take(), ElementsAre("finished 0"));
    EXPECT_TRUE(platformPlugin()->videoWindow()->isHidden());
    EXPECT_TRUE(PluginWindow::getApplicationWindow()->isKeyWindow());
    EXPECT_NE(PluginWindow::getApplicationWindow()->getRootViewController(), nullptr);
}

// Calls the report functions directly, with no frame stepped after configure(), so the client's
// own availability report cannot arrive and an empty list means every result was dropped.
TEST_F(VideoAdTest, ResultsBeforeAListenerAndUnknownCodesAreDropped)
{
    AdColonyAdsManager::getInstance();
    AdsAdColony* plugin = platformPlugin();
    ASSERT_NE(plugin, nullptr);
    // Nothing registered yet.
    AdColonyAdsWrapper::onPlayerGetPoints(plugin, "vz1", true, "Stamina", 5);
    AdColonyAdsWrapper::onAdsResult(plugin, "vz1", 2, "x");
    configure();
    for (int code : {-1, 5, 99})
    {
        AdColonyAdsWrapper::onAdsResult(plugin, "vz1", code, "x");
    }
    EXPECT_TRUE(listener.events.empty());
    // The zone-less reports are not the video manager's.
    AdsWrapper::onAdsResult(plugin, 0, "x");
    AdsWrapper::onPlayerGetPoints(plugin, 3);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(VideoAdTest, DebugModeAlwaysSwitchesTheLogOnAndKeepsIdsOut)
{
    // Both ids contain the same marker word, so a single search of the captured output covers the
    // two of them.
    PlatformSettings::setValue("AdColonyAppID", "appsecret1234567890ab");
    configure("vzsecretzone12345678");
    AdsAdColony* plugin = platformPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->debug()) << "setDebugMode(false) still switches it on";
    EXPECT_EQ(VideoAdClient::getInstance()->getAppId(), "appsecret1234567890ab");

    ::testing::internal::CaptureStdout();
    AdColonyAdsManager::getInstance()->configure("o", "appsecret1234567890ab", {"vzsecretzone12345678"},
                                                 &listener);
    run(0.6);
    AdColonyAdsManager::getInstance()->showVideoAd("vzsecretzone12345678", false, false);
    run(1.2);
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(text, HasSubstr("configDeveloperInfo"));
    EXPECT_THAT(text, HasSubstr("onAdStarted"));
    EXPECT_THAT(text, Not(HasSubstr("secret")));
}

TEST_F(VideoAdTest, IdsComeFromTheSettings)
{
    const std::string appId = AdColonyAdsManager::getApplicationIdSetting();
    const std::string zoneId = AdColonyAdsManager::getZoneIdSetting();
    // 21 characters are "app" plus 18 more, and 20 are "vz" plus 18. Only this shape is checked,
    // not the ids themselves.
    EXPECT_EQ(appId.size(), 21u);
    EXPECT_EQ(appId.substr(0, 3), "app");
    EXPECT_EQ(zoneId.size(), 20u);
    EXPECT_EQ(zoneId.substr(0, 2), "vz");

    PlatformSettings::setValue("AdColonyAppID", "appfromsettings");
    ::setenv("QX_SETTING_AdColonyZoneID", "vzfromenvironment", 1);
    // One value comes from setValue() and the other from an environment variable with the
    // QX_SETTING_ prefix. The variable belongs to the whole process, so it is removed right after
    // these reads.
    EXPECT_EQ(AdColonyAdsManager::getApplicationIdSetting(), "appfromsettings");
    EXPECT_EQ(AdColonyAdsManager::getZoneIdSetting(), "vzfromenvironment");
    ::unsetenv("QX_SETTING_AdColonyZoneID");

    configure(AdColonyAdsManager::getZoneIdSetting());
    EXPECT_EQ(VideoAdClient::getInstance()->getAppId(), "appfromsettings");
}

TEST_F(VideoAdTest, PluginPassThroughs)
{
    configure("vz1");
    AdsAdColony* plugin = platformPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getSDKVersion(), "2.5.0");
    EXPECT_EQ(plugin->getPluginVersion(), "0.9.0");
    EXPECT_FALSE(plugin->isReady("vz1"));
    EXPECT_EQ(plugin->statusForZone("vz1"), "loading");
    EXPECT_EQ(plugin->statusForZone("other"), "invalid");
    run(0.6);
    EXPECT_TRUE(plugin->isReady("vz1"));
    EXPECT_EQ(plugin->statusForZone("vz1"), "active");
    EXPECT_TRUE(plugin->isVirtualCurrencyRewardAvailableForZone("vz1"));
    EXPECT_EQ(plugin->getVirtualCurrencyNameForZone("vz1"), "Stamina");
    EXPECT_EQ(plugin->getVirtualCurrencyRewardAmountForZone("vz1"), 5);
    EXPECT_EQ(plugin->getVirtualCurrencyRewardsAvailableTodayForZone("vz1"), 10);
    plugin->setCustomID("player");
    EXPECT_EQ(plugin->getCustomID(), "player");

    // Codes outside 0 to 3, negative ones included, map to "unknown" instead of failing.
    const std::pair<int, const char*> statuses[] = {{0, "invalid"}, {1, "off"},     {2, "loading"},
                                                    {3, "active"},  {4, "unknown"}, {-1, "unknown"}};
    for (const auto& status : statuses)
    {
        EXPECT_EQ(AdsAdColony::zoneStatusToString(status.first), status.second);
    }

    // Cancelling ends the ad at once, without a reward.
    AdColonyAdsManager::getInstance()->showVideoAd("vz1", false, false);
    run(0.1);
    listener.take();
    // The finish arrives inside this call, without a frame. A cancelled ad still counts as shown,
    // hence "finished 1", but it uses up none of the day's ten rewards.
    plugin->cancelAd();
    EXPECT_FALSE(plugin->videoAdCurrentlyRunning());
    EXPECT_THAT(listener.take(),
                ElementsAre("finished 1", "available 0 vz1 onAdAvailabilityChange:0 inZone:vz1"));
    EXPECT_EQ(plugin->getVirtualCurrencyRewardsAvailableTodayForZone("vz1"), 10);

    plugin->turnAllAdsOff();
    EXPECT_EQ(plugin->statusForZone("vz1"), "off");
    // Without the switch-off, the played zone would be ready again after 0.5 s, so a full second
    // of silence shows that it stays off.
    run(1.0);
    EXPECT_TRUE(listener.events.empty()) << "a zone switched off does not come back";
}

// Runs without the fixture, whose SetUp() installs a script of its own that would hide the
// settings. The old client is destroyed first so that a new one starts with these values.
TEST(VideoAdScriptTest, TheDefaultScriptComesFromTheSettings)
{
    VideoAdClient::destroyInstance();
    engine::PlatformSettings::reset();
    engine::PlatformSettings::setValue("VideoAdAvailableAfter", "0.25");
    engine::PlatformSettings::setValue("VideoAdRewardAmount", "30");
    engine::PlatformSettings::setValue("VideoAdFills", "0");
    engine::PlatformSettings::setValue("VideoAdPlaySeconds", "forever");
    const VideoAdClient::ZoneScript& script = VideoAdClient::getInstance()->scriptFor("any zone");
    EXPECT_FLOAT_EQ(script.availableAfter, 0.25f);
    EXPECT_EQ(script.rewardAmount, 30);
    EXPECT_FALSE(script.fills);
    // "forever" is not a number, so the built-in play time stays. The daily reward count was never
    // set and keeps its default too.
    EXPECT_FLOAT_EQ(script.playSeconds, VideoAdClient::ZoneScript().playSeconds);
    EXPECT_EQ(script.rewardsPerDay, VideoAdClient::ZoneScript().rewardsPerDay);
    VideoAdClient::destroyInstance();
    engine::PlatformSettings::reset();
}

} // namespace
