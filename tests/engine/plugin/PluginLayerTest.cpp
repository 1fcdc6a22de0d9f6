/*
 * Exercises the plug-in layer from loading to result delivery. PluginManager creates a platform
 * object by class name, wraps it in a protocol object of the matching family, and PluginUtils
 * keeps the pairing that leads from either one to the other. Calls go down through that pairing to
 * the fakes, which write them into calls(); results come back up through the wrapper classes,
 * which find the protocol object and pass the result to a listener, a callback or the log. The
 * expected texts are compared exactly, so a changed log message breaks these tests. JSON reading
 * and writing is covered at the end without the fixture.
 */
#include "PluginTestSupport.h"

#include "engine/plugin/platform/AdsWrapper.h"
#include "engine/plugin/platform/ParseUtils.h"
#include "engine/plugin/platform/ResultWrappers.h"
#include "engine/plugin/protocols/PluginUtils.h"
#include "engine/plugin/protocols/ProtocolAds.h"
#include "engine/plugin/protocols/ProtocolAnalytics.h"
#include "engine/plugin/protocols/ProtocolIAP.h"
#include "engine/plugin/protocols/ProtocolShare.h"
#include "engine/plugin/protocols/ProtocolSocial.h"
#include "engine/plugin/protocols/ProtocolUser.h"

#include <gmock/gmock.h>

using namespace engine::plugin;
using namespace plugintest;
using ::testing::HasSubstr;

namespace
{

class PluginLayerTest : public PluginTest
{
protected:
    static PluginManager* manager() { return PluginManager::getInstance(); }

    // Goes through the pairing registry and gives null for an unpaired plug-in. The pointer is
    // borrowed: no reference is taken, so it dies with the pairing.
    static PluginObject* platformObjectOf(PluginProtocol* plugin)
    {
        _PluginOCData* data = PluginUtils::findPluginData(plugin);
        return data ? data->obj : nullptr;
    }
};

TEST_F(PluginLayerTest, LoadsByNameOnceAndPairsWithItsPlatformObject)
{
    PluginProtocol* first = manager()->loadPlugin("FakeAds");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<ProtocolAds*>(first), nullptr);
    EXPECT_EQ(first->getPluginName(), "FakeAds");
    EXPECT_EQ(manager()->loadPlugin("FakeAds"), first);
    // The second loadPlugin must be answered from the manager's own records. A second "create
    // FakeAds" entry would mean the factory was asked again.
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "create FakeAds"), 1);

    PluginObject* obj = platformObjectOf(first);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(PluginUtils::findPlugin(obj), first);
    EXPECT_EQ(PluginUtils::findPluginData(first)->className, "FakeAds");
    // The pairing holds the only reference.
    EXPECT_EQ(obj->getReferenceCount(), 1u);

    manager()->unloadPlugin("FakeAds");
    // The object has been deleted by now, as the count on the next line shows. The pointer serves
    // only as a key to look up and must not be dereferenced.
    EXPECT_EQ(PluginUtils::findPlugin(obj), nullptr);
    EXPECT_EQ(instancesAlive(), 0);
}

// A null or empty name is refused, and an unknown one is logged on each request. A failed load
// must not be remembered as final, since a class may be registered later.
TEST_F(PluginLayerTest, UnknownAndEmptyNamesGiveNullAndAreRetried)
{
    EXPECT_EQ(manager()->loadPlugin(nullptr), nullptr);
    EXPECT_EQ(manager()->loadPlugin(""), nullptr);

    std::string text = output([] { EXPECT_EQ(manager()->loadPlugin("NoSuchClass"), nullptr); });
    EXPECT_THAT(text, HasSubstr("Plugin-x: Unable to load class 'NoSuchClass'."));
    // Each request tries again, and says so again.
    text = output([] { EXPECT_EQ(manager()->loadPlugin("NoSuchClass"), nullptr); });
    EXPECT_THAT(text, HasSubstr("Unable to load class 'NoSuchClass'."));

    // Once the class exists, the remembered failure does not stand in the way.
    PluginFactory::registerClass("NoSuchClass", &FakeUser::create);
    EXPECT_NE(dynamic_cast<ProtocolUser*>(manager()->loadPlugin("NoSuchClass")), nullptr);
    // Unloaded first, then unregistered. This name is not in the list of unregisterFakes, so the
    // test has to remove it itself or later tests would find the class.
    manager()->unloadPlugin("NoSuchClass");
    PluginFactory::registerClass("NoSuchClass", nullptr);
}

// A platform class may implement several protocols, but the plug-in made for it belongs to one
// family. The order in which families are tried settles which one, and FakeMulti pins that order
// down for three of them.
TEST_F(PluginLayerTest, FamilyIsTheFirstProtocolTheClassImplements)
{
    struct Case
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to a plain function pointer.
        bool (*isFamily)(PluginProtocol*);
    };
    const Case cases[] = {
        {"FakeAds", [](PluginProtocol* p) { return dynamic_cast<ProtocolAds*>(p) != nullptr; }},
        {"FakeAnalytics", [](PluginProtocol* p) { return dynamic_cast<ProtocolAnalytics*>(p) != nullptr; }},
        {"FakeIAP", [](PluginProtocol* p) { return dynamic_cast<ProtocolIAP*>(p) != nullptr; }},
        {"FakeShare", [](PluginProtocol* p) { return dynamic_cast<ProtocolShare*>(p) != nullptr; }},
        {"FakeSocial", [](PluginProtocol* p) { return dynamic_cast<ProtocolSocial*>(p) != nullptr; }},
        {"FakeUser", [](PluginProtocol* p) { return dynamic_cast<ProtocolUser*>(p) != nullptr; }},
        // User, IAP and Analytics at once: Analytics comes first in the order.
        {"FakeMulti", [](PluginProtocol* p) { return dynamic_cast<ProtocolAnalytics*>(p) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        PluginProtocol* plugin = manager()->loadPlugin(c.name);
        ASSERT_NE(plugin, nullptr) << c.name;
        EXPECT_TRUE(c.isFamily(plugin)) << c.name;
    }
}

// Two ways to fail after the name has been found. FakeBare is created, turns out to have no
// protocol and must be released again; FakeFailing's creator returns null, which gives null
// without any log line.
TEST_F(PluginLayerTest, ClassesWithoutProtocolOrInstanceGiveNull)
{
    const std::string text = output([] { EXPECT_EQ(manager()->loadPlugin("FakeBare"), nullptr); });
    EXPECT_THAT(text, HasSubstr("Plugin-x: Plugin FakeBare not implements a right protocol\n"));
    EXPECT_EQ(instancesAlive(), 0);

    const std::string silent = output([] { EXPECT_EQ(manager()->loadPlugin("FakeFailing"), nullptr); });
    EXPECT_EQ(silent, "");
}

TEST_F(PluginLayerTest, DestroyingTheManagerReleasesEveryPlatformObject)
{
    manager()->loadPlugin("FakeAds");
    manager()->loadPlugin("FakeUser");
    // This load fails. The manager has to cope with a remembered failure when it is destroyed, and
    // the count of 2 shows that no object came from it.
    manager()->loadPlugin("NoSuchClass");
    EXPECT_EQ(instancesAlive(), 2);
    PluginManager::destroyInstance();
    EXPECT_EQ(instancesAlive(), 0);
}

// The call is forwarded to the platform object when there is one. Otherwise the plug-in names
// itself in a log line and does nothing more.
TEST_F(PluginLayerTest, SetDebugModeReachesThePlatformObjectOrLogs)
{
    manager()->loadPlugin("FakeAds")->setDebugMode(false);
    EXPECT_EQ(calls().back(), "debug off");

    // A plug-in made outside the factory has no platform object.
    ProtocolAds loose;
    // Loading normally sets the name. It is set by hand here because the log line contains it.
    loose.setPluginName("Loose");
    const std::string text = output([&] { loose.setDebugMode(true); });
    EXPECT_EQ(text, "Plugin-x: Plugin Loose is not initialized\n");
}

TEST_F(PluginLayerTest, AdsCallsTurnMapsIntoDictionaries)
{
    auto* ads = dynamic_cast<ProtocolAds*>(manager()->loadPlugin("FakeAds"));
    ASSERT_NE(ads, nullptr);
    // Loading has already recorded "create FakeAds"; clearing it lets the checks below compare the
    // whole list.
    calls().clear();

    // Empty developer info is stopped before the platform object and logged. An empty map for
    // showAds is different: it is passed on, as the next block shows.
    const std::string text = output([&] { ads->configDeveloperInfo({}); });
    EXPECT_EQ(text, "Plugin-x: The developer info is empty for FakeAds!\n");
    EXPECT_TRUE(calls().empty());

    ads->configDeveloperInfo({{"b", "2"}, {"a", "1"}});
    ads->showAds({}, 5);
    ads->showAds({{"zone", "z1"}}, -3);
    // The entries appear sorted by key because describe sorts them, whatever the order of the map.
    // "show  @5" has two spaces because an empty map is described by an empty string. The position
    // reaches the platform object unchanged, even when negative.
    EXPECT_EQ(calls(), (std::vector<std::string>{"config a=1;b=2", "show  @5", "show zone=z1 @-3"}));

    // Not paired: nothing reaches any platform object, and nothing crashes.
    ProtocolAds loose;
    output(
        [&]
        {
            loose.configDeveloperInfo({{"a", "1"}});
            loose.showAds({{"a", "1"}}, 0);
        });
    // Still the three entries from before, so the loose plug-in's calls went nowhere.
    EXPECT_EQ(calls().size(), 3u);
}

// Each plug-in has at most one platform object and each object leads back to at most one plug-in.
// The test follows the reference counts closely, so the order of registering, releasing and
// erasing matters.
TEST_F(PluginLayerTest, PairingRegistryKeepsOneEntryEachWay)
{
    PluginProtocol* plugin = manager()->loadPlugin("FakeAds");
    PluginObject* first = platformObjectOf(plugin);
    // Made directly, so the test owns the first reference and has to release it itself.
    PluginObject* second = FakeUser::create();

    // Re-pairing drops the old pairing and its reference.
    PluginUtils::registerPluginData(plugin, second, "FakeUser");
    // The pairing held the only reference to this object, so it may no longer be dereferenced; it
    // is used here purely as a key.
    EXPECT_EQ(PluginUtils::findPlugin(first), nullptr);
    EXPECT_EQ(PluginUtils::findPlugin(second), plugin);
    EXPECT_EQ(PluginUtils::findPluginData(plugin)->className, "FakeUser");
    // One reference belongs to the test and one to the pairing. After the release below the
    // pairing alone keeps the object alive.
    EXPECT_EQ(second->getReferenceCount(), 2u);
    second->release();

    // A second plug-in paired with the same object leaves the first plug-in's back entry alone, and
    // erasing the second does not unpair the first.
    ProtocolUser other;
    // The object now serves two plug-ins, but its way back still leads to the one paired first.
    PluginUtils::registerPluginData(&other, second, "FakeUser");
    EXPECT_EQ(PluginUtils::findPlugin(second), plugin);
    // Erased while the local plug-in still exists, so that the registry is not left with a key
    // pointing to a dead stack object.
    PluginUtils::erasePluginData(&other);
    EXPECT_EQ(PluginUtils::findPlugin(second), plugin);

    // Null is accepted by both calls: erasing does nothing and finding gives null.
    PluginUtils::erasePluginData(nullptr);
    EXPECT_EQ(PluginUtils::findPluginData(nullptr), nullptr);
}

// A null map gives a null dictionary, while an empty map gives a real but empty one, so a receiver
// can tell the two apart. Keys and values outside ASCII must come through unchanged.
TEST_F(PluginLayerTest, MakeDictionary)
{
    EXPECT_EQ(PluginUtils::makeDictionary(nullptr), nullptr);
    const StringMap empty;
    auto dictionary = PluginUtils::makeDictionary(&empty);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_TRUE(dictionary->empty());
    const StringMap two{{"k", "v"}, {"ключ", "值"}};
    dictionary = PluginUtils::makeDictionary(&two);
    EXPECT_EQ(describe(*dictionary), "k=v;ключ=值");
}

// The limit applies to the formatted message alone. Of 300 characters 255 remain, and the prefix
// and the newline are added on top of that.
TEST_F(PluginLayerTest, LogMessageCutsAt255Characters)
{
    const std::string longText(300, 'x');
    const std::string text = output([&] { PluginUtils::logMessage("%s", longText.c_str()); });
    EXPECT_EQ(text, "Plugin-x: " + std::string(255, 'x') + "\n");
    EXPECT_EQ(output([] { PluginUtils::logMessage("n=%d", 7); }), "Plugin-x: n=7\n");
}

// Keeps what the IAP plug-in reports, so the tests can check it after the call. The plug-in stores
// only a pointer to it, so no result may be sent once the listener has gone out of scope.
class RecordingPayListener : public PayResultListener
{
public:
    // Only the first value of the info map is recorded, which is enough for the single-entry maps
    // used here: code 0, "ok" and productId gems100 become "0 ok gems100".
    void onPayResult(int code, const char* message, StringMap info) override
    {
        results.push_back(std::to_string(code) + " " + message + " " +
                          (info.empty() ? "" : info.begin()->second));
    }
    void onRequestProductResult(int code, ProductList products) override
    {
        lastCode = code;
        lastProducts = std::move(products);
    }
    std::vector<std::string> results;
    // Starts at a code that no test sends, so a call that never arrived can be noticed.
    int lastCode = -1;
    ProductList lastProducts;
};

// The current product info describes the purchase in progress. A result ends that purchase, so the
// info is cleared whether or not a listener is there to receive it.
TEST_F(PluginLayerTest, PayResultWithAndWithoutListener)
{
    auto* iap = dynamic_cast<ProtocolIAP*>(manager()->loadPlugin("FakeIAP"));
    ASSERT_NE(iap, nullptr);
    iap->setCurProductInfo({{"productId", "gems100"}});
    std::string text = output([&] { IAPWrapper::onPayResult(platformObjectOf(iap), 1, "failed"); });
    EXPECT_EQ(text, "Plugin-x: Pay result listener of FakeIAP is null!\n"
                    "Plugin-x: Pay result of FakeIAP is : 1(failed)\n");
    EXPECT_TRUE(iap->getCurProductInfo().empty());

    RecordingPayListener listener;
    iap->setResultListener(&listener);
    // Set again because the first result cleared it; otherwise the listener would see an empty
    // map.
    iap->setCurProductInfo({{"productId", "gems100"}});
    output([&] { IAPWrapper::onPayResult(platformObjectOf(iap), 0, "ok"); });
    EXPECT_EQ(listener.results, (std::vector<std::string>{"0 ok gems100"}));
    EXPECT_TRUE(iap->getCurProductInfo().empty());
}

// A product list goes to the listener as maps of strings. Without a listener the same list is
// written as a JSON array and handed to the callback as its message.
TEST_F(PluginLayerTest, ProductRequestGoesToListenerOrAsJsonToCallback)
{
    auto* iap = dynamic_cast<ProtocolIAP*>(manager()->loadPlugin("FakeIAP"));
    ASSERT_NE(iap, nullptr);
    const std::vector<StoreProduct> products = {{"gems100", "100 Gems", 0.99, "A pile"},
                                                {"gems500", "500 Gems", 120, "A heap"}};

    RecordingPayListener listener;
    iap->setResultListener(&listener);
    IAPWrapper::onRequestProduct(platformObjectOf(iap), 0, &products);
    ASSERT_EQ(listener.lastProducts.size(), 2u);
    EXPECT_EQ(listener.lastProducts[0], (StringMap{{"productId", "gems100"},
                                                   {"productName", "100 Gems"},
                                                   {"productPrice", "0.99"},
                                                   {"productDesc", "A pile"}}));
    // Prices are doubles turned into short text: 0.99 stays "0.99" and 120 becomes "120", with no
    // zeros appended.
    EXPECT_EQ(listener.lastProducts[1].at("productPrice"), "120");
    // A null list is a valid answer for a failed request. The listener still gets the code, along
    // with an empty list that replaces the two products from before.
    IAPWrapper::onRequestProduct(platformObjectOf(iap), 3, nullptr);
    EXPECT_EQ(listener.lastCode, 3);
    EXPECT_TRUE(listener.lastProducts.empty());

    // The listener takes precedence, so it has to be removed before the callback can get anything.
    iap->setResultListener(nullptr);
    std::string received;
    iap->setCallback([&](int, std::string& message) { received = message; });
    IAPWrapper::onRequestProduct(platformObjectOf(iap), 0, &products);
    // Parsed back instead of compared as text, so the check does not depend on key order or
    // spacing.
    const auto parsed = ParseUtils::NSStringToArrayOrNSDictionary(received);
    ASSERT_TRUE(parsed.has_value()) << received;
    ASSERT_EQ(parsed->getType(), engine::Value::Type::VECTOR);
    ASSERT_EQ(parsed->asValueVector().size(), 2u);
    EXPECT_EQ(parsed->asValueVector()[0].asValueMap().at("productId").asString(), "gems100");
}

// One object listens for four families at once and writes everything into a single list. The tag
// at the start of each line tells which method was reached, which matters most for the overloads
// that differ only in the zone argument.
class Recorder : public AdsListener,
                 public ShareResultListener,
                 public SocialListener,
                 public UserActionListener
{
public:
    void onAdsResult(int code, const char* message) override { add("ads", code, message); }
    void onPlayerGetPoints(ProtocolAds*, int points) override { add("points", points, ""); }
    void onAdsResult(int code, const char* zone, const char* message) override
    {
        add("zoneads", code, std::string(zone) + "/" + message);
    }
    void onPlayerGetPoints(ProtocolAds*, const char* zone, bool success, const char* name,
                           int amount) override
    {
        // Folds the extra arguments into the message: zone "z", success, "gold" and 11 become
        // "reward 11 z/yes/gold".
        add("reward", amount, std::string(zone) + "/" + (success ? "yes" : "no") + "/" + name);
    }
    void onShareResult(int code, const char* message) override { add("share", code, message); }
    void onSocialResult(int code, const char* message) override { add("social", code, message); }
    void onActionResult(ProtocolUser*, int code, const char* message) override { add("user", code, message); }

    void add(const std::string& kind, int code, const std::string& message)
    {
        lines.push_back(kind + " " + std::to_string(code) + " " + message);
    }
    std::vector<std::string> lines;
};

// Sends results in three rounds: with no receiver, with callbacks only, and with both. The rounds
// build on each other, since the callbacks stay set when the listeners are added, and that is how
// the third round shows which of them wins.
TEST_F(PluginLayerTest, BridgesReachListenerThenCallbackThenLog)
{
    Recorder recorder;
    std::vector<std::string> callbacks;
    // Captures the local list by reference, so the plug-ins must not report anything after this
    // test body has ended.
    auto callback = [&](int code, std::string& message)
    { callbacks.push_back(std::to_string(code) + " " + message); };

    auto* ads = dynamic_cast<ProtocolAds*>(manager()->loadPlugin("FakeAds"));
    auto* share = dynamic_cast<ProtocolShare*>(manager()->loadPlugin("FakeShare"));
    auto* social = dynamic_cast<ProtocolSocial*>(manager()->loadPlugin("FakeSocial"));
    auto* user = dynamic_cast<ProtocolUser*>(manager()->loadPlugin("FakeUser"));
    ASSERT_TRUE(ads && share && social && user);

    // No listener, no callback: silent for ads and social, a line for share and user.
    const std::string silent = output(
        [&]
        {
            AdsWrapper::onAdsResult(platformObjectOf(ads), 1, "a");
            SocialWrapper::onSocialResult(platformObjectOf(social), 1, "s");
        });
    EXPECT_EQ(silent, "");
    const std::string noListener = output(
        [&]
        {
            ShareWrapper::onShareResult(platformObjectOf(share), 1, "s");
            UserWrapper::onActionResult(platformObjectOf(user), 1, "u");
        });
    EXPECT_EQ(noListener, "Plugin-x: Can't find the listener of plugin FakeShare\n"
                          "Plugin-x: Can't find the listener of plugin FakeUser\n");

    // Callbacks only.
    ads->setCallback(callback);
    share->setCallback(callback);
    social->setCallback(callback);
    user->setCallback(callback);
    AdsWrapper::onAdsResult(platformObjectOf(ads), 2, "ads-cb");
    // Points have no way to a callback. The 9 sent here is missing from the expected list below,
    // and that absence is part of the check.
    AdsWrapper::onPlayerGetPoints(platformObjectOf(ads), 9);
    ShareWrapper::onShareResult(platformObjectOf(share), 3, "share-cb");
    SocialWrapper::onSocialResult(platformObjectOf(social), 4, "social-cb");
    UserWrapper::onActionResult(platformObjectOf(user), 5, "user-cb");
    EXPECT_EQ(callbacks, (std::vector<std::string>{"2 ads-cb", "3 share-cb", "4 social-cb", "5 user-cb"}));
    // Emptied so that anything found later must have been delivered while the listeners were set.
    callbacks.clear();

    // Listeners win over callbacks; permission results never consult the listener.
    ads->setAdsListener(&recorder);
    share->setResultListener(&recorder);
    social->setResultListener(&recorder);
    user->setActionListener(&recorder);
    AdsWrapper::onAdsResult(platformObjectOf(ads), 6, "ads");
    AdsWrapper::onPlayerGetPoints(platformObjectOf(ads), 7);
    AdColonyAdsWrapper::onAdsResult(platformObjectOf(ads), "z", 8, "zone");
    AdColonyAdsWrapper::onPlayerGetPoints(platformObjectOf(ads), "z", true, "gold", 11);
    ShareWrapper::onShareResult(platformObjectOf(share), 12, "share");
    SocialWrapper::onSocialResult(platformObjectOf(social), 13, "social");
    UserWrapper::onActionResult(platformObjectOf(user), 14, "user");
    // Unlike an action result, this and the permission list go to the callback even though a
    // listener is set.
    UserWrapper::onPermissionsResult(platformObjectOf(user), 15, "perm");
    UserWrapper::onPermissionListResult(platformObjectOf(user), 16, "list");
    // "points 7 " ends in a space because the recorder adds an empty message after the number.
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"ads 6 ads", "points 7 ", "zoneads 8 z/zone", "reward 11 z/yes/gold",
                                        "share 12 share", "social 13 social", "user 14 user"}));
    EXPECT_EQ(callbacks, (std::vector<std::string>{"15 perm", "16 list"}));
}

// A wrapper must find a plug-in for the object and that plug-in must be of its own family.
// Anything else is logged with the family's name and dropped, and the user listener set here must
// see none of it.
TEST_F(PluginLayerTest, BridgesRefuseUnpairedObjectsAndOtherFamilies)
{
    Recorder recorder;
    auto* user = dynamic_cast<ProtocolUser*>(manager()->loadPlugin("FakeUser"));
    ASSERT_NE(user, nullptr);
    user->setActionListener(&recorder);
    PluginObject* userObject = platformObjectOf(user);

    // Created without the manager, so it was never paired and leads to no plug-in. The test holds
    // its only reference.
    PluginObject* stranger = FakeAds::create();
    const std::string text = output(
        [&]
        {
            AdsWrapper::onAdsResult(stranger, 0, "x");
            AdColonyAdsWrapper::onAdsResult(userObject, "z", 0, "x"); // a user plug-in is no ads plug-in
            IAPWrapper::onPayResult(stranger, 0, "x");
            ShareWrapper::onShareResult(nullptr, 0, "x");
            UserWrapper::onActionResult(stranger, 0, "x");
            SocialWrapper::onSocialResult(userObject, 0, "x");
        });
    // Without this the object would still be counted as alive, and the check in TearDown would
    // fail.
    stranger->release();
    EXPECT_EQ(text, "Plugin-x: Can't find the engine object of the ads plugin\n"
                    "Plugin-x: Can't find the engine object of the ads plugin\n"
                    "Plugin-x: Can't find the engine object of the IAP plugin\n"
                    "Plugin-x: Can't find the engine object of the Share plugin\n"
                    "Plugin-x: Can't find the engine object of the User plugin\n"
                    "Plugin-x: Can't find the engine object of the Social plugin\n");
    EXPECT_TRUE(recorder.lines.empty());
}

// Reads any JSON value into an engine Value and gives an empty optional for text that is not
// entirely valid JSON.
TEST(ParseUtilsTest, ParsesJsonAndRefusesWhatIsNot)
{
    auto value = ParseUtils::NSStringToArrayOrNSDictionary(R"({"a":[1,2.5,"x",true,null],"b":{"c":"д"}})");
    ASSERT_TRUE(value.has_value());
    const auto& map = value->asValueMap();
    // The null counts as an element, so the array has five entries and the last one is a null
    // Value.
    EXPECT_EQ(map.at("a").asValueVector().size(), 5u);
    EXPECT_EQ(map.at("a").asValueVector()[0].asInt(), 1);
    EXPECT_DOUBLE_EQ(map.at("a").asValueVector()[1].asDouble(), 2.5);
    EXPECT_TRUE(map.at("a").asValueVector()[4].isNull());
    EXPECT_EQ(map.at("b").asValueMap().at("c").asString(), "д");

    // Bare values are allowed.
    ASSERT_TRUE(ParseUtils::NSStringToArrayOrNSDictionary("42").has_value());
    EXPECT_EQ(ParseUtils::NSStringToArrayOrNSDictionary("\"s\"")->asString(), "s");

    // Each entry breaks a different rule: nothing at all, an unclosed object, a trailing comma,
    // text after the end, a cut-off word, a byte that is not valid UTF-8, a name that JSON does
    // not know, and numbers too large for a double, alone and inside an array.
    for (const std::string bad :
         {"", "{", "[1,]", "{\"a\":1} x", "nul", "\"\xff\"", "NaN", "1e999", "[-1e400]"})
    {
        EXPECT_FALSE(ParseUtils::NSStringToArrayOrNSDictionary(bad).has_value()) << bad;
    }
    // Deep nesting is refused, not followed down the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The brackets are balanced, so the depth is the only reason left to refuse this text.
    EXPECT_FALSE(ParseUtils::NSStringToArrayOrNSDictionary(deep).has_value());
    std::string deepObjects;
    // Objects are tried separately from arrays, since a limit kept for one kind of nesting need
    // not cover the other.
    for (int i = 0; i < 100000; ++i)
    {
        deepObjects += "{\"a\":";
    }
    deepObjects += "1" + std::string(100000, '}');
    EXPECT_FALSE(ParseUtils::NSStringToArrayOrNSDictionary(deepObjects).has_value());
    // Counterpart to the two refusals: moderate, mixed nesting is accepted, and so are spaces
    // around the value.
    EXPECT_TRUE(ParseUtils::NSStringToArrayOrNSDictionary(" [[[{\"a\":[]}]]] ").has_value());
}

// The output has no spaces, and its keys come out sorted: "b" is inserted first but "a" is written
// first.
TEST(ParseUtilsTest, WritesCompactJson)
{
    engine::ValueMap map;
    map["b"] = engine::Value(2);
    map["a"] = engine::Value(engine::ValueVector{engine::Value("x"), engine::Value(true)});
    EXPECT_EQ(ParseUtils::NSDictionaryToNSString(engine::Value(map)),
              std::string(R"({"a":["x",true],"b":2})"));
    // Wraps the value in an object under the given key, which is why a bare string is fine here
    // although it is refused at the top level.
    EXPECT_EQ(ParseUtils::MakeJsonStringWithObject(engine::Value("v"), "k"), std::string(R"({"k":"v"})"));

    // Refused with a line: a bare value at the top, an integer-keyed map, a number that is not finite.
    EXPECT_FALSE(ParseUtils::NSDictionaryToNSString(engine::Value(3)).has_value());
    engine::ValueMapIntKey intKeys;
    intKeys[1] = engine::Value(1);
    EXPECT_FALSE(ParseUtils::MakeJsonStringWithObject(engine::Value(intKeys), "k").has_value());
    // JSON has no way to write NaN, so the whole conversion fails instead of producing text that
    // could not be read back.
    EXPECT_FALSE(ParseUtils::MakeJsonStringWithObject(engine::Value(std::nan("")), "k").has_value());
}

} // namespace
