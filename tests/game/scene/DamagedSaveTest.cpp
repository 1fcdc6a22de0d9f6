// The game started and played on a save folder that is damaged or cannot be written: nothing of the player's
// is lost, and the game goes on.
#include "SceneTestSupport.h"

#include "engine/core/Log.h"
#include "engine/scene/TransitionFade.h"
#include "engine/text/Label.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/scene/CTitleScene.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/GameServices.h"
#include "game/services/WingGrant.h"
#include "game/ui/CInstantMessageWindow.h"
#include "support/FileModesObeyed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using scenetest::GameRunTest;

constexpr const char* kPlayerId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
constexpr const char* kSupportId = "S-2041";

enum class Damage
{
    Garbage,
    Oversized,
    Unreadable,
    Folder,
};

const char* nameOf(Damage damage)
{
    switch (damage)
    {
    case Damage::Garbage:
        return "Garbage";
    case Damage::Oversized:
        return "Oversized";
    case Damage::Unreadable:
        return "Unreadable";
    case Damage::Folder:
        return "Folder";
    }
    return "";
}

// As the shell starts the game: the game services installed (the load-error report goes to the game server),
// the local game server up, and no save data made yet in this process.
class DamagedStoreStartTest : public GameRunTest, public ::testing::WithParamInterface<Damage>
{
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        if (HasFatalFailure())
            return;
        startServer();
        installGameServices();
        // A new process: the save data is made and read by the splash.
        delete TSingleton<CSavedataUtility>::mpInstance;
        TSingleton<CSavedataUtility>::mpInstance = nullptr;
    }

    void TearDown() override
    {
        engine::setLogForwarder(nullptr);
        setSavedataLoadReporter(nullptr);
        CSavedataUtility::setAnalytics(nullptr);
        std::filesystem::remove_all(store());
        GameRunTest::TearDown();
    }

    std::string store() const { return engine::UserDefault::getStoreFilePath(); }

    // What an earlier game left: the player's id, feathers held back at the cap and the total bought in the
    // store, copied to account.dat at a save, and the server's support id in user.dat.
    void saveAnEarlierGame()
    {
        engine::UserDefault* defaults = engine::UserDefault::getInstance();
        defaults->setStringForKey(CSavedataAccount::kUserIdKey, kPlayerId);
        defaults->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 12);
        defaults->setIntegerForKey(CSavedataAccount::kPurchaseValueKey, 480);
        auto* account = new CSavedataAccount();
        account->takeFromStore();
        ASSERT_TRUE(account->save(true));
        account->release();
        auto* user = new CSavedataUser();
        user->setSupportId(kSupportId);
        // At the feathers' cap: the twelve held back stay held.
        user->setWing(9999);
        ASSERT_TRUE(user->save(true));
        user->release();
        engine::UserDefault::destroyInstance();
    }

    void damageTheStore(Damage damage)
    {
        switch (damage)
        {
        case Damage::Garbage:
        {
            std::ofstream out(store(), std::ios::binary | std::ios::trunc);
            out << "\x7f\x01<userDefaults><string key=";
            break;
        }
        case Damage::Oversized:
            ASSERT_EQ(::truncate(store().c_str(), 64L * 1024 * 1024 + 1), 0);
            break;
        case Damage::Unreadable:
            ASSERT_EQ(::chmod(store().c_str(), 0), 0);
            break;
        case Damage::Folder:
            std::filesystem::remove(store());
            std::filesystem::create_directory(store());
            break;
        }
    }

    std::vector<std::string> userIdsSentTo(const std::string& path) const
    {
        std::vector<std::string> ids;
        for (const auto& request : server.requestsTo(path))
        {
            for (const auto& [key, value] : qxtest::LocalGameServer::parseForm(request.body))
            {
                if (key == "user_id")
                    ids.push_back(value);
            }
        }
        return ids;
    }
};

// Tried in the release game, each start signed in as a new player with a new support id: the report of the
// damage asked for the id before account.dat had given it back.
TEST_P(DamagedStoreStartTest, TheSameBeforeAndAfterAStartWithTheStoreDamaged)
{
    saveAnEarlierGame();
    if (HasFatalFailure())
        return;
    damageTheStore(GetParam());
    if (HasFatalFailure())
        return;
    // The server knows the player by the id: the same id gets the same support id.
    server.setJsonReply(qxtest::LocalGameServer::kLogin,
                        std::string("{\"support_id\":\"") + kSupportId + "\"}");
    server.setJsonReply(qxtest::LocalGameServer::kReportError, "{}");
    server.setJsonReply(qxtest::LocalGameServer::kCheckEvent, "[]");
    std::vector<std::string> lines;
    engine::setLogForwarder([&lines](const std::string& line) { lines.push_back(line); });
    {
        qxtest::FileModesObeyed asAnyUser;
        launch();
        ASSERT_TRUE(reach<CTitleScene>());
    }
    // The report takes the client's one request, and the splash's sign-in is dropped while it is in flight:
    // the sign-in then comes with the next return to the foreground.
    CQuoraxServerSystem* system = TSingleton<CQuoraxServerSystem>::getInstance();
    ASSERT_TRUE(stepUntil([system] { return !system->getServerManager()->isBusy(); }));
    if (server.requestsTo(qxtest::LocalGameServer::kLogin).empty())
        system->login();
    ASSERT_TRUE(
        stepUntil([this] { return !server.requestsTo(qxtest::LocalGameServer::kCheckEvent).empty(); }));

    EXPECT_EQ(userIdsSentTo(qxtest::LocalGameServer::kReportError), std::vector<std::string>{kPlayerId})
        << "the damage is reported once, as the player";
    EXPECT_EQ(userIdsSentTo(qxtest::LocalGameServer::kLogin), std::vector<std::string>{kPlayerId});
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    EXPECT_EQ(defaults->getStringForKey(CSavedataAccount::kUserIdKey), kPlayerId);
    EXPECT_EQ(save()->getSavedataUser()->getSupportId(), kSupportId);
    EXPECT_EQ(getHeldWings(), 12u);
    EXPECT_EQ(defaults->getIntegerForKey(CSavedataAccount::kPurchaseValueKey), 480);
    // Every section was read from its file: none kept its defaults.
    EXPECT_EQ(save()->getSavedataUser()->getWing(), 9999u);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line)
                             { return line.find("kept their defaults") != std::string::npos; }));

    // The next save keeps them in account.dat.
    ASSERT_TRUE(save()->save(true));
    auto* account = new CSavedataAccount();
    engine::UserDefault::destroyInstance();
    std::filesystem::remove_all(store());
    ASSERT_TRUE(account->load());
    EXPECT_EQ(account->getUserId(), kPlayerId);
    EXPECT_EQ(account->getHeldWings(), 12u);
    EXPECT_EQ(account->getPurchaseValue(), 480u);
    account->release();
}

INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedStoreStartTest,
                         ::testing::Values(Damage::Garbage, Damage::Oversized, Damage::Unreadable,
                                           Damage::Folder),
                         [](const ::testing::TestParamInfo<Damage>& info) { return nameOf(info.param); });

// The data folder read-only: every save fails, the game plays on, and the player is told once per run of
// failed saves that the folder takes no writes.
class ReadOnlyFolderTest : public GameRunTest
{
protected:
    void TearDown() override
    {
        ::chmod(app->writablePath().c_str(), 0700);
        GameRunTest::TearDown();
    }

    // The save notices on screen now.
    static int saveNoticesShown()
    {
        int shown = 0;
        std::vector<engine::Node*> open{engine::Director::getInstance()->getRunningScene()};
        while (!open.empty())
        {
            engine::Node* node = open.back();
            open.pop_back();
            if (node == nullptr)
                continue;
            auto* toast = dynamic_cast<CInstantMessageWindow*>(node);
            if (toast && toast->getLabel()->getString() == CInstantMessageWindow::kSaveFailedNotWritableText)
                ++shown;
            for (engine::Node* child : node->getChildren())
                open.push_back(child);
        }
        return shown;
    }

    // A background pass and the return from it, then time for any notice to show and go.
    void backgroundAndBack(AppDelegate* application, int& noticesSeen)
    {
        application->applicationDidEnterBackground();
        application->applicationWillEnterForeground();
        watch(noticesSeen);
    }

    // Five seconds of play, counting the notices that appeared.
    void watch(int& noticesSeen)
    {
        int before = 0;
        for (int i = 0; i < 300; ++i)
        {
            app->stepFrames(1, kStep);
            const int now = saveNoticesShown();
            noticesSeen += std::max(0, now - before);
            before = now;
        }
    }
};

TEST_F(ReadOnlyFolderTest, TheGamePlaysOnAndTellsThePlayerOncePerRunOfFailedSaves)
{
    AppDelegate* application = launch();
    ASSERT_TRUE(reach<CTitleScene>());
    save()->getSavedataUser()->setTutorialFlag(9, true);
    ASSERT_TRUE(save()->save(true));

    qxtest::FileModesObeyed asAnyUser;
    ASSERT_EQ(::chmod(app->writablePath().c_str(), 0500), 0);
    int notices = 0;
    // A scene's entry saves while the scenes change; the notice shows on the new one.
    save()->getSavedataUser()->setWing(1);
    engine::Director::getInstance()->replaceScene(
        engine::TransitionFade::create(0.5f, CTitleScene::create()));
    watch(notices);
    EXPECT_EQ(notices, 1);
    backgroundAndBack(application, notices);
    EXPECT_EQ(notices, 1) << "the same run of failures";

    // Saving works again, then fails anew.
    ASSERT_EQ(::chmod(app->writablePath().c_str(), 0700), 0);
    backgroundAndBack(application, notices);
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(::chmod(app->writablePath().c_str(), 0500), 0);
    save()->getSavedataUser()->setWing(2);
    backgroundAndBack(application, notices);
    EXPECT_EQ(notices, 2);

    // Still playing: the title takes the start button.
    CTitleScene* title = running<CTitleScene>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isTransitionAllowed());
    ASSERT_EQ(::chmod(app->writablePath().c_str(), 0700), 0);
    EXPECT_TRUE(save()->save(false)) << "nothing of the play was lost";
    CSavedataUtility reread;
    reread.load();
    EXPECT_EQ(reread.getSavedataUser()->getWing(), 2u);
}

} // namespace
