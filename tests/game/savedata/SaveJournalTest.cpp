#include "game/savedata/SaveJournal.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedata.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataAside.h"

#include "RulesTestSupport.h"
#include "SavedataTestSupport.h"
#include "support/FailingWrites.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using savedatatest::SavedataFixture;
using savejournal::Entries;

// The stored text of a user section holding this many feathers.
std::string userWith(uint32_t wings)
{
    CSavedataUser user;
    user.setWing(wings);
    return user.makeStoredText();
}

std::string templeWith(uint32_t priority)
{
    CSavedataTemple temple;
    temple.setPriority(priority);
    return temple.makeStoredText();
}

// The stored text of an account section holding this many held feathers.
std::string accountWith(uint32_t held)
{
    savedatatext::FieldMap fields;
    fields["userid"] = picojson::value(std::string());
    fields["wingheld"] = picojson::value(static_cast<double>(held));
    fields["iapvalue"] = picojson::value(0.0);
    return savedatatext::encode(fields);
}

// A journal as the release before wrote it: its entries do not say what their files held.
std::string journalOfTheReleaseBefore(const std::string& name, const std::string& text)
{
    std::string bytes = "qxjournal 1 1\n" + name + " " + std::to_string(text.size()) + "\n" + text + "\n";
    uint64_t hash = 14695981039346656037ull;
    for (const char ch : bytes)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(hash));
    return bytes + "end " + std::string(sum) + "\n";
}

// What a start reads of the values the saves of a test change.
struct Read
{
    uint32_t wings = 0;
    uint32_t priority = 0;
    uint32_t orders = 0;

    bool operator==(const Read& other) const
    {
        return wings == other.wings && priority == other.priority && orders == other.orders;
    }
    bool operator<(const Read& other) const
    {
        return std::tie(wings, priority, orders) < std::tie(other.wings, other.priority, other.orders);
    }
};

std::ostream& operator<<(std::ostream& out, const Read& read)
{
    return out << read.wings << " feathers, temple priority " << read.priority << ", " << read.orders
               << " orders";
}

class SaveJournalTest : public SavedataFixture
{
protected:
    void SetUp() override
    {
        SavedataFixture::SetUp();
        engine::setLogForwarder([this](const std::string& line) { mLog.push_back(line); });
    }
    void TearDown() override
    {
        engine::setLogForwarder(nullptr);
        engine::FileUtils::setChangeHook(nullptr);
        SavedataFixture::TearDown();
    }

    bool exists(const std::string& name) const { return readFile(path(name)) != "<missing>"; }

    bool logged(const std::string& part) const
    {
        for (const std::string& line : mLog)
        {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // A saved game of `wings` feathers and the temple at its first priority, then its store lost: the files
    // alone are what a load reads.
    void savedWithoutStore(uint32_t wings)
    {
        {
            CSavedata data;
            ASSERT_TRUE(data.load());
            data.getSavedataUser()->setWing(wings);
            data.getSavedataTemple()->setPriority(0);
            ASSERT_TRUE(data.save(true));
        }
        loseTheStore();
    }

    void loseTheStore()
    {
        engine::UserDefault::destroyInstance();
        ::unlink(engine::UserDefault::getStoreFilePath().c_str());
    }

    // The paths (file names) a save changes, in order: renames into place and removals.
    std::vector<std::string> changesOf(const std::function<void()>& save)
    {
        std::vector<std::string> changes;
        engine::FileUtils::setChangeHook([&](const std::string& changed)
                                         { changes.push_back(changed.substr(changed.rfind('/') + 1)); });
        save();
        engine::FileUtils::setChangeHook(nullptr);
        return changes;
    }

    // Every regular file of the folder, by name.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        if (DIR* dir = ::opendir(path("").c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                if (entry->d_type == DT_REG)
                    files[entry->d_name] = readFile(path(entry->d_name));
            }
            ::closedir(dir);
        }
        return files;
    }

    // The folder as it was, and no store of this process's left to reach the disk.
    void restore(const std::map<std::string, std::string>& files)
    {
        engine::UserDefault::destroyInstance();
        for (const auto& [name, bytes] : snapshot())
            ::unlink(path(name).c_str());
        for (const auto& [name, bytes] : files)
            writeFile(path(name), bytes);
    }

    // Runs `act` in a child process, which ends as a kill would on entering its change numbered killAt (a
    // rename or removal, counted from where the act arms the hook). True when it was killed, false when it
    // went through.
    bool runKilled(const std::function<void(const std::function<void()>& arm)>& act, size_t killAt)
    {
        constexpr int kKilled = 17;
        constexpr int kFinished = 18;
        engine::UserDefault::destroyInstance();
        const pid_t child = ::fork();
        if (child == 0)
        {
            size_t change = 0;
            act(
                [&]
                {
                    engine::FileUtils::setChangeHook(
                        [&](const std::string&)
                        {
                            if (change++ == killAt)
                                ::_exit(kKilled);
                        });
                });
            ::_exit(kFinished);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == kKilled || WEXITSTATUS(status) == kFinished))
            << "status " << status;
        return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
    }

    // A start on the folder as it is; nothing of it is left in memory.
    Read start()
    {
        Read read;
        {
            CSavedata data;
            data.load();
            read = {data.getSavedataUser()->getWing(), data.getSavedataTemple()->getPriority(),
                    data.getSavedataLog()->getOrder()};
        }
        engine::UserDefault::destroyInstance();
        return read;
    }

    // What two starts read on `files`, with the store kept or lost: both starts must read the same.
    Read startTwiceOn(const std::map<std::string, std::string>& files, bool storeLost)
    {
        restore(files);
        if (storeLost)
            loseTheStore();
        const Read first = start();
        EXPECT_EQ(start(), first) << (storeLost ? "the store lost" : "the store kept");
        return first;
    }

    std::vector<std::string> mLog;
};

// A journal reads back only whole and as written: cut anywhere, a byte changed anywhere, anything after its
// end, a name twice, a text that is no section or a file that is no journal, and it is refused.
TEST_F(SaveJournalTest, AJournalReadsOnlyWholeAndAsWritten)
{
    const Entries written = {{"user.dat", userWith(7), "0123456789abcdef"},
                             {"temple.dat", templeWith(1), savejournal::kNoFile},
                             {"spare.dat", userWith(8), ""}};
    const std::string bytes = savejournal::encode(written);
    Entries read;
    ASSERT_EQ(savejournal::decode(bytes, read), nullptr);
    EXPECT_EQ(read, written);

    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_NE(savejournal::decode(bytes.substr(0, size), read), nullptr) << "cut at " << size;
    EXPECT_TRUE(read.empty());
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_NE(savejournal::decode(changed, read), nullptr) << "byte " << at << " changed";
    }

    const struct
    {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"empty", ""},
        {"something after its end", bytes + "x"},
        {"a name twice", savejournal::encode({{"user.dat", userWith(7)}, {"user.dat", userWith(8)}})},
        {"a text that is no section", savejournal::encode({{"user.dat", "not a section"}})},
        {"an empty text", savejournal::encode({{"user.dat", ""}})},
        {"no entry", savejournal::encode({})},
        {"a name with a folder", savejournal::encode({{"../user.dat", userWith(7)}})},
        {"a section's text", userWith(7)},
        {"another version", "qxjournal 3" + bytes.substr(std::string("qxjournal 2").size())},
        {"what a file held in no known form",
         savejournal::encode({{"user.dat", userWith(7), "0123456789ABCDEF"}})},
        {"what a file held, cut short", savejournal::encode({{"user.dat", userWith(7), "0123456789abcde"}})},
        {"a count with a leading zero", "qxjournal 1 01\n"},
        {"a length past the end", "qxjournal 1 1\nuser.dat 99999\nabc\nend 0000000000000000\n"},
    };
    for (const auto& c : refused)
        EXPECT_NE(savejournal::decode(c.bytes, read), nullptr) << c.what;
}

// Every save writes its journal whole before the store and the files change, and removes it after the
// last file: a save of one file as much as one of more.
TEST_F(SaveJournalTest, EverySaveIsJournaledBeforeTheStoreAndTheFiles)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_TRUE(data.save(true));
    mLog.clear();
    data.getSavedataUser()->setWing(3);
    EXPECT_EQ(changesOf([&] { EXPECT_TRUE(data.save(false)); }),
              (std::vector<std::string>{savejournal::kFileName, "UserDefaults.store.xml", "user.dat",
                                        savejournal::kFileName}));

    data.getSavedataUser()->setWing(4);
    data.getSavedataTemple()->setPriority(1);
    EXPECT_EQ(changesOf([&] { EXPECT_TRUE(data.save(false)); }),
              (std::vector<std::string>{savejournal::kFileName, "UserDefaults.store.xml", "user.dat",
                                        "temple.dat", savejournal::kFileName}));

    data.getSavedataUser()->setWing(5);
    EXPECT_EQ(changesOf([&] { EXPECT_TRUE(data.getSavedataUser()->save(false)); }),
              (std::vector<std::string>{savejournal::kFileName, "UserDefaults.store.xml", "user.dat",
                                        savejournal::kFileName}));
    EXPECT_FALSE(exists(savejournal::kFileName));
    EXPECT_TRUE(mLog.empty()) << mLog.front();
}

// Sections saved together are one save: the journal, the store flushed once with all of their texts, their
// files; a section not named stays for a later save.
TEST_F(SaveJournalTest, SectionsSavedTogetherAreOneSave)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_TRUE(data.save(true));
    data.getSavedataUser()->setWing(3);
    data.getSavedataQuest()->markFailed();
    data.getSavedataTemple()->setPriority(1);
    EXPECT_EQ(changesOf(
                  [&] {
                      EXPECT_TRUE(data.saveTogether({data.getSavedataUser(), data.getSavedataTemple()}));
                  }),
              (std::vector<std::string>{savejournal::kFileName, "UserDefaults.store.xml", "user.dat",
                                        "temple.dat", savejournal::kFileName}));
    EXPECT_FALSE(data.getSavedataUser()->isDirty() || data.getSavedataTemple()->isDirty());
    EXPECT_TRUE(data.getSavedataQuest()->isDirty());
    EXPECT_EQ(userDefault("temple.dat"), readFile(path("temple.dat")));
    EXPECT_EQ(userDefault("user.dat"), readFile(path("user.dat")));
}

// A kill between the journal and the last file, and the store lost: the next load finishes the save from
// the journal before it reads anything, and the one after finds the files as the save left them.
TEST_F(SaveJournalTest, AnInterruptedSaveIsFinishedByTheNextLoad)
{
    savedWithoutStore(7);
    const std::string journal =
        savejournal::encode({{"user.dat", userWith(42)}, {"temple.dat", templeWith(1)}});
    writeFile(path(savejournal::kFileName), journal);
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        CSavedata data;
        EXPECT_TRUE(data.load());
        EXPECT_EQ(data.getSavedataUser()->getWing(), 42u);
        EXPECT_EQ(data.getSavedataTemple()->getPriority(), 1u);
        EXPECT_FALSE(data.getSavedataUser()->isDirty());
        EXPECT_FALSE(exists(savejournal::kFileName));
        EXPECT_EQ(readFile(path("user.dat")), userWith(42));
        loseTheStore();
    }
    EXPECT_TRUE(logged("the save journal of an interrupted save was finished (2 sections)"));
    EXPECT_TRUE(mReports.empty());
    EXPECT_TRUE(mSaveReports.empty());
}

// A kill after the last file, before the journal's removal: the files hold its texts already and stay as
// they are, with the store or without it.
TEST_F(SaveJournalTest, AJournalOfASaveWhoseFilesWereAllWrittenChangesNothing)
{
    for (const bool storeLost : {false, true})
    {
        SCOPED_TRACE(storeLost ? "store lost" : "store kept");
        {
            CSavedata data;
            ASSERT_TRUE(data.load());
            data.getSavedataUser()->setWing(9);
            ASSERT_TRUE(data.save(true));
        }
        engine::UserDefault::destroyInstance();
        if (storeLost)
            loseTheStore();
        const std::string user = readFile(path("user.dat"));
        const std::string account = readFile(path("account.dat"));
        writeFile(path(savejournal::kFileName),
                  savejournal::encode({{"user.dat", user}, {"account.dat", account}}));
        mLog.clear();
        const std::vector<std::string> changes = changesOf(
            [&]
            {
                CSavedata data;
                EXPECT_TRUE(data.load());
                EXPECT_EQ(data.getSavedataUser()->getWing(), 9u);
            });
        // Only the journal goes (and the store, when it had to be given account.dat's values back).
        EXPECT_EQ(changes.back(), savejournal::kFileName);
        EXPECT_EQ(std::count(changes.begin(), changes.end(), "user.dat"), 0);
        EXPECT_EQ(readFile(path("user.dat")), user);
        EXPECT_EQ(readFile(path("account.dat")), account);
        EXPECT_FALSE(exists(savejournal::kFileName));
        EXPECT_TRUE(mReports.empty());
        EXPECT_FALSE(logged("finished")) << "no save needed finishing";
        engine::UserDefault::destroyInstance();
    }
}

// A journal that is not whole, not a journal or names a section this game does not have is refused: the
// load says so in a log line and a report, keeps it aside and reads every section from its file.
TEST_F(SaveJournalTest, AJournalThatIsNotWholeOrNotThisGamesIsRefusedAndKeptAside)
{
    const std::string whole =
        savejournal::encode({{"user.dat", userWith(42)}, {"temple.dat", templeWith(1)}});
    const struct
    {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"torn", whole.substr(0, whole.size() / 2), "it is torn"},
        {"garbage", "\x7f\x01garbage<<", "it is no save journal"},
        {"a section this game does not have",
         savejournal::encode({{"user.dat", userWith(42)}, {"map999.dat", templeWith(1)}}),
         "it names a section this game does not have"},
        {"a text with no key of its section",
         savejournal::encode({{"user.dat", stored("{}")}, {"temple.dat", templeWith(1)}}),
         "it holds a text under a section's name that is not that section's"},
        {"a folder", "", "it cannot be read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        savedWithoutStore(7);
        if (c.bytes.empty())
            ASSERT_EQ(::mkdir(path(savejournal::kFileName).c_str(), 0700), 0);
        else
            writeFile(path(savejournal::kFileName), c.bytes);
        mLog.clear();
        mReports.clear();
        {
            CSavedata data;
            EXPECT_FALSE(data.load());
            EXPECT_EQ(data.getSavedataUser()->getWing(), 7u);
            EXPECT_EQ(data.getSavedataTemple()->getPriority(), 0u);
            // Nothing waits for a journal in the way: the next save of more than one file writes its own.
            data.getSavedataUser()->setWing(8);
            data.getSavedataTemple()->setPriority(2);
            EXPECT_TRUE(data.save(false));
        }
        EXPECT_TRUE(logged(std::string("the save journal is refused: ") + c.why));
        EXPECT_EQ(mReports,
                  (std::vector<std::pair<std::string, std::string>>{{savejournal::kFileName, "1"}}));
        EXPECT_FALSE(exists(savejournal::kFileName));
        if (c.bytes.empty())
        {
            struct stat info;
            EXPECT_EQ(::stat(path("savedata.journal.bad").c_str(), &info), 0);
            ASSERT_EQ(::rmdir(path("savedata.journal.bad").c_str()), 0);
        }
        else
        {
            EXPECT_EQ(readFile(path("savedata.journal.bad")), c.bytes);
            ASSERT_EQ(::unlink(path("savedata.journal.bad").c_str()), 0);
        }
        loseTheStore();
    }
}

// A section file that cannot take the journal's text (a folder in the way of its write): the journal stays,
// the section reads the journal's text at every load and is written, and the journal removed, by the first
// save that can.
TEST_F(SaveJournalTest, AFileThatCannotTakeItsTextIsReadFromTheJournalUntilASaveWritesIt)
{
    savedWithoutStore(7);
    const std::string journal =
        savejournal::encode({{"user.dat", userWith(42)}, {"temple.dat", templeWith(1)}});
    writeFile(path(savejournal::kFileName), journal);
    qxtest::FailingWrites failing;
    failing.fail(path("user.dat"), EISDIR);
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        CSavedata data;
        EXPECT_TRUE(data.load());
        EXPECT_EQ(data.getSavedataUser()->getWing(), 42u);
        EXPECT_EQ(data.getSavedataTemple()->getPriority(), 1u);
        EXPECT_TRUE(data.getSavedataUser()->isDirty());
        EXPECT_EQ(readFile(path(savejournal::kFileName)), journal);
        loseTheStore();
    }
    EXPECT_EQ(mSaveReports, std::vector<std::string>{"user.dat"});
    EXPECT_TRUE(logged("the save journal is kept: 1 section file(s) cannot take its text"));
    EXPECT_EQ(readFile(path("temple.dat")), templeWith(1));

    CSavedata data;
    ASSERT_TRUE(data.load());
    EXPECT_FALSE(data.save(false));
    EXPECT_TRUE(exists(savejournal::kFileName));
    failing.lift(path("user.dat"));
    EXPECT_TRUE(data.save(false));
    EXPECT_FALSE(exists(savejournal::kFileName));
    EXPECT_EQ(readFile(path("user.dat")), userWith(42));
}

// A journal that cannot be written (a full disk, a folder in its way) fails the save before any file is
// replaced: every section stays dirty, the player is told once, and the next save that can writes all.
TEST_F(SaveJournalTest, AJournalThatCannotBeWrittenFailsTheSaveBeforeAnyFile)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_TRUE(data.save(true));
    const std::string user = readFile(path("user.dat"));
    const std::string temple = readFile(path("temple.dat"));
    const std::string journal = path(savejournal::kFileName);
    qxtest::FailingWrites failing;
    const struct
    {
        const char* what;
        std::function<void()> block;
        SaveFailureCause cause;
    } cases[] = {
        {"a full disk", [&] { failing.fail(journal, ENOSPC); }, SaveFailureCause::kNoSpace},
        {"a folder in its way", [&] { failing.fail(journal, EISDIR); }, SaveFailureCause::kNotWritable},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mSaveReports.clear();
        mSaveCauses.clear();
        c.block();
        data.getSavedataUser()->setWing(5);
        data.getSavedataTemple()->setPriority(1);
        EXPECT_FALSE(data.save(false));
        EXPECT_EQ(readFile(path("user.dat")), user);
        EXPECT_EQ(readFile(path("temple.dat")), temple);
        EXPECT_FALSE(exists(savejournal::kFileName));
        EXPECT_TRUE(data.getSavedataUser()->isDirty() && data.getSavedataTemple()->isDirty());
        EXPECT_EQ(mSaveReports, std::vector<std::string>{savejournal::kFileName});
        EXPECT_EQ(mSaveCauses, std::vector<SaveFailureCause>{c.cause});
        failing.lift(journal);
        EXPECT_TRUE(data.save(false));
        EXPECT_EQ(readFile(path("user.dat")), data.getSavedataUser()->makeStoredText());
        EXPECT_EQ(readFile(path("temple.dat")), data.getSavedataTemple()->makeStoredText());
        EXPECT_FALSE(exists(savejournal::kFileName));
        data.getSavedataUser()->setWing(0);
        data.getSavedataTemple()->setPriority(0);
        ASSERT_TRUE(data.save(false));
    }
}

// A save that could not write every file leaves its journal; a section saved on its own afterwards brings
// the journal's text of it up to date first, so that a later load never takes the file back to the older
// text. The next save of the container replaces the journal and, once every file is written, removes it.
TEST_F(SaveJournalTest, ASectionSavedOnItsOwnKeepsALeftJournalUpToDate)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_TRUE(data.save(true));
    qxtest::FailingWrites failing;
    failing.fail(path("temple.dat"), EISDIR);
    data.getSavedataUser()->setWing(5);
    data.getSavedataTemple()->setPriority(1);
    EXPECT_FALSE(data.save(false));
    EXPECT_TRUE(exists(savejournal::kFileName));
    EXPECT_EQ(readFile(path("user.dat")), data.getSavedataUser()->makeStoredText());

    data.getSavedataUser()->setWing(6);
    EXPECT_TRUE(data.getSavedataUser()->save(false));
    Entries entries;
    const char* why = nullptr;
    ASSERT_EQ(savejournal::read(entries, why), savejournal::Found::Whole);
    EXPECT_EQ(entries[0].name, "user.dat");
    EXPECT_EQ(entries[0].text, readFile(path("user.dat")));
    {
        // A kill now, and the store lost.
        loseTheStore();
        CSavedata again;
        EXPECT_TRUE(again.load());
        EXPECT_EQ(again.getSavedataUser()->getWing(), 6u);
        EXPECT_EQ(again.getSavedataTemple()->getPriority(), 1u);
        EXPECT_TRUE(exists(savejournal::kFileName)) << "temple.dat still cannot take its text";
    }
    failing.lift(path("temple.dat"));
    EXPECT_TRUE(data.save(false));
    EXPECT_FALSE(exists(savejournal::kFileName));
}

// A save left a journal behind, by either way there is: a save whose temple.dat could not be written, its
// obstacle gone since; or a load that could not finish the journal, its obstacle still there. Then an order
// is given (its reward, the order, the items and the tally saved together, without the temple) and killed
// on entering each change of that save. With the store kept or lost, the files read as one save every
// time: the earlier save whole (the temple at priority 1), and the order's either whole or not at all.
TEST_F(SaveJournalTest, AGroupSaveOverALeftJournalReadsAsOneSaveAfterAKillAtAnyStep)
{
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        ASSERT_TRUE(data.save(true));
    }
    const std::map<std::string, std::string> saved = snapshot();
    // Set in the killed children only.
    qxtest::FailingWrites failing;
    const auto blockTemple = [&]
    {
        failing.fail(path("temple.dat"), EISDIR);
        return true;
    };
    const struct
    {
        const char* what;
        std::function<void(CSavedata&)> leaveJournal;
    } ways[] = {
        {"left by a save that could not write every file",
         [&](CSavedata& data)
         {
             if (!data.load())
                 ::_exit(2);
             data.getSavedataUser()->setWing(5);
             data.getSavedataTemple()->setPriority(1);
             if (!blockTemple() || data.save(false))
                 ::_exit(3);
             failing.lift(path("temple.dat"));
         }},
        {"that a load could not finish",
         [&](CSavedata& data)
         {
             engine::UserDefault::destroyInstance();
             ::unlink(engine::UserDefault::getStoreFilePath().c_str());
             writeFile(path(savejournal::kFileName),
                       savejournal::encode({{"user.dat", userWith(5)}, {"temple.dat", templeWith(1)}}));
             if (!blockTemple() || !data.load() || data.getSavedataTemple()->getPriority() != 1)
                 ::_exit(3);
         }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.what);
        const auto giveAnOrder = [&](const std::function<void()>& arm)
        {
            CSavedata data;
            way.leaveJournal(data);
            if (!std::filesystem::exists(path(savejournal::kFileName)))
                ::_exit(4);
            arm();
            data.getSavedataUser()->setWing(6);
            data.getSavedataLog()->setOrder(1);
            data.saveTogether({data.getSavedataUser(), data.getSavedataOrder(), data.getSavedataItem(),
                               data.getSavedataLog()});
        };
        size_t changes = 0;
        for (restore(saved); runKilled(giveAnOrder, changes); restore(saved))
            ++changes;
        EXPECT_GE(changes, 3u);
        for (const bool storeLost : {false, true})
        {
            for (size_t killAt = 0; killAt <= changes; ++killAt)
            {
                SCOPED_TRACE((killAt < changes ? "killed on entering change " + std::to_string(killAt)
                                               : std::string("not killed")) +
                             (storeLost ? ", the store then lost" : ", the store kept"));
                restore(saved);
                EXPECT_EQ(runKilled(giveAnOrder, killAt), killAt < changes);
                if (storeLost)
                    loseTheStore();
                for (int start = 0; start < 2; ++start)
                {
                    CSavedata data;
                    data.load();
                    const uint32_t wings = data.getSavedataUser()->getWing();
                    const uint32_t orders = data.getSavedataLog()->getOrder();
                    EXPECT_EQ(data.getSavedataTemple()->getPriority(), 1u) << "start " << start;
                    EXPECT_TRUE((wings == 5 && orders == 0) || (wings == 6 && orders == 1))
                        << "start " << start << ": " << wings << " feathers, " << orders << " orders";
                    if (killAt == changes)
                        EXPECT_EQ(wings, 6u);
                    engine::UserDefault::destroyInstance();
                }
            }
        }
    }
}

// A save (feathers and the temple) killed on entering each of its changes; then a second process starts on
// what it left (finishing it) and saves again, a section alone or a group, killed on entering each of its
// changes too, its start's included. A start with the store kept and one with it lost then read the same,
// and what they read is one save of those made in order: none, the first, or the second over either.
TEST_F(SaveJournalTest, KillsInASaveAndInTheSavesAfterItLeaveOneSaveWithOrWithoutTheStore)
{
    const Read before{4, 0, 0};
    const Read first{5, 1, 0};
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        data.getSavedataUser()->setWing(before.wings);
        ASSERT_TRUE(data.save(true));
    }
    const std::map<std::string, std::string> saved = snapshot();
    const auto firstSave = [&](const std::function<void()>& arm)
    {
        CSavedata data;
        if (!data.load())
            ::_exit(2);
        arm();
        data.getSavedataUser()->setWing(first.wings);
        data.getSavedataTemple()->setPriority(first.priority);
        data.save(false);
    };
    const struct
    {
        const char* what;
        void (*save)(CSavedata&);
        Read (*over)(Read);
    } later[] = {
        {"a section alone",
         [](CSavedata& data)
         {
             data.getSavedataUser()->setWing(data.getSavedataUser()->getWing() + 100);
             data.save(false);
         },
         [](Read read) {
             return Read{read.wings + 100, read.priority, read.orders};
         }},
        {"a group",
         [](CSavedata& data)
         {
             data.getSavedataUser()->setWing(data.getSavedataUser()->getWing() + 100);
             data.getSavedataLog()->setOrder(data.getSavedataLog()->getOrder() + 1);
             data.saveTogether({data.getSavedataUser(), data.getSavedataLog()});
         },
         [](Read read) {
             return Read{read.wings + 100, read.priority, read.orders + 1};
         }},
    };
    size_t firstChanges = 0;
    for (restore(saved); runKilled(firstSave, firstChanges); restore(saved))
        ++firstChanges;
    EXPECT_GE(firstChanges, 4u);
    for (size_t killFirst = 0; killFirst <= firstChanges; ++killFirst)
    {
        restore(saved);
        EXPECT_EQ(runKilled(firstSave, killFirst), killFirst < firstChanges);
        const std::map<std::string, std::string> afterFirst = snapshot();
        for (const auto& then : later)
        {
            const auto secondSave = [&](const std::function<void()>& arm)
            {
                arm();
                CSavedata data;
                data.load();
                then.save(data);
            };
            bool killed = true;
            for (size_t killSecond = 0; killed; ++killSecond)
            {
                SCOPED_TRACE("the first save killed on entering change " + std::to_string(killFirst) +
                             " of " + std::to_string(firstChanges) + ", then " + then.what +
                             " killed on entering change " + std::to_string(killSecond));
                restore(afterFirst);
                killed = runKilled(secondSave, killSecond);
                const std::map<std::string, std::string> left = snapshot();
                const Read kept = startTwiceOn(left, false);
                const Read lost = startTwiceOn(left, true);
                EXPECT_EQ(kept, lost);
                std::set<Read> oneSave = {then.over(first)};
                if (killFirst < firstChanges)
                    oneSave.insert(then.over(before));
                if (killed)
                {
                    oneSave.insert(first);
                    if (killFirst < firstChanges)
                        oneSave.insert(before);
                }
                EXPECT_TRUE(oneSave.count(kept)) << kept;
                ASSERT_LT(killSecond, 64u) << "the second save never ends";
            }
        }
    }
}

// A hand-out of held feathers (10,000 held, 9,999 handed out, 1 left held) killed once its journal and
// the store are written, before any section file; then a file is changed by something else and the store
// lost. Each case reads as one save, the hand-out whole or not at all, no feather lost or counted twice: a
// file another writer put there leaves the whole journal (kept aside, and logged); a file gone, as the save
// found it or holding the journal's text takes the journal's text.
TEST_F(SaveJournalTest, FilesChangedAfterAJournalReadAsOneSaveWithoutTheStore)
{
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        data.getSavedataUser()->setWing(3);
        ASSERT_TRUE(data.save(true));
    }
    const std::string olderUser = readFile(path("user.dat"));
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        data.getSavedataUser()->setWing(0);
        engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 10000);
        ASSERT_TRUE(data.save(false));
        ASSERT_EQ(data.getSavedataAccount()->getHeldWings(), 10000u);
    }
    const std::map<std::string, std::string> saved = snapshot();
    const auto handOut = [&](const std::function<void()>& arm)
    {
        CSavedata data;
        if (!data.load())
            ::_exit(2);
        arm();
        data.getSavedataUser()->setWing(9999);
        engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 1);
        data.save(false);
    };
    restore(saved);
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        data.getSavedataUser()->setWing(9999);
        engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 1);
        ASSERT_EQ(changesOf([&] { EXPECT_TRUE(data.save(false)); }),
                  (std::vector<std::string>{savejournal::kFileName, "UserDefaults.store.xml", "user.dat",
                                            "account.dat", savejournal::kFileName}));
    }
    const std::string otherUser = userWith(77);
    const std::string otherAccount = accountWith(5);
    const struct
    {
        const char* what;
        std::function<void(const Entries& journal)> change;
        uint32_t inHand;
        uint32_t held;
        bool leftWhole;
    } cases[] = {
        {"user.dat replaced by another text", [&](const Entries&) { writeFile(path("user.dat"), otherUser); },
         77, 10000, true},
        {"user.dat replaced by an older copy",
         [&](const Entries&) { writeFile(path("user.dat"), olderUser); }, 3, 10000, true},
        {"user.dat deleted", [&](const Entries&) { ASSERT_EQ(::unlink(path("user.dat").c_str()), 0); }, 9999,
         1, false},
        {"user.dat deleted and put back as found",
         [&](const Entries&)
         {
             const std::string bytes = readFile(path("user.dat"));
             ASSERT_EQ(::unlink(path("user.dat").c_str()), 0);
             writeFile(path("user.dat"), bytes);
         },
         9999, 1, false},
        {"user.dat already holding the journal's text",
         [&](const Entries& journal) { writeFile(path("user.dat"), journal.at(0).text); }, 9999, 1, false},
        {"account.dat replaced by another text",
         [&](const Entries&) { writeFile(path("account.dat"), otherAccount); }, 0, 5, true},
        {"account.dat deleted", [&](const Entries&) { ASSERT_EQ(::unlink(path("account.dat").c_str()), 0); },
         9999, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        restore(saved);
        ASSERT_TRUE(runKilled(handOut, 2));
        Entries journal;
        const char* why = nullptr;
        ASSERT_EQ(savejournal::read(journal, why), savejournal::Found::Whole);
        ASSERT_EQ(journal.at(0).name, "user.dat");
        c.change(journal);
        loseTheStore();
        mLog.clear();
        for (int startNo = 0; startNo < 2; ++startNo)
        {
            CSavedata data;
            data.load();
            EXPECT_EQ(data.getSavedataUser()->getWing(), c.inHand) << "start " << startNo;
            EXPECT_EQ(data.getSavedataAccount()->getHeldWings(), c.held) << "start " << startNo;
            EXPECT_EQ(
                engine::UserDefault::getInstance()->getIntegerForKey(CSavedataAccount::kHeldWingsKey, 0),
                static_cast<int>(c.held))
                << "start " << startNo;
            EXPECT_FALSE(exists(savejournal::kFileName));
            engine::UserDefault::destroyInstance();
        }
        EXPECT_EQ(logged("the save journal is left whole, none of its files changed"), c.leftWhole);
        EXPECT_EQ(logged("the save journal of an interrupted save was finished"), !c.leftWhole);
        EXPECT_EQ(exists("savedata.journal.bad"), c.leftWhole);
    }
}

// A save that wrote everything it had to ends a run of failures, whether it wrote every dirty section or
// some saved together: the next failure is told again.
TEST_F(SaveJournalTest, AGroupSaveThatWorksEndsARunOfFailures)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_TRUE(data.save(true));
    qxtest::FailingWrites failing;
    for (uint32_t wings = 1; wings <= 2; ++wings)
    {
        failing.fail(path("user.dat"), EISDIR);
        data.getSavedataUser()->setWing(wings);
        EXPECT_FALSE(data.save(false));
        EXPECT_FALSE(data.save(false));
        EXPECT_EQ(mSaveReports.size(), wings) << "told once a run";
        failing.lift(path("user.dat"));
        data.getSavedataTemple()->setPriority(wings);
        EXPECT_TRUE(data.saveTogether({data.getSavedataUser(), data.getSavedataTemple()}));
    }
}

// A journal whose removal failed stays behind after its save wrote every file; files written after it (by
// an earlier release, which knows no journal, or put back from a copy of the folder) are not its to change:
// the next start leaves them and the journal's own as they are, with or without the store, and logs no
// save finished.
TEST_F(SaveJournalTest, FilesWrittenAfterAJournalAreNotRolledBack)
{
    const std::string earlier = templeWith(2);
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        data.getSavedataTemple()->setPriority(3);
        ASSERT_TRUE(data.save(true));
    }
    const std::map<std::string, std::string> saved = snapshot();
    const struct
    {
        const char* what;
        std::string user;
        std::string temple;
    } cases[] = {
        {"an earlier release's save", userWith(500), ""},
        {"a copy from before an earlier save put back", userWith(1), earlier},
    };
    for (const auto& c : cases)
    {
        for (const bool storeLost : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (storeLost ? ", the store lost" : ", the store kept"));
            restore(saved);
            // Killed on entering the journal's removal: every file written, the journal left.
            const auto saveTwo = [&](const std::function<void()>& arm)
            {
                CSavedata data;
                if (!data.load())
                    ::_exit(2);
                arm();
                data.getSavedataUser()->setWing(9999);
                data.getSavedataTemple()->setPriority(1);
                data.save(false);
            };
            ASSERT_TRUE(runKilled(saveTwo, 4));
            ASSERT_TRUE(exists(savejournal::kFileName));
            ASSERT_EQ(readFile(path("user.dat")), userWith(9999));
            writeFile(path("user.dat"), c.user);
            if (!c.temple.empty())
                writeFile(path("temple.dat"), c.temple);
            const std::string temple = readFile(path("temple.dat"));
            engine::UserDefault::destroyInstance();
            if (storeLost)
                loseTheStore();
            mLog.clear();
            {
                CSavedata data;
                data.load();
            }
            EXPECT_EQ(readFile(path("user.dat")), c.user);
            EXPECT_EQ(readFile(path("temple.dat")), temple);
            EXPECT_FALSE(logged("finished"));
            loseTheStore();
            CSavedata data;
            EXPECT_TRUE(data.load());
            EXPECT_EQ(data.getSavedataUser()->makeStoredText(), c.user);
            EXPECT_EQ(data.getSavedataTemple()->makeStoredText(), temple);
            engine::UserDefault::destroyInstance();
        }
    }
}

// A journal of the release before does not say what its files held. That release flushed the store before
// its journal: a store that holds another text for the file than the journal (a later save of a release
// that knows no journal wrote both) leaves the whole journal; a store holding its text, or none, finishes
// the save.
TEST_F(SaveJournalTest, AJournalOfTheReleaseBeforeIsDecidedByTheStore)
{
    const std::string journal = userWith(42);
    const std::string later = userWith(50);
    const struct
    {
        const char* what;
        const char* storeHolds; // "journal", "later" or "" (the store lost)
        uint32_t wings;
        bool finished;
    } cases[] = {
        {"the store lost", "", 42, true},
        {"the store holding the journal's text", "journal", 42, true},
        {"the store and the file written by a later save", "later", 50, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        savedWithoutStore(7);
        const std::string storeHolds = c.storeHolds;
        if (!storeHolds.empty())
        {
            if (storeHolds == "later")
                writeFile(path("user.dat"), later);
            setUserDefault("user.dat", storeHolds == "later" ? later : journal);
            ASSERT_TRUE(engine::UserDefault::getInstance()->flush());
            engine::UserDefault::destroyInstance();
        }
        const std::string bytes = journalOfTheReleaseBefore("user.dat", journal);
        Entries read;
        bool stamped = true;
        ASSERT_EQ(savejournal::decode(bytes, read, &stamped), nullptr);
        EXPECT_EQ(read, (Entries{{"user.dat", journal, ""}}));
        EXPECT_FALSE(stamped);
        writeFile(path(savejournal::kFileName), bytes);
        const std::string file = readFile(path("user.dat"));
        mLog.clear();
        for (int start = 0; start < 2; ++start)
        {
            CSavedata data;
            EXPECT_TRUE(data.load());
            EXPECT_EQ(data.getSavedataUser()->getWing(), c.wings) << "start " << start;
            EXPECT_EQ(readFile(path("user.dat")), c.finished ? journal : file);
            EXPECT_FALSE(exists(savejournal::kFileName));
            engine::UserDefault::destroyInstance();
        }
        EXPECT_EQ(
            logged("the save journal is left whole, none of its files changed: user.dat written after it"),
            !c.finished);
        EXPECT_EQ(readFile(path("savedata.journal.bad")), c.finished ? "<missing>" : bytes);
        ::unlink(path("savedata.journal.bad").c_str());
        loseTheStore();
    }
}

// A whole journal written by a build whose section had a field more (dropped since) finishes its save: the
// key is ignored, as a load ignores it. Only a text with no key of its section is refused (above).
TEST_F(SaveJournalTest, AJournalFromABuildWhoseSectionHadAFieldMoreFinishesItsSave)
{
    savedWithoutStore(7);
    savedatatext::FieldMap fields;
    ASSERT_EQ(savedatatext::decode(userWith(42), fields), savedatatext::DecodeResult::Ok);
    fields["wingbonus"] = picojson::value(3.0);
    const std::string user = savedatatext::encode(fields);
    writeFile(
        path(savejournal::kFileName),
        savejournal::encode({{"user.dat", user, savejournal::fileStamp(path("user.dat"))},
                             {"temple.dat", templeWith(1), savejournal::fileStamp(path("temple.dat"))}}));
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        CSavedata data;
        EXPECT_TRUE(data.load());
        EXPECT_EQ(data.getSavedataUser()->getWing(), 42u);
        EXPECT_EQ(data.getSavedataTemple()->getPriority(), 1u);
        EXPECT_FALSE(exists(savejournal::kFileName));
        EXPECT_EQ(readFile(path("user.dat")), user);
        loseTheStore();
    }
    EXPECT_TRUE(mReports.empty());
    EXPECT_FALSE(exists("savedata.journal.bad"));
}

// What is not a save journal written here is refused without waiting on it and without applying anything
// it leads to: a FIFO (which no writer opens), a link to a whole journal outside the folder, an entry whose
// name is user.dat and whose text is the temple's; and a FIFO in user.dat's place. The load returns (the
// alarm is far beyond any load), reports, keeps the thing aside and reads the files as they are.
TEST_F(SaveJournalTest, WhatIsNoJournalWrittenHereIsRefusedWithoutWaitingOnIt)
{
    const std::string outside = mFolder.path() + "elsewhere.journal";
    const struct
    {
        const char* what;
        std::function<void()> place;
        const char* refused;
        uint32_t wings;
    } cases[] = {
        {"a FIFO as the journal", [&] { ASSERT_EQ(::mkfifo(path(savejournal::kFileName).c_str(), 0600), 0); },
         savejournal::kFileName, 7},
        {"a link to a journal outside the folder",
         [&]
         {
             writeFile(outside,
                       savejournal::encode({{"user.dat", userWith(42)}, {"temple.dat", templeWith(1)}}));
             ASSERT_EQ(::symlink(outside.c_str(), path(savejournal::kFileName).c_str()), 0);
         },
         savejournal::kFileName, 7},
        {"the temple's text under user.dat",
         [&] {
             writeFile(path(savejournal::kFileName), savejournal::encode({{"user.dat", templeWith(1)}}));
         },
         savejournal::kFileName, 7},
        {"a FIFO as user.dat",
         [&]
         {
             ASSERT_EQ(::unlink(path("user.dat").c_str()), 0);
             ASSERT_EQ(::mkfifo(path("user.dat").c_str(), 0600), 0);
         },
         "user.dat", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        savedWithoutStore(7);
        const std::string temple = readFile(path("temple.dat"));
        c.place();
        mReports.clear();
        {
            ::alarm(600);
            CSavedata data;
            EXPECT_FALSE(data.load());
            ::alarm(0);
            EXPECT_EQ(data.getSavedataUser()->getWing(), c.wings);
            EXPECT_EQ(data.getSavedataTemple()->getPriority(), 0u);
        }
        EXPECT_EQ(mReports, (std::vector<std::pair<std::string, std::string>>{{c.refused, "1"}}));
        EXPECT_EQ(readFile(path("temple.dat")), temple);
        const std::string aside = path(std::string(c.refused) + ".bad");
        struct stat info;
        ASSERT_EQ(::lstat(aside.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode) && std::string(c.what).find("FIFO") != std::string::npos);
        ASSERT_EQ(::unlink(aside.c_str()), 0);
        EXPECT_FALSE(exists(savejournal::kFileName));
        ::unlink(outside.c_str());
        loseTheStore();
    }
}

// A refused journal that cannot be kept aside because every name for a kept copy is taken is decided on
// once: the saves of the run go on (the first one's journal replaces it), and every kept copy stays.
TEST_F(SaveJournalTest, ARefusedJournalWithEveryAsideNameTakenDoesNotHoldSavesBack)
{
    savedWithoutStore(7);
    for (unsigned n = 1; n <= engine::FileUtils::kMaxAsideCopies; ++n)
        writeFile(engine::FileUtils::asideName(path(savejournal::kFileName), SavedataAside::kSuffix, n),
                  "x");
    writeFile(path(savejournal::kFileName), "qxjournal 2 torn");
    CSavedata data;
    EXPECT_FALSE(data.load());
    EXPECT_EQ(data.getSavedataUser()->getWing(), 7u);
    EXPECT_TRUE(logged("every name for a kept copy is taken"));
    for (uint32_t wings = 8; wings <= 9; ++wings)
    {
        data.getSavedataUser()->setWing(wings);
        data.getSavedataTemple()->setPriority(wings - 7);
        EXPECT_TRUE(data.save(false));
        EXPECT_FALSE(exists(savejournal::kFileName));
        EXPECT_EQ(readFile(path("user.dat")), data.getSavedataUser()->makeStoredText());
    }
    EXPECT_TRUE(mSaveReports.empty());
    EXPECT_EQ(readFile(engine::FileUtils::asideName(path(savejournal::kFileName), SavedataAside::kSuffix,
                                                    engine::FileUtils::kMaxAsideCopies)),
              "x");
}

// A game as the release saves it, before and past the basic tutorial, with nothing interrupted.
class SavedGameTest : public savedatatest::RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        engine::setLogForwarder([this](const std::string& line) { mLog.push_back(line); });
    }
    void TearDown() override
    {
        engine::setLogForwarder(nullptr);
        engine::FileUtils::setChangeHook(nullptr);
        RulesFixture::TearDown();
    }

    // Every section of the save with its stored text, by file name.
    std::map<std::string, std::string> texts(bool* anyDirty = nullptr)
    {
        CSavedataUtility& save = data();
        std::vector<CSavedataBase*> sections = {
            save.getSavedataUser(),      save.getSavedataTemple(),      save.getSavedataVillage(),
            save.getSavedataPowerSpot(), save.getSavedataQuest(),       save.getSavedataItem(),
            save.getSavedataOrder(),     save.getSavedataMission(),     save.getSavedataShrine(),
            save.getSavedataCombo(),     save.getSavedataUpgrade(),     save.getSavedataTime(),
            save.getSavedataLog(),       save.getSavedataAchievement(), save.getSavedataRummyMission(),
            save.getSavedataConfig(),    save.getSavedataAccount()};
        for (unsigned mapNo = 1; mapNo <= CDatabase::getMapCount(); ++mapNo)
            sections.push_back(save.getSavedataMap(mapNo));
        std::map<std::string, std::string> byName;
        for (CSavedataBase* section : sections)
        {
            byName[section->getFileName()] = section->makeStoredText();
            if (anyDirty && section->isDirty())
                *anyDirty = true;
        }
        return byName;
    }

    std::vector<std::string> mLog;
};

// Saved without a journal, before and past the basic tutorial, the game loads as it was, with its store or
// from its files alone: nothing is noted, reported, marked to be written again or written at the load.
TEST_F(SavedGameTest, AGameSavedWithoutAJournalLoadsAsItWasWithOrWithoutItsStore)
{
    makeWorld(2);
    for (const bool pastTutorial : {false, true})
    {
        SCOPED_TRACE(pastTutorial ? "past the basic tutorial" : "before the basic tutorial");
        newSave();
        user()->setWing(1234);
        setGreen(1, 3, 4);
        if (pastTutorial)
        {
            for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
                user()->setTutorialFlag(flag, true);
            data().reviveVillage(1);
        }
        ASSERT_TRUE(data().save(true));
        ASSERT_FALSE(std::filesystem::exists(path(savejournal::kFileName)));
        const std::map<std::string, std::string> saved = texts();
        for (const bool storeLost : {false, true})
        {
            SCOPED_TRACE(storeLost ? "store lost" : "store kept");
            mData.reset();
            engine::UserDefault::destroyInstance();
            if (storeLost)
                ASSERT_EQ(::unlink(engine::UserDefault::getStoreFilePath().c_str()), 0);
            mLog.clear();
            std::vector<std::string> changes;
            engine::FileUtils::setChangeHook([&](const std::string& changed) { changes.push_back(changed); });
            mData = std::make_unique<CSavedataUtility>();
            EXPECT_TRUE(mData->load());
            engine::FileUtils::setChangeHook(nullptr);
            bool anyDirty = false;
            EXPECT_EQ(texts(&anyDirty), saved);
            EXPECT_FALSE(anyDirty);
            EXPECT_TRUE(changes.empty()) << changes.front();
            for (const std::string& line : mLog)
                EXPECT_EQ(line.find("Savedata:"), std::string::npos) << line;
            EXPECT_TRUE(mReports.empty());
        }
    }
}

} // namespace
