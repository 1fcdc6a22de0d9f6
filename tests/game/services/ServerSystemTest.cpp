#include "GameServerTestSupport.h"

#include "engine/core/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/platform/FileUtils.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/GameServices.h"
#include "game/services/GameSettings.h"
#include "game/services/WingGrant.h"
#include "support/FailingWrites.h"
#include "support/FileModesObeyed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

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
        {
            unblockSaves();
            EXPECT_TRUE(pumpUntil([&] { return !system()->getServerManager()->isBusy(); }, 1.0, 60.0));
        }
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

    static int messagesSaying(const std::string& text)
    {
        int count = 0;
        for (const auto& entry : engine::MessageBoxLog::getEntries())
            count += entry.message == text ? 1 : 0;
        return count;
    }

    // How a data folder takes no save: read-only, or full (the store's next write goes to /dev/full, which
    // has no space; the failed write removes the link, so it fails once).
    enum class Blocked
    {
        kReadOnly,
        kFull,
    };

    void blockSaves(Blocked how)
    {
        mFileModes = std::make_unique<qxtest::FileModesObeyed>();
        if (how == Blocked::kReadOnly)
            ASSERT_EQ(::chmod(app->writablePath().c_str(), 0500), 0);
        else
        {
            mFailingWrites = std::make_unique<qxtest::FailingWrites>();
            // The store's next write finds the disk full; room is made as the game goes on.
            mFailingWrites->fail(engine::UserDefault::getStoreFilePath(), ENOSPC, 1);
        }
    }

    void unblockSaves()
    {
        ::chmod(app->writablePath().c_str(), 0700);
        mFailingWrites.reset();
        mFileModes.reset();
    }

    // A new start of the game after a kill: what was only in memory is gone (the store, which would be
    // flushed on its way out, finds its folder read-only), and every section is read back from disk.
    void killAndStart()
    {
        blockSaves(Blocked::kReadOnly);
        engine::UserDefault::destroyInstance();
        unblockSaves();
        save()->createParts();
        save()->load();
    }

    // How many event checks and reports the server had taken, and the feathers it had counted as delivered.
    struct Asked
    {
        size_t checks = 0;
        size_t reports = 0;
        unsigned delivered = 0;
    };

    // Ten feathers saved, no message shown and a server that takes the login.
    Asked startWithTenFeathers()
    {
        engine::MessageBoxLog::clear();
        const Asked asked{server.requestsTo(LocalGameServer::kCheckEvent).size(),
                          server.requestsTo(LocalGameServer::kReportEvent).size(), server.giftDelivered()};
        user()->setWing(10);
        EXPECT_TRUE(save()->save(true));
        server.setJsonReply(LocalGameServer::kLogin, "{\"support_id\":\"S\"}");
        return asked;
    }

    // The login and all it leads to, until the server has nothing more to answer.
    void loginAndWait(const char* path, size_t requests)
    {
        system()->login();
        ASSERT_TRUE(pumpUntil([&] { return server.requestsTo(path).size() == requests; })) << path;
        ASSERT_TRUE(idle());
        app->stepFrames(3);
    }

    // One event check alone, answered with `answer`, and all it leads to.
    void checkAnsweredWith(const std::string& answer)
    {
        server.offerGift(0);
        server.answerChecksWith({answer});
        system()->getServerManager()->checkEvent(
            system(), server_reply_selector(CQuoraxServerSystem::onCheckEventResponse));
        ASSERT_TRUE(idle());
        app->stepFrames(2);
    }

    std::unique_ptr<qxtest::FileModesObeyed> mFileModes;
    std::unique_ptr<qxtest::FailingWrites> mFailingWrites;
};

// The log lines written while it lives.
class LogLines
{
public:
    LogLines()
    {
        engine::setLogForwarder([this](const std::string& line) { mLines.push_back(line); });
    }
    ~LogLines() { engine::setLogForwarder(nullptr); }

    bool has(const std::string& text) const
    {
        for (const std::string& line : mLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    std::vector<std::string> mLines;
};

const char* const kNoGiftList = "GameServer: the event check's answer is no gift list";
const char* const kCheckNotJson = "Game server: the reply to /main/check/event is not JSON";

const char* const kGiftOfThree = "Murvet支援赠与了3枚天使之羽。";

std::string giftMessage(unsigned feathers)
{
    return "Murvet支援赠与了" + std::to_string(feathers) + "枚天使之羽。";
}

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

// The server counts a gift as delivered when it takes the report. A reply lost after that leaves the gift
// pending in the save; the next login (a new start or the return to the foreground) checks first, and what
// the server offers then, a gift given meanwhile included, settles the pending one. A smaller offer is new:
// the pending gift is granted and the new one reported and granted on its own. The player ends with what the
// server counted, but where the new gift is at least the pending one: the server's answers cannot tell that
// from a pending gift it never counted, so the new gift alone is granted and the pending one is lost.
TEST_F(ServerSystemTest, AGiftWhoseReportReplyIsLostIsSettledByTheNextLoginsCheck)
{
    const struct
    {
        unsigned newGift;
        std::vector<unsigned> grants;
    } cases[] = {{0, {3}}, {1, {3, 1}}, {2, {3, 2}}, {3, {3}}, {5, {5}}};
    for (const auto& c : cases)
    {
        for (const bool restarted : {true, false})
        {
            SCOPED_TRACE(std::string(restarted ? "a new start" : "the return to the foreground") +
                         ", a new gift of " + std::to_string(c.newGift));
            const Asked asked = startWithTenFeathers();
            server.offerGift(3, 1);

            loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
            EXPECT_EQ(server.giftOffered(), 0u) << "the server took the report";
            EXPECT_EQ(user()->getWing(), 10u);
            EXPECT_EQ(user()->getSupportMoney(), 3u);
            EXPECT_EQ(lastMessage(), "");

            server.addGift(c.newGift);
            if (restarted)
                killAndStart();
            EXPECT_EQ(user()->getSupportMoney(), 3u);
            loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 2);
            EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(),
                      asked.reports + (c.newGift > 0 ? 2 : 1))
                << "reported again only with a new offer";
            unsigned granted = 0;
            for (const unsigned grant : c.grants)
            {
                granted += grant;
                EXPECT_EQ(messagesSaying(giftMessage(grant)), 1) << grant;
            }
            EXPECT_EQ(engine::MessageBoxLog::getEntries().size(), c.grants.size());
            EXPECT_EQ(user()->getWing(), 10u + granted);
            EXPECT_EQ(user()->getSupportMoney(), 0u);
            const unsigned counted = server.giftDelivered() - asked.delivered;
            EXPECT_EQ(counted, 3u + c.newGift);
            if (c.newGift < 3)
                EXPECT_EQ(granted, counted) << "the player has what the server counted";
            else
                EXPECT_EQ(granted, c.newGift) << "no more than the server has confirmed";

            killAndStart();
            EXPECT_EQ(user()->getWing(), 10u + granted);
            EXPECT_EQ(user()->getSupportMoney(), 0u);
            loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 3);
            EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(),
                      asked.reports + (c.newGift > 0 ? 2 : 1));
            EXPECT_EQ(user()->getWing(), 10u + granted);
            EXPECT_EQ(engine::MessageBoxLog::getEntries().size(), c.grants.size());
        }
    }
}

// A gift of 3 taken with its reply lost, then 2 more given, whose reports do not reach the server three times
// in a row (refused, or dropped before the server takes them; each followed by a kill, which finds the 2
// saved as pending, or by a return to the foreground). The 3 are granted once, when the check offers less
// than them; the 2 stay pending on their own, never joined to the 3, and the player ends with the 5 the
// server counted.
TEST_F(ServerSystemTest, APendingGiftIsNeverJoinedToANewOneTheServerDidNotCount)
{
    using Untaken = LocalGameServer::Untaken;
    for (const Untaken fate : {Untaken::Refused, Untaken::Dropped})
    {
        for (const bool restarted : {true, false})
        {
            SCOPED_TRACE(std::string(fate == Untaken::Refused ? "refused" : "dropped") +
                         (restarted ? ", a new start" : ", the return to the foreground"));
            const Asked asked = startWithTenFeathers();
            server.offerGift(3, 1);
            loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
            ASSERT_EQ(user()->getSupportMoney(), 3u);

            server.addGift(2);
            server.leaveReportsUntaken({fate, fate, fate});
            size_t reports = asked.reports + 1;
            for (int attempt = 1; attempt <= 4; ++attempt)
            {
                SCOPED_TRACE("report of the 2, attempt " + std::to_string(attempt));
                if (restarted)
                    killAndStart();
                EXPECT_EQ(user()->getWing(), attempt == 1 ? 10u : 13u);
                EXPECT_EQ(user()->getSupportMoney(), attempt == 1 ? 3u : 2u);
                loginAndWait(LocalGameServer::kReportEvent, ++reports);
                EXPECT_EQ(server.giftOffered(), attempt < 4 ? 2u : 0u);
                EXPECT_EQ(user()->getWing(), attempt < 4 ? 13u : 15u);
                EXPECT_EQ(user()->getSupportMoney(), attempt < 4 ? 2u : 0u);
            }
            EXPECT_EQ(server.giftDelivered() - asked.delivered, 5u);
            EXPECT_EQ(messagesSaying(giftMessage(3)), 1);
            EXPECT_EQ(messagesSaying(giftMessage(2)), 1);
            EXPECT_EQ(engine::MessageBoxLog::getEntries().size(), 2u);

            killAndStart();
            loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 6);
            EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), reports);
            EXPECT_EQ(user()->getWing(), 15u);
            EXPECT_EQ(user()->getSupportMoney(), 0u);
        }
    }
}

// A gift of 3 whose report never reached the server, which still holds it. A check answered with JSON that
// is no gift list (an element whose "event" is no string among them), or with a body that is no JSON, settles
// nothing and says why in the log: the 3 stay pending, and the next check that offers them grants them once.
TEST_F(ServerSystemTest, AnAnswerThatIsNoGiftListLeavesAPendingGiftAsItWas)
{
    const struct
    {
        std::string answer;
        const char* logged;
    } cases[] = {
        {"{\"error\": \"busy\"}", kNoGiftList},
        {"null", kNoGiftList},
        {"[{\"event\": \"add_wing\", \"value\": \"3\"}]", kNoGiftList},
        {"[{\"event\": \"add_wing\", \"value\": -3}]", kNoGiftList},
        {"[{\"event\": null}]", kNoGiftList},
        {"[{\"event\": 3, \"value\": 3}]", kNoGiftList},
        {"[{\"event\": [\"add_wing\"], \"value\": 3}]", kNoGiftList},
        {"{\"event\": {}}", kNoGiftList},
        {"\xEF\xBB\xBF[]", kCheckNotJson},
        {"[{\"event\": \"add_wing\", \"value\": 3}", kCheckNotJson},
        {"[{\"event\": \"add_wing\", \"value\": NaN}]", kCheckNotJson},
        {"{\"event\": \"add_wing\", \"value\": Infinity}", kCheckNotJson},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        const Asked asked = startWithTenFeathers();
        server.offerGift(3);
        server.leaveReportsUntaken({LocalGameServer::Untaken::Dropped});
        loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
        ASSERT_EQ(user()->getSupportMoney(), 3u);
        ASSERT_EQ(server.giftOffered(), 3u);

        server.answerChecksWith({c.answer});
        killAndStart();
        {
            const LogLines log;
            loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 2);
            EXPECT_TRUE(log.has(c.logged));
        }
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), asked.reports + 1);
        EXPECT_EQ(user()->getWing(), 10u);
        EXPECT_EQ(user()->getSupportMoney(), 3u);
        EXPECT_TRUE(engine::MessageBoxLog::getEntries().empty());

        killAndStart();
        EXPECT_EQ(user()->getSupportMoney(), 3u);
        loginAndWait(LocalGameServer::kReportEvent, asked.reports + 2);
        EXPECT_EQ(user()->getWing(), 13u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        EXPECT_EQ(server.giftDelivered() - asked.delivered, 3u);
        EXPECT_EQ(messagesSaying(kGiftOfThree), 1);

        killAndStart();
        loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 4);
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), asked.reports + 2);
        EXPECT_EQ(user()->getWing(), 13u);
    }
}

// A server that refuses the report counts nothing, and the gift stays pending. Gifts it is given meanwhile
// join the pending one at the next check, which comes first; once a report is taken the player has them all.
TEST_F(ServerSystemTest, ARefusedReportHoldsNoLaterGiftBack)
{
    const Asked asked = startWithTenFeathers();
    server.offerGift(3);
    server.setFailure(LocalGameServer::kReportEvent, LocalGameServer::Failure::Status500);
    loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
    EXPECT_EQ(user()->getSupportMoney(), 3u);
    EXPECT_EQ(server.giftOffered(), 3u);

    server.addGift(5);
    killAndStart();
    loginAndWait(LocalGameServer::kReportEvent, asked.reports + 2);
    EXPECT_EQ(server.requestsTo(LocalGameServer::kCheckEvent).size(), asked.checks + 2);
    EXPECT_EQ(user()->getSupportMoney(), 8u);
    EXPECT_EQ(user()->getWing(), 10u);

    server.offerGift(server.giftOffered()); // takes reports again
    killAndStart();
    loginAndWait(LocalGameServer::kReportEvent, asked.reports + 3);
    EXPECT_EQ(user()->getWing(), 18u);
    EXPECT_EQ(user()->getSupportMoney(), 0u);
    EXPECT_EQ(server.giftDelivered() - asked.delivered, 8u);
    EXPECT_EQ(messagesSaying(giftMessage(8)), 1);
    EXPECT_EQ(engine::MessageBoxLog::getEntries().size(), 1u);
}

// A check that fails settles nothing: the pending gift stays as it was until a check is answered.
TEST_F(ServerSystemTest, AFailedCheckLeavesAPendingGiftAsItWas)
{
    const Asked asked = startWithTenFeathers();
    server.offerGift(3, 1);
    loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
    size_t checks = asked.checks + 1;
    for (const auto failure : {LocalGameServer::Failure::Status500, LocalGameServer::Failure::NotJson})
    {
        server.setFailure(LocalGameServer::kCheckEvent, failure);
        killAndStart();
        loginAndWait(LocalGameServer::kCheckEvent, ++checks);
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), asked.reports + 1);
        EXPECT_EQ(user()->getSupportMoney(), 3u);
        EXPECT_EQ(user()->getWing(), 10u);
        EXPECT_TRUE(engine::MessageBoxLog::getEntries().empty());
    }
    server.offerGift(0);
    killAndStart();
    loginAndWait(LocalGameServer::kCheckEvent, ++checks);
    EXPECT_EQ(user()->getWing(), 13u);
    EXPECT_EQ(user()->getSupportMoney(), 0u);
    EXPECT_EQ(messagesSaying(kGiftOfThree), 1);
}

// With 3 pending (counted, the reply lost) and 2 new offered, saves fail while the 3 are granted and the 2
// taken: in a read-only folder both saves fail, nothing reaches the disk and the 2 are not reported; with a
// full disk the grant's save fails and the next one, which holds the grant and the 2 as pending, is written
// and the 2 reported. Either way a kill then finds one gift, never a sum, and the player ends with the 5.
TEST_F(ServerSystemTest, SavesThatFailBetweenTheGrantAndTheNewGiftsReportGrantNothingTwice)
{
    const struct
    {
        Blocked blocked;
        const char* name;
        bool reported;
        unsigned wingOnDisk;
        unsigned pendingOnDisk;
    } cases[] = {{Blocked::kReadOnly, "read-only", false, 10, 3}, {Blocked::kFull, "full", true, 15, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Asked asked = startWithTenFeathers();
        server.offerGift(3, 1);
        loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
        server.addGift(2);

        blockSaves(c.blocked);
        loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 2);
        unblockSaves();
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(),
                  asked.reports + (c.reported ? 2 : 1));
        EXPECT_EQ(server.giftOffered(), c.reported ? 0u : 2u);

        killAndStart();
        EXPECT_EQ(user()->getWing(), c.wingOnDisk);
        EXPECT_EQ(user()->getSupportMoney(), c.pendingOnDisk);
        loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 3);
        EXPECT_EQ(user()->getWing(), 15u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        killAndStart();
        EXPECT_EQ(user()->getWing(), 15u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), asked.reports + 2);
        EXPECT_EQ(server.giftDelivered() - asked.delivered, 5u);
        EXPECT_EQ(messagesSaying(giftMessage(2)), 1);
        EXPECT_EQ(messagesSaying(kGiftOfThree), c.reported ? 1 : 2)
            << "told again only of the grant that was lost";
    }
}

// A gift that cannot be saved as pending is not reported: the server keeps offering it, and the next start
// with a folder that takes saves again grants it.
TEST_F(ServerSystemTest, AGiftIsNotReportedWhileTheDataFolderTakesNoSave)
{
    for (const Blocked blocked : {Blocked::kReadOnly, Blocked::kFull})
    {
        SCOPED_TRACE(blocked == Blocked::kReadOnly ? "read-only" : "full");
        const Asked asked = startWithTenFeathers();
        server.offerGift(3);

        blockSaves(blocked);
        loginAndWait(LocalGameServer::kCheckEvent, asked.checks + 1);
        unblockSaves();
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), asked.reports);
        EXPECT_EQ(server.giftOffered(), 3u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        EXPECT_EQ(user()->getWing(), 10u);

        killAndStart();
        loginAndWait(LocalGameServer::kReportEvent, asked.reports + 1);
        EXPECT_EQ(user()->getWing(), 13u);
        killAndStart();
        EXPECT_EQ(user()->getWing(), 13u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        EXPECT_EQ(messagesSaying(kGiftOfThree), 1);
    }
}

// The grant's own save fails. Killed before any save works, the game finds the gift still pending at the
// next start and grants it then; playing on until a save works, it has the feathers and nothing pending.
// Either way the feathers come once.
TEST_F(ServerSystemTest, AGiftWhoseGrantIsNotSavedComesOnce)
{
    for (const bool killed : {true, false})
    {
        SCOPED_TRACE(killed ? "killed" : "saved later");
        const Asked asked = startWithTenFeathers();
        // The reply waits, so that saving can fail between the report and the grant.
        server.offerGift(3, 0, 400);

        system()->login();
        ASSERT_TRUE(pumpUntil(
            [&] { return server.requestsTo(LocalGameServer::kReportEvent).size() > asked.reports; }));
        blockSaves(Blocked::kReadOnly);
        ASSERT_TRUE(idle());
        EXPECT_EQ(user()->getWing(), 13u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        EXPECT_TRUE(user()->isDirty()) << "the grant was not saved";
        unblockSaves();

        size_t checks = asked.checks + 1;
        if (killed)
        {
            killAndStart();
            EXPECT_EQ(user()->getWing(), 10u);
            EXPECT_EQ(user()->getSupportMoney(), 3u);
            loginAndWait(LocalGameServer::kCheckEvent, ++checks);
            EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), asked.reports + 1)
                << "the server offers nothing: it counted the gift";
        }
        else
        {
            ASSERT_TRUE(save()->save(false));
        }
        killAndStart();
        EXPECT_EQ(user()->getWing(), 13u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        loginAndWait(LocalGameServer::kCheckEvent, ++checks);
        EXPECT_EQ(user()->getWing(), 13u);
        EXPECT_EQ(messagesSaying(kGiftOfThree), killed ? 2 : 1)
            << "told again only of the grant that was lost";
    }
}

// Feathers held back at the cap are written with the save that ends the pending gift, never before it: a
// kill between the grant and its save leaves neither on disk, and the next start holds them once.
TEST_F(ServerSystemTest, AGiftHeldAtTheCapIsHeldOnceAfterAKillBeforeItsSave)
{
    user()->setWing(9000);
    user()->setSupportMoney(5000);
    ASSERT_TRUE(save()->save(true));
    // The reply's grant, as it comes before its save.
    user()->setSupportMoney(0);
    EXPECT_FALSE(grantWings(5000));
    EXPECT_EQ(getHeldWings(), 5000u);
    killAndStart();
    EXPECT_EQ(getHeldWings(), 0u);
    EXPECT_EQ(user()->getSupportMoney(), 5000u);

    server.setJsonReply(LocalGameServer::kLogin, "{\"support_id\":\"S\"}");
    server.offerGift(0);
    loginAndWait(LocalGameServer::kCheckEvent, 1);
    killAndStart();
    EXPECT_EQ(getHeldWings(), 5000u);
    EXPECT_EQ(user()->getWing(), 9000u);
    EXPECT_EQ(user()->getSupportMoney(), 0u);
}

std::string giftList(unsigned feathers)
{
    return "[{\"event\":\"add_wing\",\"value\":" + std::to_string(feathers) + "}]";
}

// What a check settles with a gift pending (saved and reported, its grant never came), by its answer and what
// that offers: nothing, the pending gift was counted and is granted; less, it was counted and is granted,
// and the offer is a new gift, reported and granted on its own; as much or more, the offer alone. An answer
// that is no gift list settles nothing while a gift is pending; with none pending it offers what it holds.
TEST_F(ServerSystemTest, ACheckSettlesAPendingGiftByWhatAWellFormedAnswerOffers)
{
    const struct
    {
        unsigned pending;
        std::string answer;
        unsigned granted;
        size_t grants;
        bool reported;
        unsigned pendingAfter;
    } cases[] = {
        {3, "[]", 3, 1, false, 0},
        {3, "{}", 3, 1, false, 0},
        {3, "{\"event\":\"add_wing\",\"value\":0}", 3, 1, false, 0},
        {3, "[{\"event\":\"visit\"},{\"event\":\"visit\",\"value\":\"x\"}]", 3, 1, false, 0},
        {3, giftList(2), 5, 2, true, 0},
        {3, "[{\"event\":\"add_wing\",\"value\":1.5},{\"event\":\"visit\",\"value\":7}]", 4, 2, true, 0},
        {3, giftList(3), 3, 1, true, 0},
        {3, giftList(5), 5, 1, true, 0},
        {3, "{\"error\":\"busy\"}", 0, 0, false, 3},
        {3, "null", 0, 0, false, 3},
        {3, "\"add_wing\"", 0, 0, false, 3},
        {3, "0", 0, 0, false, 3},
        {3, "[{\"event\":\"add_wing\",\"value\":\"3\"}]", 0, 0, false, 3},
        {3, "{\"event\":\"add_wing\",\"value\":-3}", 0, 0, false, 3},
        {3, "{\"event\":\"add_wing\",\"value\":null}", 0, 0, false, 3},
        {3, "[{\"event\":\"add_wing\"}]", 0, 0, false, 3},
        {3, "[{\"event\":\"add_wing\",\"value\":2},{\"value\":2}]", 0, 0, false, 3},
        {3, "[{\"event\":\"add_wing\",\"value\":2},7]", 0, 0, false, 3},
        {3, "[{\"event\":\"add_wing\",\"value\":2},{}]", 0, 0, false, 3},
        {3, "[[]]", 0, 0, false, 3},
        {3, "[{\"event\":null}]", 0, 0, false, 3},
        {3, "{\"event\":7,\"value\":2}", 0, 0, false, 3},
        {3, "[{\"event\":\"add_wing\",\"value\":2},{\"event\":[\"add_wing\"],\"value\":2}]", 0, 0, false, 3},
        {3, "[{\"event\":{\"name\":\"add_wing\"},\"value\":1}]", 0, 0, false, 3},
        {3, "[{\"event\":true}]", 0, 0, false, 3},
        {0, giftList(4), 4, 1, true, 0},
        {0, "[]", 0, 0, false, 0},
        {0, "{\"error\":\"busy\"}", 0, 0, false, 0},
        {0, "[{\"event\":\"add_wing\",\"value\":4},{\"value\":9},{\"event\":\"add_wing\",\"value\":\"9\"}]",
         4, 1, true, 0},
        {0, "[{\"event\":null,\"value\":9},{\"event\":\"add_wing\",\"value\":4},{\"event\":5,\"value\":9}]",
         4, 1, true, 0},
        {0, giftList(12000), 9999, 1, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pending) + " pending, answered " + c.answer);
        engine::MessageBoxLog::clear();
        user()->setWing(0);
        user()->setSupportMoney(c.pending);
        config()->setAd(true);
        ASSERT_TRUE(save()->save(true));
        const size_t reports = server.requestsTo(LocalGameServer::kReportEvent).size();
        checkAnsweredWith(c.answer);
        EXPECT_EQ(server.requestsTo(LocalGameServer::kReportEvent).size(), reports + (c.reported ? 1 : 0));
        EXPECT_EQ(user()->getWing(), c.granted);
        EXPECT_EQ(user()->getSupportMoney(), c.pendingAfter);
        EXPECT_FALSE(user()->isDirty());
        EXPECT_EQ(config()->isAd(), c.granted == 0);
        EXPECT_EQ(engine::MessageBoxLog::getEntries().size(), c.grants);
        killAndStart();
        EXPECT_EQ(user()->getWing(), c.granted);
        EXPECT_EQ(user()->getSupportMoney(), c.pendingAfter);
    }
}

TEST_F(ServerSystemTest, GiftsThatSumToNothingStopAfterTheCheck)
{
    // The sum granted, and the whole feathers asked before the caps.
    const struct
    {
        const char* reply;
        unsigned sum;
        double asked;
    } cases[] = {
        {"{\"event\":\"add_wing\",\"value\":0}", 0, 0},
        {"[{\"event\":\"add_wing\"},{\"value\":5},{\"event\":\"add_wing\",\"value\":\"9\"}]", 0, 0},
        {"\"add_wing\"", 0, 0},
        {"{\"event\":\"add_wing\",\"value\":-40}", 0, 0},
        {"{\"event\":\"add_wing\",\"value\":0.9}", 0, 0},
        {"{\"event\":\"add_wing\",\"value\":12}", 12, 12},
        {"[{\"event\":\"add_wing\",\"value\":1e300},{\"event\":\"add_wing\",\"value\":5}]", 9999, 1e300},
        {"[{\"event\":\"add_wing\",\"value\":9998.7},{\"event\":\"add_wing\",\"value\":9999}]", 9999, 19997},
        {"[{\"event\":\"add_wing\",\"value\":5000.5},{\"event\":\"add_wing\",\"value\":4999.9}]", 9999, 9999},
    };
    for (const auto& c : cases)
    {
        picojson::value reply;
        ASSERT_TRUE(picojson::parse(reply, c.reply).empty()) << c.reply;
        double asked = -1.0;
        EXPECT_EQ(CQuoraxServerSystem::sumGiftValues(reply, &asked), c.sum) << c.reply;
        EXPECT_DOUBLE_EQ(asked, c.asked) << c.reply;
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

// One check grants at most what the save holds pending; the server counts the whole offer as delivered, so
// what is cut is said in the log.
TEST_F(ServerSystemTest, AnOfferPastWhatACheckGrantsIsCutAndLogged)
{
    const struct
    {
        const char* answer;
        const char* logged;
    } cases[] = {
        {"[{\"event\":\"add_wing\",\"value\":12000}]", "offers 12000 feathers; 9999 are taken and 2001 cut"},
        {"[{\"event\":\"add_wing\",\"value\":6000},{\"event\":\"add_wing\",\"value\":6000.5}]",
         "offers 12000 feathers; 9999 are taken and 2001 cut"},
        {"{\"event\":\"add_wing\",\"value\":1e300}", "offers 1e+300 feathers; 9999 are taken and 1e+300 cut"},
        {"{\"event\":\"add_wing\",\"value\":9999}", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        user()->setWing(0);
        ASSERT_TRUE(save()->save(true));
        const LogLines log;
        checkAnsweredWith(c.answer);
        EXPECT_EQ(user()->getWing(), 9999u);
        EXPECT_EQ(user()->getSupportMoney(), 0u);
        if (c.logged != nullptr)
            EXPECT_TRUE(log.has(std::string("GameServer: the event check ") + c.logged));
        else
            EXPECT_FALSE(log.has("feathers; 9999 are taken"));
    }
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

    // The next login hands out what fits; the rest stay held for a later one.
    server.setJsonReply(LocalGameServer::kLogin, "{}");
    system()->login();
    ASSERT_TRUE(idle());
    EXPECT_EQ(user()->getWing(), 9999u);
    EXPECT_EQ(getHeldWings(), 9000u);

    user()->setWing(0);
    system()->login();
    ASSERT_TRUE(idle());
    EXPECT_EQ(user()->getWing(), 9000u);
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
