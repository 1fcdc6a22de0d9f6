#include "game/savedata/CSavedata.h"

#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SaveJournal.h"

#include "SavedataTestSupport.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace
{

using savedatatest::SavedataFixture;

// More states than kills in a chapter, so that the states the kills leave behind are mostly different.
constexpr uint32_t kStates = 100;
// Each chapter kills this many saving children; the chapters differ in where the kills fall.
constexpr int kKillsPerChapter = 25;

class KillWhileSavingTest : public SavedataFixture, public ::testing::WithParamInterface<unsigned>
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
// moment (a fixed count of kills per chapter). Every file, the save journal if one is left, and every
// user-defaults copy must then hold a whole state, the old or the new, the game must load without a report,
// and only the killed child's one temporary file may be left (the next writer of that file removes it).
TEST_P(KillWhileSavingTest, EverySectionIsOldOrNewAfterAKillAtAnyMoment)
{
    std::map<std::string, std::set<std::string>> known; // file -> every text a save may leave there
    std::chrono::microseconds saveTime{0};
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        ASSERT_TRUE(data.save(true));
        // Kills are spread over the time one whole save takes on this disk.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(data.save(true));
        saveTime =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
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

    std::mt19937 random(20261213 + GetParam());
    std::uniform_int_distribution<long> delayMicroseconds(0, saveTime.count() + 1000);
    const int kills = kKillsPerChapter;
    int killedMidSave = 0;
    int temporariesAtOnce = 0;
    std::set<std::string> userStates;
    for (int kill = 0; kill < kills; ++kill)
    {
        const uint32_t first = random() % kStates;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(ready[0]);
            CSavedata data;
            if (!data.load())
                ::_exit(2);
            // The clock starts once the child has saved once: a fresh sanitized process is slow at its first
            // save, and a kill before it would test nothing.
            for (uint32_t state = first, saves = 0;; state = (state + 1) % kStates, ++saves)
            {
                data.getSavedataUser()->setWing(state);
                data.save(true);
                if (saves == 0)
                {
                    const char go = 1;
                    if (::write(ready[1], &go, 1) != 1)
                        ::_exit(3);
                }
            }
        }
        ::close(ready[1]);
        char go = 0;
        const bool started = ::read(ready[0], &go, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started && WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;

        int temporaries = 0;
        const std::string childsTemporary = ".tmp." + std::to_string(child) + ".";
        for (const std::string& name : folderEntries())
        {
            const size_t mark = name.rfind(".tmp");
            if (mark != std::string::npos)
            {
                // The killed child's only; those of earlier children are gone.
                const std::string target = name.substr(0, mark);
                ASSERT_TRUE(known.count(target) || target == "UserDefaults.store.xml" ||
                            target == savejournal::kFileName)
                    << name;
                ASSERT_EQ(name.compare(mark, childsTemporary.size(), childsTemporary), 0) << name;
                ++temporaries;
                continue;
            }
            ASSERT_EQ(name.find(".tmp-"), std::string::npos) << name;
            if (name == "UserDefaults.store.xml")
                continue;
            // A whole journal, of texts a save may leave in each file.
            if (name == savejournal::kFileName)
            {
                savejournal::Entries entries;
                ASSERT_EQ(savejournal::decode(readFile(path(name)), entries), nullptr)
                    << "after kill " << kill;
                for (const savejournal::Entry& entry : entries)
                    ASSERT_TRUE(known.count(entry.name) && known.at(entry.name).count(entry.text))
                        << "journal's " << entry.name << " after kill " << kill;
                continue;
            }
            ASSERT_TRUE(known.count(name)) << "unexpected file " << name;
            ASSERT_TRUE(known[name].count(readFile(path(name)))) << name << " is torn after kill " << kill;
        }
        userStates.insert(readFile(path("user.dat")));
        killedMidSave += temporaries > 0 ? 1 : 0;
        temporariesAtOnce = std::max(temporariesAtOnce, temporaries);

        engine::UserDefault::destroyInstance();
        for (const auto& file : known)
        {
            const std::string copy = userDefault(file.first);
            ASSERT_TRUE(file.second.count(copy))
                << "user-defaults copy of " << file.first << " after kill " << kill;
        }
        if (kill % 10 == 9)
        {
            CSavedata again;
            ASSERT_TRUE(again.load());
            ASSERT_TRUE(mReports.empty());
            engine::UserDefault::destroyInstance();
        }
    }
    // The children must really have been saving when they were killed, or the test proves nothing. How many
    // kills landed between a temporary file's creation and its rename depends on the disk's speed.
    EXPECT_GT(userStates.size(), size_t(kills / 2));
    EXPECT_LE(temporariesAtOnce, 1);
    RecordProperty("kills_inside_a_file_write", killedMidSave);
}

INSTANTIATE_TEST_SUITE_P(Chapters, KillWhileSavingTest, ::testing::Range(0u, 8u));

} // namespace
