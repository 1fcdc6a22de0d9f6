#include "game/savedata/CSavedata.h"

#include "game/savedata/CSavedataUser.h"

#include "SavedataTestSupport.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace
{

using savedatatest::SavedataFixture;

constexpr uint32_t kStates = 40;

class KillWhileSavingTest : public SavedataFixture
{
protected:
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path("").c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }
};

// A child process saves every section again and again, each time with a new state, and is killed at a random
// moment. Every file and every user-defaults copy must then hold a whole state, the old or the new, the game
// must load without a report, and no temporary files may pile up.
TEST_F(KillWhileSavingTest, EverySectionIsOldOrNewAfterAKillAtAnyMoment)
{
    std::map<std::string, std::set<std::string>> known; // file -> every text a save may leave there
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        ASSERT_TRUE(data.save(true));
        for (const std::string& name : folderEntries())
            known[name].insert(readFile(path(name)));
        for (uint32_t state = 0; state < kStates; ++state)
        {
            data.getSavedataUser()->setWing(state);
            known["user.dat"].insert(data.getSavedataUser()->makeStoredText());
        }
    }
    known.erase("UserDefaults.store.xml"); // checked through the store below
    ASSERT_GE(known.size(), 16u);

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    const int kills = 300;
    int killedMidSave = 0;
    for (int kill = 0; kill < kills; ++kill)
    {
        const uint32_t first = random() % kStates;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            CSavedata data;
            if (!data.load())
                ::_exit(2);
            for (uint32_t state = first;; state = (state + 1) % kStates)
            {
                data.getSavedataUser()->setWing(state);
                data.save(true);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;

        int temporaries = 0;
        for (const std::string& name : folderEntries())
        {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            {
                ++temporaries;
                continue;
            }
            ASSERT_EQ(name.find(".tmp-"), std::string::npos) << name;
            if (name == "UserDefaults.store.xml")
                continue;
            ASSERT_TRUE(known.count(name)) << "unexpected file " << name;
            ASSERT_TRUE(known[name].count(readFile(path(name)))) << name << " is torn after kill " << kill;
        }
        ASSERT_LE(temporaries, 1) << "a save writes one file at a time";
        killedMidSave += temporaries;

        engine::UserDefault::destroyInstance();
        for (const auto& file : known)
        {
            const std::string copy = userDefault(file.first);
            ASSERT_TRUE(file.second.count(copy)) << "user-defaults copy of " << file.first << " after kill " << kill;
        }
        CSavedata again;
        ASSERT_TRUE(again.load());
        ASSERT_TRUE(mReports.empty());
        engine::UserDefault::destroyInstance();
    }
    // The kills must have landed inside writes, or the test proves nothing.
    EXPECT_GT(killedMidSave, 0);
}

} // namespace
