/*
 * Supplies the fake platform classes and the base fixture shared by the plug-in tests.
 * registerFakes gives PluginFactory a creator for each fake under its class name, so that
 * PluginManager can load them like real plug-ins. The fakes leave two traces that tests inspect:
 * the calls() list and the instancesAlive() counter. The PluginTest fixture clears the layer's
 * singletons before and after each test and then demands that no fake is still alive.
 */
#pragma once

#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/AdColonyAdsManager.h"
#include "engine/plugin/AgentManager.h"
#include "engine/plugin/FacebookPluginAgent.h"
#include "engine/plugin/platform/PluginInterfaces.h"
#include "engine/plugin/platform/PluginObject.h"
#include "engine/plugin/platform/VideoAdClient.h"
#include "engine/plugin/protocols/PluginFactory.h"
#include "engine/plugin/protocols/PluginManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace plugintest
{

// What the fake platform classes were asked to do, in order.
inline std::vector<std::string>& calls()
{
    // A static inside an inline function exists once in the program, so every test source that
    // includes this header works with the same list.
    static std::vector<std::string> list;
    return list;
}

// Number of fakes currently in existence. resetPluginLayer leaves it alone on purpose of the leak
// check: setting it to zero there would hide an object that was never released.
inline int& instancesAlive()
{
    static int count = 0;
    return count;
}

// Turns a map into text that can be compared: {b: 2, a: 1} gives "a=1;b=2" and an empty map gives
// "".
inline std::string describe(const engine::ValueMap& map)
{
    std::vector<std::string> entries;
    for (const auto& entry : map)
    {
        entries.push_back(entry.first + "=" + entry.second.asString());
    }
    // Sorting makes the text independent of the order in which the map is walked.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& entry : entries)
    {
        text += (text.empty() ? "" : ";") + entry;
    }
    return text;
}

// Counts in the constructor and destructor, so any fake derived from it is tracked without further
// code. The destructor is protected, so an object cannot be deleted through a Counted pointer;
// tests let go of fakes with release().
class Counted : public engine::plugin::PluginObject
{
protected:
    Counted() { ++instancesAlive(); }
    ~Counted() override { --instancesAlive(); }
};

// The most talkative fake: creation, configuration, showing and debug mode are written to calls(),
// in order, so tests can see what got through to the platform side.
class FakeAds : public Counted, public InterfaceAds
{
public:
    // The returned object carries one reference, which belongs to the caller. The entry in calls()
    // lets a test count how often the factory really created one.
    static engine::plugin::PluginObject* create()
    {
        calls().push_back("create FakeAds");
        return new FakeAds();
    }
    void configDeveloperInfo(const engine::ValueMap& info) override
    {
        calls().push_back("config " + describe(info));
    }
    void showAds(const engine::ValueMap& info, int position) override
    {
        calls().push_back("show " + describe(info) + " @" + std::to_string(position));
    }
    void hideAds(const engine::ValueMap&) override {}
    void queryPoints() override {}
    void spendPoints(int) override {}
    void setDebugMode(bool debug) override { calls().push_back(debug ? "debug on" : "debug off"); }
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
};

// Records only setDebugMode. Its creation leaves no entry in calls(), so tests count it through
// instancesAlive instead.
class FakeUser : public Counted, public InterfaceUser
{
public:
    static engine::plugin::PluginObject* create() { return new FakeUser(); }
    void configDeveloperInfo(const engine::ValueMap&) override {}
    void login() override {}
    void logout() override {}
    bool isLogined() override { return false; }
    std::string getSessionID() override { return ""; }
    void setDebugMode(bool) override { calls().push_back("user debug"); }
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
};

// This fake and the social, IAP and analytics ones below have empty bodies. Which interface they
// implement is what counts, since it decides the family of the plug-in made for them.
class FakeShare : public Counted, public InterfaceShare
{
public:
    static engine::plugin::PluginObject* create() { return new FakeShare(); }
    void configDeveloperInfo(const engine::ValueMap&) override {}
    void share(const engine::ValueMap&) override {}
    void setDebugMode(bool) override {}
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
};

class FakeSocial : public Counted, public InterfaceSocial
{
public:
    static engine::plugin::PluginObject* create() { return new FakeSocial(); }
    void configDeveloperInfo(const engine::ValueMap&) override {}
    void submitScore(const std::string&, int64_t) override {}
    void showLeaderboard(const std::string&) override {}
    void unlockAchievement(const engine::ValueMap&) override {}
    void showAchievements() override {}
    void setDebugMode(bool) override {}
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
};

class FakeIAP : public Counted, public InterfaceIAP
{
public:
    static engine::plugin::PluginObject* create() { return new FakeIAP(); }
    void configDeveloperInfo(const engine::ValueMap&) override {}
    void payForProduct(const engine::ValueMap&) override {}
    void setDebugMode(bool) override {}
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
};

class FakeAnalytics : public Counted, public InterfaceAnalytics
{
public:
    static engine::plugin::PluginObject* create() { return new FakeAnalytics(); }
    void startSession(const std::string&) override {}
    void stopSession() override {}
    void setSessionContinueMillis(int64_t) override {}
    void setCaptureUncaughtException(bool) override {}
    void setDebugMode(bool) override {}
    void logError(const std::string&, const std::string&) override {}
    void logEvent(const std::string&) override {}
    void logEvent(const std::string&, const engine::ValueMap&) override {}
    void logTimedEventBegin(const std::string&) override {}
    void logTimedEventEnd(const std::string&) override {}
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
};

// Implements User, IAP and Analytics at once: the family order decides.
class FakeMulti : public FakeUser, public InterfaceIAP, public InterfaceAnalytics
{
public:
    // Hides the create inherited from FakeUser, which would build a plain FakeUser without the
    // other two interfaces.
    static engine::plugin::PluginObject* create() { return new FakeMulti(); }
    // One definition overrides the function in both the user and the IAP interface, so a call
    // through either of them ends here.
    void configDeveloperInfo(const engine::ValueMap&) override {}
    void payForProduct(const engine::ValueMap&) override {}
    // Replaces the version from FakeUser, so this class adds nothing to calls().
    void setDebugMode(bool) override {}
    std::string getSDKVersion() override { return "1"; }
    std::string getPluginVersion() override { return "1"; }
    void startSession(const std::string&) override {}
    void stopSession() override {}
    void setSessionContinueMillis(int64_t) override {}
    void setCaptureUncaughtException(bool) override {}
    void logError(const std::string&, const std::string&) override {}
    void logEvent(const std::string&) override {}
    void logEvent(const std::string&, const engine::ValueMap&) override {}
    void logTimedEventBegin(const std::string&) override {}
    void logTimedEventEnd(const std::string&) override {}
};

// A platform class that implements no plug-in protocol.
class FakeBare : public Counted
{
public:
    // Still derived from Counted, so a test can see that the rejected object was released.
    static engine::plugin::PluginObject* create() { return new FakeBare(); }
};

// Stands for a class that is known to the factory but cannot produce an object.
inline engine::plugin::PluginObject* failingCreator()
{
    return nullptr;
}

inline void registerFakes()
{
    using engine::plugin::PluginFactory;
    PluginFactory::registerClass("FakeAds", &FakeAds::create);
    PluginFactory::registerClass("FakeUser", &FakeUser::create);
    PluginFactory::registerClass("FakeShare", &FakeShare::create);
    PluginFactory::registerClass("FakeSocial", &FakeSocial::create);
    PluginFactory::registerClass("FakeIAP", &FakeIAP::create);
    PluginFactory::registerClass("FakeAnalytics", &FakeAnalytics::create);
    PluginFactory::registerClass("FakeMulti", &FakeMulti::create);
    PluginFactory::registerClass("FakeBare", &FakeBare::create);
    PluginFactory::registerClass("FakeFailing", &failingCreator);
}

// Registering a null creator takes the name out of use. The list has to match registerFakes: a
// fake added there but not here would stay registered after the test.
inline void unregisterFakes()
{
    for (const char* name : {"FakeAds", "FakeUser", "FakeShare", "FakeSocial", "FakeIAP", "FakeAnalytics",
                             "FakeMulti", "FakeBare", "FakeFailing"})
    {
        engine::plugin::PluginFactory::registerClass(name, nullptr);
    }
}

// Every process-wide object of the plug-in layer, dropped in dependency order so each test starts afresh.
inline void resetPluginLayer()
{
    AdColonyAdsManager::destroyInstance();
    engine::plugin::FacebookPluginAgent::destroyInstance();
    // Goes before PluginManager, because the agent refers to plug-ins that the manager deletes.
    engine::plugin::AgentManager::destroyInstance();
    engine::plugin::PluginManager::destroyInstance();
    engine::plugin::VideoAdClient::destroyInstance();
    engine::PlatformSettings::reset();
    // Cleared last, so that anything the fakes record while the layer is torn down does not show
    // up in the next test.
    calls().clear();
}

// Base for tests that need the fakes. A derived fixture that overrides SetUp or TearDown must call
// these versions, or it loses the clean start and the leak check.
class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Also done before the test, because tests without this fixture may have left settings or
        // singletons behind.
        resetPluginLayer();
        registerFakes();
    }
    void TearDown() override
    {
        // The plug-ins have to be gone before the count is checked. A test that created a fake by
        // hand must have released it by this point.
        resetPluginLayer();
        unregisterFakes();
        EXPECT_EQ(instancesAlive(), 0) << "a platform object outlived its plug-in";
    }

    // Lines written to standard output while `run` runs.
    template <class Run> static std::string output(Run run)
    {
        ::testing::internal::CaptureStdout();
        // Standard output can be captured only once at a time, so calls to output must not be
        // nested. An ASSERT that fails in the callable merely returns from it, and the capture is
        // still ended below.
        run();
        return ::testing::internal::GetCapturedStdout();
    }
};

} // namespace plugintest
