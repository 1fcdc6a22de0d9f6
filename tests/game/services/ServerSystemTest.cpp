#include "GameServerTestSupport.h"

#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/GameServices.h"
#include "game/services/GameSettings.h"
#include "game/services/WingGrant.h"

#include <sys/stat.h>

#include <string>

namespace
{

using qxtest::LocalGameServer;

bool fileExists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

class ServerSystemTest : public apptest::GameAppTest
{
protected:
    void TearDown() override
    {
        // The client is the process's own: nothing of this test may still be in flight for the next.
        if (app)
            EXPECT_TRUE(pumpUntil([&] { return !system()->getServerManager()->isBusy(); }, 1.0, 30.0));
        GameAppTest::TearDown();
    }

    CQuoraxServerSystem* system() { return TSingleton<CQuoraxServerSystem>::getInstance(); }
    CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }
    CSavedataConfig* config() { return CSavedataUtility::sharedSavedataConfig(); }

    bool idle()
    {
        return pumpUntil([&] { return !system()->getServerManager()->isBusy(); });
    }

    std::string lastMessage() const
    {
        const auto& entries = engine::MessageBoxLog::getEntries();
        return entries.empty() ? std::string() : entries.back().message;
    }
};

TEST_F(ServerSystemTest, LoginStoresTheSupportIdThenGrantsTheServersGift)
{
    engine::UserDefault::getInstance()->setIntegerForKey("iap_value", 600);
    user()->setRank(4);
    user()->setWing(100);
    server.setJsonReply(LocalGameServer::kLogin, "{\"support_id\":\"QX-1234\"}");
    server.setJsonReply(LocalGameServer::kCheckEvent,
                        "[{\"event\":\"add_wing\",\"value\":50},{\"event\":\"other\",\"value\":7},"
                        "{\"event\":\"add_wing\",\"value\":2.9}]");
    server.setJsonReply(LocalGameServer::kReportEvent, "{}");

    system()->login();
    ASSERT_TRUE(pumpUntil([&] { return !server.requestsTo(LocalGameServer::kReportEvent).empty(); }));
    ASSERT_TRUE(idle());

    const auto login = server.requestsTo(LocalGameServer::kLogin);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_NE(login[0].body.find("&info=等级: 4, 再生率 "), std::string::npos) << login[0].body;
    EXPECT_NE(login[0].body.find(", 购入羽毛: 600&"), std::string::npos) << login[0].body;
    EXPECT_EQ(user()->getSupportId(), "QX-1234");
    EXPECT_EQ(server.requestsTo(LocalGameServer::kCheckEvent).size(), 1u);

    EXPECT_EQ(user()->getSupportMoney(), 0u);
    EXPECT_EQ(user()->getWing(), 152u);
    EXPECT_FALSE(config()->isAd());
    // Saved at once, every section.
    EXPECT_FALSE(config()->isDirty());
    EXPECT_FALSE(user()->isDirty());
    EXPECT_TRUE(fileExists(user()->getFilePath()));
    EXPECT_EQ(lastMessage(), "Murvet支援赠与了52枚天使之羽。");
    EXPECT_EQ(engine::MessageBoxLog::getEntries().back().title, "Murvet Support");
}

TEST_F(ServerSystemTest, GiftsThatSumToNothingStopAfterTheCheck)
{
    const struct
    {
        const char* reply;
        unsigned sum;
    } cases[] = {
        {"{\"event\":\"add_wing\",\"value\":0}", 0},
        {"[{\"event\":\"add_wing\"},{\"value\":5},{\"event\":\"add_wing\",\"value\":\"9\"}]", 0},
        {"\"add_wing\"", 0},
        {"{\"event\":\"add_wing\",\"value\":-40}", 0},
        {"{\"event\":\"add_wing\",\"value\":12}", 12},
        {"[{\"event\":\"add_wing\",\"value\":1e300},{\"event\":\"add_wing\",\"value\":5}]", 9999},
        {"[{\"event\":\"add_wing\",\"value\":9998.7},{\"event\":\"add_wing\",\"value\":9999}]", 9999},
    };
    for (const auto& c : cases)
    {
        picojson::value reply;
        ASSERT_TRUE(picojson::parse(reply, c.reply).empty()) << c.reply;
        EXPECT_EQ(CQuoraxServerSystem::sumGiftValues(reply), c.sum) << c.reply;
    }

    server.setJsonReply(LocalGameServer::kCheckEvent, "{\"event\":\"add_wing\",\"value\":0}");
    server.setJsonReply(LocalGameServer::kLogin, "{\"support_id\":\"S\"}");
    system()->login();
    ASSERT_TRUE(pumpUntil([&] { return !server.requestsTo(LocalGameServer::kCheckEvent).empty(); }));
    ASSERT_TRUE(idle());
    app->stepFrames(3);
    EXPECT_TRUE(server.requestsTo(LocalGameServer::kReportEvent).empty());
    EXPECT_EQ(user()->getSupportMoney(), 0u);
    EXPECT_TRUE(config()->isAd());
}

TEST_F(ServerSystemTest, LoginWithoutSupportIdOrWithAFailedReplyGoesNoFurther)
{
    for (const char* reply : {"{\"other\":1}", "[]", "not json"})
    {
        server.setJsonReply(LocalGameServer::kLogin, reply);
        system()->login();
        ASSERT_TRUE(pumpUntil([&] { return !server.requestsTo(LocalGameServer::kLogin).empty(); }));
        ASSERT_TRUE(idle());
    }
    server.setFailure(LocalGameServer::kLogin, LocalGameServer::Failure::Status500);
    system()->login();
    ASSERT_TRUE(pumpUntil([&] { return server.requestsTo(LocalGameServer::kLogin).size() == 4; }));
    ASSERT_TRUE(idle());
    app->stepFrames(3);
    EXPECT_TRUE(server.requestsTo(LocalGameServer::kCheckEvent).empty());
    EXPECT_EQ(user()->getSupportId(), "-");
}

TEST_F(ServerSystemTest, AGiftPastTheFeatherCapIsHeldAndGrantedWhenItFits)
{
    user()->setWing(9000);
    user()->setSupportMoney(9999);
    server.setJsonReply(LocalGameServer::kReportEvent, "{}");
    system()->getServerManager()->reportEvent(
        system(), server_reply_selector(CQuoraxServerSystem::onReportEventResponse));
    ASSERT_TRUE(idle());
    app->stepFrames(2);
    EXPECT_EQ(user()->getWing(), 9000u);
    EXPECT_EQ(user()->getSupportMoney(), 0u);
    EXPECT_EQ(getHeldWings(), 9999u);
    EXPECT_NE(lastMessage().find("9999枚天使之羽暂时保管"), std::string::npos) << lastMessage();

    // Still too many at the next login: nothing moves.
    server.setJsonReply(LocalGameServer::kLogin, "{}");
    system()->login();
    ASSERT_TRUE(idle());
    EXPECT_EQ(getHeldWings(), 9999u);

    user()->setWing(0);
    system()->login();
    ASSERT_TRUE(idle());
    EXPECT_EQ(user()->getWing(), 9999u);
    EXPECT_EQ(getHeldWings(), 0u);
}

// Only a save that cannot be read goes to the server; one that cannot be written is the player's to know.
TEST_F(ServerSystemTest, LoadErrorsAreReportedUnlessARequestIsInFlightAndSaveErrorsNever)
{
    installGameServices();
    server.setJsonReply(LocalGameServer::kReportError, "{}");
    reportSavedataLoadError("user.dat", "1");
    ASSERT_TRUE(idle());
    auto reports = server.requestsTo(LocalGameServer::kReportError);
    ASSERT_EQ(reports.size(), 1u);
    const auto form = LocalGameServer::parseForm(reports[0].body);
    ASSERT_EQ(form.size(), 8u);
    EXPECT_EQ(form[2], (std::pair<std::string, std::string>("error_type", "load_error")));
    EXPECT_EQ(form[6], (std::pair<std::string, std::string>("value", "1")));

    reportSavedataSaveError("quest.dat");
    ASSERT_TRUE(idle());
    app->stepFrames(3);
    EXPECT_EQ(server.requestsTo(LocalGameServer::kReportError).size(), 1u);

    server.setFailure(LocalGameServer::kLogin, LocalGameServer::Failure::Stall, 300);
    system()->login();
    ASSERT_TRUE(system()->getServerManager()->isBusy());
    reportSavedataLoadError("config.dat", "2");
    ASSERT_TRUE(idle());
    app->stepFrames(3);
    EXPECT_EQ(server.requestsTo(LocalGameServer::kReportError).size(), 1u);
    setSavedataLoadReporter(nullptr);
    setSavedataSaveReporter(nullptr);
}

TEST_F(ServerSystemTest, InterstitialFrequencyComesOverPlainHttp)
{
    const struct
    {
        const char* text;
        unsigned frequency;
    } cases[] = {{" 5\n", 5}, {"abc", 0}, {"12 ads", 12}, {"-3", 0}, {"123456789", 99999999}};
    for (const auto& c : cases)
    {
        config()->setPopFreq(77);
        server.setFrequencyText(c.text);
        const size_t before = server.requestsTo(LocalGameServer::kFrequency).size();
        system()->updateInterstitialFrequency();
        ASSERT_TRUE(pumpUntil([&] { return config()->getPopFreq() != 77; })) << c.text;
        EXPECT_EQ(config()->getPopFreq(), c.frequency) << c.text;
        EXPECT_EQ(server.requestsTo(LocalGameServer::kFrequency).size(), before + 1);
        EXPECT_EQ(server.requestsTo(LocalGameServer::kFrequency).back().method, "GET");
    }
    // A host that is not there changes nothing.
    engine::PlatformSettings::setValue(
        "ConfigHostURL", "http://127.0.0.1:" + std::to_string(qxtest::LocalHttpsServer::unusedPort()));
    config()->setPopFreq(4);
    system()->updateInterstitialFrequency();
    // Answers come back in the order the requests went out: once a later one is answered, so is this one.
    bool answered = false;
    auto* later = new engine::network::HttpRequest();
    later->setUrl(gamesettings::get(gamesettings::kConfigHostURL) + "/interstitial_frequency.txt");
    later->setResponseCallback([&answered](engine::network::HttpClient*, engine::network::HttpResponse*)
                               { answered = true; });
    engine::network::HttpClient::getInstance()->send(later);
    later->release();
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(config()->getPopFreq(), 4u);
}

} // namespace
