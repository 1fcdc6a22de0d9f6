// A save of the player's feathers, killed as it enters any rename (or the removal of its journal), with the
// user-defaults store then lost: the files alone must read as the state before that save or after it, so
// that the feathers in hand, pending and held add up to what the player had plus what the server counted.
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SaveJournal.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/WingGrant.h"
#include "support/GameSaveFixture.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// How a saving child ended: stopped at the change it was to be killed at, or through its whole save.
constexpr int kKilled = 17;
constexpr int kFinished = 18;

// Feathers in hand, pending (a gift the server counted, not yet granted) and held back at the cap.
struct Feathers
{
    unsigned inHand;
    unsigned pending;
    unsigned held;

    unsigned total() const { return inHand + pending + held; }
    bool operator==(const Feathers& other) const
    {
        return std::tie(inHand, pending, held) == std::tie(other.inHand, other.pending, other.held);
    }
};

std::ostream& operator<<(std::ostream& out, const Feathers& f)
{
    return out << f.inHand << " in hand, " << f.pending << " pending, " << f.held << " held";
}

class FeathersThroughAKillTest : public qxtest::GameSaveTest
{
protected:
    using Folder = std::map<std::string, std::string>;

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }
    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }

    static Feathers feathers() { return {user()->getWing(), user()->getSupportMoney(), getHeldWings()}; }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(app->writablePath().c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                if (entry->d_type == DT_REG)
                    names.push_back(entry->d_name);
            }
            ::closedir(dir);
        }
        return names;
    }

    Folder snapshot() const
    {
        Folder folder;
        for (const std::string& name : entries())
        {
            std::ifstream in(app->writablePath() + name, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            folder[name] = bytes.str();
        }
        return folder;
    }

    // The disk as it was, and a process that has just read it. Its store is let go, so that the child
    // reads its own from the disk and nothing of this process's can reach the disk afterwards.
    void restore(const Folder& folder)
    {
        engine::UserDefault::destroyInstance();
        for (const std::string& name : entries())
            ::unlink((app->writablePath() + name).c_str());
        for (const auto& [name, bytes] : folder)
            std::ofstream(app->writablePath() + name, std::ios::binary) << bytes;
        start();
        engine::UserDefault::destroyInstance();
    }

    // A new process on the disk as it is: nothing of memory survives.
    static void start()
    {
        engine::UserDefault::destroyInstance();
        save()->createParts();
        save()->load();
    }

    // Runs `act` in a child process, which ends as a kill would on entering the change numbered killAt
    // (a rename or removal, counted from 0) or after the act when it makes fewer. The paths of the changes
    // that came before, in order.
    std::vector<std::string> runKilled(const std::function<void()>& act, size_t killAt, bool* killed)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
        {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        const pid_t child = ::fork();
        if (child < 0)
        {
            ADD_FAILURE() << "no fork";
            return {};
        }
        if (child == 0)
        {
            ::close(pipeEnds[0]);
            size_t change = 0;
            engine::FileUtils::setChangeHook(
                [&](const std::string& path)
                {
                    if (change++ == killAt)
                        ::_exit(kKilled);
                    const std::string line = path.substr(path.rfind('/') + 1) + "\n";
                    if (::write(pipeEnds[1], line.data(), line.size()) != ssize_t(line.size()))
                        ::_exit(1);
                });
            act();
            ::_exit(kFinished);
        }
        ::close(pipeEnds[1]);
        std::string changes;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            changes.append(buffer, size_t(n));
        ::close(pipeEnds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == kKilled || WEXITSTATUS(status) == kFinished))
            << "status " << status;
        *killed = WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
        std::vector<std::string> names;
        std::istringstream lines(changes);
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }

    // Kills `act` on entering each of its changes in turn, and once after it, from the disk `before` holds;
    // starts twice on what each kill left, with the store kept or lost, and finds the feathers of the state
    // before or after the act each time.
    void killAtEveryChange(const Folder& before, const std::function<void()>& act, const Feathers& was,
                           const Feathers& is)
    {
        bool killed = false;
        restore(before);
        const std::vector<std::string> changes = runKilled(act, SIZE_MAX, &killed);
        ASSERT_FALSE(killed);
        // The journal first, then the store, then the section files (two at least), then the journal's
        // removal.
        ASSERT_GE(changes.size(), 3u);
        EXPECT_EQ(changes[0], savejournal::kFileName);
        EXPECT_EQ(changes[1], "UserDefaults.store.xml");
        EXPECT_EQ(changes.back(), savejournal::kFileName);
        EXPECT_GE(changes.size(), 5u);
        for (const bool storeLost : {true, false})
        {
            for (size_t killAt = 0; killAt <= changes.size(); ++killAt)
            {
                SCOPED_TRACE((killAt < changes.size()
                                  ? "killed on entering change " + std::to_string(killAt) + " (" +
                                        changes[killAt] + ")"
                                  : std::string("not killed")) +
                             (storeLost ? ", the store then lost" : ""));
                restore(before);
                runKilled(act, killAt, &killed);
                EXPECT_EQ(killed, killAt < changes.size());
                if (storeLost)
                    ASSERT_EQ(::unlink(engine::UserDefault::getStoreFilePath().c_str()), 0);
                for (int startNo = 1; startNo <= 2; ++startNo)
                {
                    SCOPED_TRACE("start " + std::to_string(startNo));
                    start();
                    const Feathers read = feathers();
                    EXPECT_TRUE(read == was || read == is) << read;
                    EXPECT_EQ(read.total(), was.total()) << read;
                    // Once its journal is written the save is whole, with the store or without it; before it
                    // nothing has changed.
                    EXPECT_EQ(read, killAt == 0 ? was : is);
                }
            }
        }
    }
};

// A hand-out of held feathers: 10,000 held, none in hand; 9,999 are handed out and 1 stays held.
TEST_F(FeathersThroughAKillTest, AHandOutOfHeldFeathersIsWholeOrNotAtAllAfterAKillAtAnyRename)
{
    user()->setWing(0);
    engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 10000);
    ASSERT_TRUE(save()->save(true));
    killAtEveryChange(snapshot(), [] { grantHeldWings(); }, {0, 0, 10000}, {9999, 0, 1});
}

// A gift the server counted, granted at the cap: 9,998 in hand and 5 pending; the 5 are held.
TEST_F(FeathersThroughAKillTest, AGiftHeldAtTheCapIsGrantedWholeOrStaysPendingAfterAKillAtAnyRename)
{
    user()->setWing(9998);
    user()->setSupportMoney(5);
    ASSERT_TRUE(save()->save(true));
    killAtEveryChange(
        snapshot(),
        []
        { TSingleton<CQuoraxServerSystem>::getInstance()->onReportEventResponse(true, picojson::value()); },
        {9998, 5, 0}, {9998, 0, 5});
}

} // namespace
