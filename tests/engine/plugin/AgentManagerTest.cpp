/*
 * Follows plug-ins from a configuration map to the typed getters of AgentManager, and back out
 * again on unloading. The map pairs a family key such as PluginAds with a class name; the agent
 * loads that class through PluginManager and keeps it in the field for the family if the type
 * fits. PluginManager holds the loaded plug-ins, so the tests compare its pointers with the
 * agent's and use instancesAlive to detect a double load or a leak. The last two tests cover
 * FacebookPluginAgent, which works on the same AgentManager and maps request ids to callbacks.
 */
#include "PluginTestSupport.h"

#include "engine/plugin/platform/ResultWrappers.h"
#include "engine/plugin/protocols/ProtocolAds.h"
#include "engine/plugin/protocols/ProtocolIAP.h"
#include "engine/plugin/protocols/ProtocolShare.h"
#include "engine/plugin/protocols/ProtocolUser.h"

#include <gmock/gmock.h>

#include <cstdlib>

using namespace engine::plugin;
using namespace plugintest;
using ::testing::HasSubstr;

namespace
{

class AgentManagerTest : public PluginTest
{
protected:
    // Asks for the singleton each time instead of keeping a pointer, since tests destroy the
    // instance midway.
    static AgentManager* agent() { return AgentManager::getInstance(); }
};

// An empty configuration counts as failure for both ways of initializing, and must not create a
// platform object on the side.
TEST_F(AgentManagerTest, NothingConfiguredLoadsNothing)
{
    EXPECT_TRUE(agent()->getPluginConfiguration().empty());
    EXPECT_FALSE(agent()->init());
    EXPECT_FALSE(agent()->initWithConfiguration({}));
    EXPECT_EQ(agent()->getAdsPlugin(), nullptr);
    EXPECT_EQ(agent()->getUserPlugin(), nullptr);
    EXPECT_EQ(instancesAlive(), 0);
}

// Settings can come from stored values or from an environment variable with the QX_SETTING_
// prefix; PluginShare takes the second route here.
TEST_F(AgentManagerTest, ReadsItsConfigurationFromTheSettingsAndLoadsEachFamily)
{
    engine::PlatformSettings::setValue("PluginAds", "FakeAds");
    engine::PlatformSettings::setValue("PluginUser", "FakeUser");
    engine::PlatformSettings::setValue("PluginIAP", "FakeIAP");
    engine::PlatformSettings::setValue("PluginOther", "FakeShare"); // not one of the six
    ::setenv("QX_SETTING_PluginShare", "FakeShare", 1);
    // The map is held by value, so the share entry survives the removal of the variable on the
    // next line.
    const StringMap configuration = agent()->getPluginConfiguration();
    ::unsetenv("QX_SETTING_PluginShare");

    EXPECT_EQ(configuration, (StringMap{{"PluginAds", "FakeAds"},
                                        {"PluginIAP", "FakeIAP"},
                                        {"PluginShare", "FakeShare"},
                                        {"PluginUser", "FakeUser"}}));
    EXPECT_TRUE(agent()->initWithConfiguration(configuration));
    PluginManager* manager = PluginManager::getInstance();
    // Loading a name that is already loaded returns the existing plug-in. These comparisons
    // therefore create nothing, which the count of 4 at the end confirms.
    EXPECT_EQ(agent()->getAdsPlugin(), manager->loadPlugin("FakeAds"));
    EXPECT_EQ(agent()->getUserPlugin(), manager->loadPlugin("FakeUser"));
    EXPECT_EQ(agent()->getIAPPlugin(), manager->loadPlugin("FakeIAP"));
    EXPECT_EQ(agent()->getSharePlugin(), manager->loadPlugin("FakeShare"));
    EXPECT_EQ(agent()->getSocialPlugin(), nullptr);
    EXPECT_EQ(agent()->getAnalyticsPlugin(), nullptr);
    EXPECT_EQ(instancesAlive(), 4);
}

// The key decides which field is filled, the class decides the type. FakeUser under PluginAds
// loads but does not fit the ads field, and the call still reports success.
TEST_F(AgentManagerTest, PluginOfAnotherFamilyStaysLoadedButLeavesTheFieldNull)
{
    EXPECT_TRUE(agent()->initWithConfiguration({{"PluginAds", "FakeUser"}, {"Unrelated", "FakeIAP"}}));
    EXPECT_EQ(agent()->getAdsPlugin(), nullptr);
    // One object, not two: "Unrelated" is no known family key, so its FakeIAP is never loaded.
    EXPECT_EQ(instancesAlive(), 1);
    // The plug-in is still held by the manager, so this returns the loaded one and the count below
    // stays at 1.
    EXPECT_NE(dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("FakeUser")), nullptr);
    EXPECT_EQ(instancesAlive(), 1);
}

// The getters must turn null after unloading, because the plug-ins they pointed to are gone.
TEST_F(AgentManagerTest, UnloadingDeletesOnceAndForgets)
{
    agent()->initWithConfiguration({{"PluginAds", "FakeAds"}, {"PluginUser", "FakeUser"}});
    EXPECT_EQ(instancesAlive(), 2);
    agent()->unloadAllPlugins();
    EXPECT_EQ(instancesAlive(), 0);
    EXPECT_EQ(agent()->getAdsPlugin(), nullptr);
    EXPECT_EQ(agent()->getUserPlugin(), nullptr);
    // Again, and with the manager and agent going away afterwards: nothing is deleted twice.
    agent()->unloadAllPlugins();
    // This plug-in is loaded behind the agent's back, so it is the manager's destruction that has
    // to release it. The agent goes first, in the same order as in resetPluginLayer.
    EXPECT_NE(PluginManager::getInstance()->loadPlugin("FakeAds"), nullptr);
    EXPECT_EQ(instancesAlive(), 1);
    AgentManager::destroyInstance();
    PluginManager::destroyInstance();
    EXPECT_EQ(instancesAlive(), 0);
}

// Neither class is registered by the fakes, so both loads fail and are logged. The agent object
// must exist all the same, with the user and share fields left null.
TEST_F(AgentManagerTest, FacebookAgentAsksForItsPairAndFindsNeither)
{
    // An ASSERT inside the lambda leaves only the lambda, not the test.
    const std::string text = output([] { ASSERT_NE(FacebookPluginAgent::getInstance(), nullptr); });
    EXPECT_THAT(text, HasSubstr("Plugin-x: Unable to load class 'UserFacebook'."));
    EXPECT_THAT(text, HasSubstr("Plugin-x: Unable to load class 'ShareFacebook'."));
    EXPECT_EQ(FacebookPluginAgent::getInstance()->getAgentManager(), agent());
    EXPECT_EQ(agent()->getUserPlugin(), nullptr);
    EXPECT_EQ(agent()->getSharePlugin(), nullptr);
}

// Results carry only an integer id, and the callback is looked up by it. No callback is registered
// yet in the loop, so every id there must be refused with a log line, including negative and very
// large ones.
TEST_F(AgentManagerTest, GraphResultsFindTheirRequestCallback)
{
    FacebookPluginAgent* facebook = nullptr;
    // The capture is used only to keep the two load failures out of the test's output.
    output([&] { facebook = FacebookPluginAgent::getInstance(); });
    ASSERT_NE(facebook, nullptr);

    for (int id : {0, 1, -1, 1000000})
    {
        const std::string text = output([&] { UserWrapper::onGraphResult(nullptr, 0, "{}", id); });
        EXPECT_EQ(text, "Plugin-x: an't find the engine object of the request callback\n") << id;
    }

    std::vector<std::string> seen;
    const int first = facebook->addRequestCallback([&](int code, std::string& message)
                                                   { seen.push_back(std::to_string(code) + message); });
    // An empty callback still receives an id, but a result sent to that id is handled like one for
    // an unknown request.
    const int empty = facebook->addRequestCallback(ResultCallback());
    UserWrapper::onGraphResult(nullptr, 7, "graph", first);
    EXPECT_EQ(seen, (std::vector<std::string>{"7graph"}));
    const std::string text = output([&] { UserWrapper::onGraphResult(nullptr, 0, "x", empty); });
    EXPECT_THAT(text, HasSubstr("an't find"));
    EXPECT_FALSE(facebook->getRequestCallback(empty));
    // Delivering a result does not use up the callback; it can still be found under its id.
    EXPECT_TRUE(facebook->getRequestCallback(first));
}

} // namespace
