/*
 * Runs one CTarvilopServerManager against a local game server and checks both ends of each
 * exchange: the form that reached the server and the pair of ok flag and JSON value handed to the
 * handler. A test first sets the server's reply or failure, then sends, steps frames until the
 * recorder holds enough replies, and only then looks at the requests. The recorder keeps its
 * replies for the whole test, so waits count from the start of the test and not from the last
 * request.
 */
#include "GameServerTestSupport.h"

#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/CTarvilopServerManager.h"
#include "game/services/PlatformBridge.h"
#include "game/services/WingGrant.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

using qxtest::LocalGameServer;

// A reply target that records what it was handed.
class ReplyRecorder : public engine::Ref
{
public:
    void onReply(bool ok, const picojson::value& reply) { replies.emplace_back(ok, reply); }
    std::vector<std::pair<bool, picojson::value>> replies;
};

class GameServerTest : public apptest::GameAppTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns from that function only, so the check after it
        // is needed to stop here too. The client then stays null.
        GameAppTest::SetUp();
        if (HasFatalFailure())
            return;
        client = new CTarvilopServerManager();
    }

    void TearDown() override
    {
        // Null when SetUp stopped early. The client is released before the base TearDown destroys
        // the HTTP client and stops the server.
        if (client)
            client->release();
        GameAppTest::TearDown();
    }

    // The count is a total for the test, not a number of new replies: a test that has seen two
    // must ask for three. Returns false once the default wait of 60 seconds runs out.
    bool waitForReplies(size_t count)
    {
        return pumpUntil([&] { return recorder.replies.size() >= count; });
    }

    // Gives an empty form when fewer than index + 1 requests reached the path, so that a missing
    // request shows up as failed expectations on its fields instead of a read past the end.
    std::vector<std::pair<std::string, std::string>> formOf(const std::string& path, size_t index = 0)
    {
        const auto requests = server.requestsTo(path);
        if (requests.size() <= index)
            return {};
        return LocalGameServer::parseForm(requests[index].body);
    }

    // The first entry with the key wins. The marker keeps a field that was not sent apart from one
    // sent with an empty value.
    static std::string field(const std::vector<std::pair<std::string, std::string>>& form,
                             const std::string& key)
    {
        for (const auto& entry : form)
        {
            if (entry.first == key)
                return entry.second;
        }
        return "<absent>";
    }

    CTarvilopServerManager* client = nullptr;
    ReplyRecorder recorder;
};

TEST_F(GameServerTest, LoginBodyListsRawFieldsInKeyOrderWithTheSaltedHash)
{
    // The salt is fixed before the login, so that the expected hash can be worked out again below.
    engine::PlatformSettings::setValue("GameServerSalt", "Ab3dE6gH9jK2mN5");
    server.setJsonReply(LocalGameServer::kLogin, "{\"support_id\":\"S-77\"}");
    const std::string info = "等级: 3, 再生率 42, 购入羽毛: 600";
    client->login(&recorder, server_reply_selector(ReplyRecorder::onReply), info);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_TRUE(recorder.replies[0].first);
    EXPECT_EQ(recorder.replies[0].second.get("support_id").to_str(), "S-77");

    const auto requests = server.requestsTo(LocalGameServer::kLogin);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    const auto form = LocalGameServer::parseForm(requests[0].body);
    std::vector<std::string> keys;
    for (const auto& entry : form)
        keys.push_back(entry.first);
    // Comparing the whole list pins the order and also rules out an eighth or a repeated field.
    EXPECT_EQ(keys, (std::vector<std::string>{"application", "device", "hash", "info", "system", "user_id",
                                              "version"}));
    // Written as they are: UTF-8 bytes, blanks, ':' and ',' untouched.
    EXPECT_NE(requests[0].body.find("&info=" + info + "&"), std::string::npos) << requests[0].body;
    EXPECT_EQ(field(form, "application"), "Quorax 女神的大地");
    const std::string userId = field(form, "user_id");
    EXPECT_TRUE(isUUIDString(userId));
    // The id sent has to be the one stored, or the next request would come from another player.
    EXPECT_EQ(userId, engine::UserDefault::getInstance()->getStringForKey("UUID"));
    // The hash is the SHA-1 of the id followed directly by the salt, with nothing between them. A
    // SHA-1 is 20 bytes, so 40 hex digits.
    EXPECT_EQ(field(form, "hash"), getSHA1Hex(userId + "Ab3dE6gH9jK2mN5"));
    EXPECT_EQ(field(form, "hash").size(), 40u);
    EXPECT_EQ(field(form, "device"), "Linux");
    EXPECT_EQ(field(form, "version"), "1.0.0");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the text after it is left open.
    EXPECT_EQ(field(form, "system").rfind("Linux ", 0), 0u);
    // The salt itself never travels.
    EXPECT_EQ(requests[0].body.find("Ab3dE6gH9jK2mN5"), std::string::npos);
}

TEST_F(GameServerTest, TheInstallationKeepsItsIdUntilTheStoreLosesIt)
{
    server.setJsonReply(LocalGameServer::kCheckEvent, "[]");
    for (int i = 0; i < 2; ++i)
    {
        client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
        // Each reply is awaited before the next check, because a request made while one is in
        // flight is dropped.
        ASSERT_TRUE(waitForReplies(static_cast<size_t>(i + 1)));
    }
    const auto first = formOf(LocalGameServer::kCheckEvent, 0);
    const auto second = formOf(LocalGameServer::kCheckEvent, 1);
    EXPECT_EQ(field(first, "user_id"), field(second, "user_id"));
    EXPECT_EQ(field(first, "hash"), field(second, "hash"));

    // A missing or damaged entry is replaced by a new UUID at the next request.
    engine::UserDefault::getInstance()->setStringForKey("UUID", "not-a-uuid&x=1");
    client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
    ASSERT_TRUE(waitForReplies(3));
    const auto third = formOf(LocalGameServer::kCheckEvent, 2);
    EXPECT_TRUE(isUUIDString(field(third, "user_id")));
    EXPECT_NE(field(third, "user_id"), field(first, "user_id"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("UUID"), field(third, "user_id"));
}

// The store lost its id (damaged, say) but account.dat keeps it: the player stays the same player. Before
// the save data has read account.dat nothing can tell, so nothing is sent and no id is made.
TEST_F(GameServerTest, AnIdIsNeverMadeWhileAccountDatHoldsOne)
{
    const std::string id = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setStringForKey("UUID", id);
    // The save puts the id into account.dat, from which the loop below expects it back after the
    // store's entry is emptied or damaged.
    ASSERT_TRUE(save()->save(true));
    server.setJsonReply(LocalGameServer::kCheckEvent, "[]");
    for (const char* lost : {"", "not-a-uuid"})
    {
        SCOPED_TRACE(*lost ? "a damaged id" : "no id");
        defaults->setStringForKey("UUID", lost);
        client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
        // The target is the current count plus one, so each pass waits for its own reply.
        ASSERT_TRUE(waitForReplies(recorder.replies.size() + 1));
        const auto requests = server.requestsTo(LocalGameServer::kCheckEvent);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(field(LocalGameServer::parseForm(requests.back().body), "user_id"), id);
        EXPECT_EQ(defaults->getStringForKey("UUID"), id);
    }

    // The singleton is swapped for an object that has loaded nothing. It lives on this test's
    // stack, so the real one is put back before any frame is stepped, and no ASSERT stands in
    // between, since its early return would leave a dangling pointer.
    CSavedataUtility* loaded = TSingleton<CSavedataUtility>::mpInstance;
    CSavedataUtility notYetLoaded;
    TSingleton<CSavedataUtility>::mpInstance = &notYetLoaded;
    defaults->setStringForKey("UUID", "");
    const size_t sent = server.requestCount();
    client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
    EXPECT_FALSE(client->isBusy());
    TSingleton<CSavedataUtility>::mpInstance = loaded;
    app->stepFrames(3);
    // The frames stepped above give a request that had gone out time to arrive, so an equal count
    // means that none was sent.
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_EQ(defaults->getStringForKey("UUID"), "");
}

TEST_F(GameServerTest, ARequestWhileOneIsInFlightIsDropped)
{
    server.setJsonReply(LocalGameServer::kCheckEvent, "{}");
    client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
    EXPECT_TRUE(client->isBusy());
    // The second request goes to another path, so the server's record tells which of the two got
    // through.
    client->reportEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_FALSE(client->isBusy());
    app->stepFrames(5);
    // Still one reply after five more frames: the second request was not queued for later, and its
    // handler was not called either.
    EXPECT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(server.requestsTo(LocalGameServer::kCheckEvent).size(), 1u);
    EXPECT_TRUE(server.requestsTo(LocalGameServer::kReportEvent).empty());
}

TEST_F(GameServerTest, FailedRepliesReachTheHandlerAsNotOk)
{
    const struct
    {
        LocalGameServer::Failure failure;
        const char* name;
    } cases[] = {
        {LocalGameServer::Failure::Status500, "500"},
        {LocalGameServer::Failure::NotJson, "not JSON"},
    };
    // The recorder is not emptied between cases, so this running total says which reply to wait
    // for.
    size_t expected = 0;
    for (const auto& c : cases)
    {
        server.setFailure(LocalGameServer::kCheckEvent, c.failure);
        client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
        ASSERT_TRUE(waitForReplies(++expected)) << c.name;
        EXPECT_FALSE(recorder.replies.back().first) << c.name;
        EXPECT_TRUE(recorder.replies.back().second.is<picojson::null>()) << c.name;
        EXPECT_FALSE(client->isBusy()) << c.name;
    }
    // Replies that would throw or recurse without end in a plain parse.
    for (const std::string& body : {std::string("{\"event\":\"add_wing\",\"value\":2e308}"),
                                    std::string(100000, '['), std::string("{} trailing")})
    {
        // The number 2e308 is past the largest double, about 1.8e308; the brackets open 100000
        // nested arrays; the last body has text after a complete object. Each must come back as a
        // plain failure.
        server.setJsonReply(LocalGameServer::kCheckEvent, body);
        client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
        ASSERT_TRUE(waitForReplies(++expected)) << body.substr(0, 40);
        EXPECT_FALSE(recorder.replies.back().first) << body.substr(0, 40);
    }
}

TEST_F(GameServerTest, AStalledServerIsGivenUpAndItsLateReplyIgnored)
{
    // The client has to give up before the server answers. Frames advance the game's clock by 0.1
    // seconds with a sleep of only 2 milliseconds between them, so game time runs well ahead of
    // the real time in which the server stalls.
    engine::PlatformSettings::setValue("GameServerTimeout", "2");
    server.setFailure(LocalGameServer::kCheckEvent, LocalGameServer::Failure::Stall, 4000);
    client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
    ASSERT_TRUE(client->isBusy());
    // Frames of a tenth of a second: the time-out runs on the game's clock.
    ASSERT_TRUE(pumpUntil([&] { return !recorder.replies.empty(); }, 0.1, 60.0));
    EXPECT_FALSE(recorder.replies[0].first);
    EXPECT_FALSE(client->isBusy());

    // The stalled reply, when it finally comes, belongs to no request any more.
    ASSERT_TRUE(pumpUntil([&] { return server.gameServer().repliesSent() >= 1; }, 1.0 / 60.0, 60.0));
    app->stepFrames(10);
    // A second entry here would mean that the late reply was matched to a request already given
    // up.
    EXPECT_EQ(recorder.replies.size(), 1u);
}

TEST_F(GameServerTest, ValuesTheServerWouldMisreadAreNeverSent)
{
    // Values travel unescaped, so '&' would begin another field, '=' would blur where a key ends
    // and '%' would read as the start of an escape.
    for (const char* value : {"1&admin=1", "a=b", "100%"})
    {
        CTarvilopServerManager::Fields fields{{"error_type", "load_error"}, {"value", value}};
        EXPECT_FALSE(client->sendRequest("/main/report/error", fields, &recorder,
                                         server_reply_selector(ReplyRecorder::onReply)))
            << value;
        // A refused request must not leave the client busy, or it would block the requests after
        // it.
        EXPECT_FALSE(client->isBusy());
    }
    app->stepFrames(3);
    // This counts requests to every path, so nothing went out under another one either.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(recorder.replies.empty());
}

TEST_F(GameServerTest, APeerWithTheWrongNameIsRefused)
{
    qxtest::LocalHttpsServer impostor(true, "wrong-name");
    ASSERT_TRUE(impostor.start()) << impostor.error();
    // The path has a reply, so a client that accepted this peer would have one to receive; the
    // expected failure then comes from the name.
    impostor.setReply("/main/check/event", {});
    engine::PlatformSettings::setValue("GameServerURL",
                                       "https://127.0.0.1:" + std::to_string(impostor.port()));
    client->checkEvent(&recorder, server_reply_selector(ReplyRecorder::onReply));
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_FALSE(recorder.replies[0].first);
    impostor.stop();
}

} // namespace
