/*
 * Drives the save data container through whole cycles on real files: a first object loads, changes
 * and saves, then a second one loads and shows what reached the disk. Between the steps a test
 * spoils or blocks a file, with a folder in its place, changed file modes or injected write
 * errors, and lifts the block when the run must recover. The fixture's lists of load and save
 * reports tell what the player or server would hear. Saving needs an earlier load. The
 * user-defaults singleton is shared state, so tests that damage its store drop the instance first
 * to make the next load read the file again.
 */
#include "game/savedata/CSavedata.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"

#include "RulesTestSupport.h"
#include "SavedataTestSupport.h"
#include "support/FailingWrites.h"
#include "support/FileModesObeyed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

namespace
{

using savedatatest::SavedataFixture;

// The order is that of sectionsOf: the two lists are compared index by index, so a new section
// goes into both at the same place. account.dat is not listed; the tests of the store's values
// cover it.
const char* const kFiles[] = {"user.dat",   "temple.dat",      "village.dat", "spot.dat",
                              "quest.dat",  "item.dat",        "order.dat",   "mission.dat",
                              "shrine.dat", "combo.dat",       "upgrade.dat", "time.dat",
                              "log.dat",    "achievement.dat", "rummy.dat",   "config.dat"};

// The pointers are borrowed: the getters add no reference, which the reference count check after
// createParts relies on. Ask for the list again after createParts, because that call replaces the
// sections.
std::vector<CSavedataBase*> sectionsOf(const CSavedata& data)
{
    return {data.getSavedataUser(),      data.getSavedataTemple(),      data.getSavedataVillage(),
            data.getSavedataPowerSpot(), data.getSavedataQuest(),       data.getSavedataItem(),
            data.getSavedataOrder(),     data.getSavedataMission(),     data.getSavedataShrine(),
            data.getSavedataCombo(),     data.getSavedataUpgrade(),     data.getSavedataTime(),
            data.getSavedataLog(),       data.getSavedataAchievement(), data.getSavedataRummyMission(),
            data.getSavedataConfig()};
}

class SavedataContainerTest : public SavedataFixture
{
protected:
    // Compares with the marker text that readFile gives for an absent file, so a file holding
    // exactly that text would count as missing.
    bool exists(const std::string& name) const { return readFile(path(name)) != "<missing>"; }
};

TEST_F(SavedataContainerTest, SectionsHaveTheirFixedFileNames)
{
    CSavedata data;
    const std::vector<CSavedataBase*> sections = sectionsOf(data);
    // Must stop the test on a mismatch: the loop runs to sections.size() and indexes kFiles with
    // it, so a longer section list would read past the array.
    ASSERT_EQ(sections.size(), std::size(kFiles));
    for (size_t i = 0; i < sections.size(); ++i)
    {
        ASSERT_NE(sections[i], nullptr);
        EXPECT_EQ(sections[i]->getFileName(), kFiles[i]);
    }
}

TEST_F(SavedataContainerTest, SavingBeforeLoadingIsRefused)
{
    CSavedata data;
    // Gives the unforced save something to write; with no dirty section its refusal could not be
    // told from having nothing to do.
    data.getSavedataUser()->setWing(5);
    EXPECT_FALSE(data.save(false));
    EXPECT_FALSE(data.save(true));
    for (const char* file : kFiles)
    {
        // A section's text can stand in two places, its file and the user-defaults entry of the
        // same name, so a refused save is checked in both.
        EXPECT_FALSE(exists(file)) << file;
        EXPECT_EQ(userDefault(file), "") << file;
    }
    // A refused save must leave the change pending, or a later save(false) would skip it and the
    // value would be lost.
    EXPECT_TRUE(data.getSavedataUser()->isDirty());
}

TEST_F(SavedataContainerTest, SavesOnlyDirtySectionsUnlessForced)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    EXPECT_TRUE(data.isLoaded());
    // Loading leaves no section dirty, so this save succeeds without creating user.dat.
    EXPECT_TRUE(data.save(false));
    EXPECT_FALSE(exists("user.dat"));

    // Dirties the log section alone, which is why log.dat appears below while user.dat is still
    // missing.
    data.getSavedataLog()->addLogin(1);
    EXPECT_TRUE(data.save(false));
    EXPECT_TRUE(exists("log.dat"));
    EXPECT_FALSE(exists("user.dat"));

    EXPECT_TRUE(data.save(true));
    for (const char* file : kFiles)
    {
        EXPECT_TRUE(exists(file)) << file;
    }

    // A second container has no memory of the first, so a login count of 1 here can come from
    // storage alone.
    CSavedata again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.getSavedataLog()->getLogin(), 1u);
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataContainerTest, OneUnwritableSectionDoesNotStopTheOthers)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    // A folder takes the section's file name, so no file can be put there. The name is still free
    // because a load by itself writes no section file.
    ASSERT_EQ(::mkdir(path("quest.dat").c_str(), 0700), 0);
    EXPECT_FALSE(data.save(true));
    for (const char* file : kFiles)
    {
        if (std::string(file) != "quest.dat")
            EXPECT_TRUE(exists(file)) << file;
    }
    // After the forced save the dirty flag is the record of what is still owed: set for quest.dat,
    // cleared for the sections that were written.
    for (CSavedataBase* section : sectionsOf(data))
    {
        EXPECT_EQ(section->isDirty(), section->getFileName() == "quest.dat") << section->getFileName();
    }

    // Only the failed section is tried again; once it can be written, all is well. The failure is reported
    // once, not at every save point.
    const std::string userBefore = readFile(path("user.dat"));
    // Nothing was changed since the forced save, yet this returns false: quest.dat is still dirty,
    // so it is tried and fails again, without a second report.
    EXPECT_FALSE(data.save(false));
    EXPECT_EQ(mSaveReports, std::vector<std::string>{"quest.dat"});
    ASSERT_EQ(::rmdir(path("quest.dat").c_str()), 0);
    EXPECT_TRUE(data.save(false));
    EXPECT_TRUE(exists("quest.dat"));
    // user.dat was clean, so the two unforced saves had no reason to touch it and its text must be
    // the same as before.
    EXPECT_EQ(readFile(path("user.dat")), userBefore);
    EXPECT_EQ(mSaveReports.size(), 1u);
    EXPECT_TRUE(mReports.empty());
}

// A section's write failing at the system (a full disk under it): the same as the section's own name
// blocked, reported once a run of failures.
TEST_F(SavedataContainerTest, ASectionWriteFailingIsReportedOnce)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    qxtest::FailingWrites failing;
    failing.fail(path("quest.dat"), ENOSPC);
    EXPECT_FALSE(data.save(true));
    EXPECT_FALSE(data.save(true));
    EXPECT_EQ(mSaveReports, std::vector<std::string>{"quest.dat"});
    failing.lift(path("quest.dat"));
    // quest.dat stayed dirty after the failures, so an unforced save is enough to write it. That
    // success closes the run, and the next failure is reported anew: the list grows from one entry
    // to two.
    EXPECT_TRUE(data.save(false));
    failing.fail(path("quest.dat"), ENOSPC);
    EXPECT_FALSE(data.save(true));
    EXPECT_EQ(mSaveReports, (std::vector<std::string>{"quest.dat", "quest.dat"})) << "a new run of failures";
}

// The player is told why a save failed when the system said why: a full disk, a folder that takes no
// writes; and nothing more when it named another cause. Each failure is the store's or a section's.
TEST_F(SavedataContainerTest, ASaveFailureIsReportedWithItsCause)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    // Puts the store and the section files on disk first, so each case blocks the replacement of
    // existing files and not their first creation.
    ASSERT_TRUE(data.save(true));
    const std::string store = engine::UserDefault::getStoreFilePath();
    qxtest::FailingWrites failing;
    // One way to make a save fail, with its undoing and the file and cause the report must name.
    // The closures hold the local store path and fault injector by reference, so a Case must not
    // outlive this test body.
    struct Case
    {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* file;
        SaveFailureCause cause;
    };
    // The same section fails with two different errors to show that the cause comes from the
    // system's error and not from the file. Mode 0500 still lets the folder be read, but no new
    // name can be made in it, so the journal, being written first, is the file reported.
    const Case cases[] = {
        // Whatever is written to /dev/full finds no space.
        {"full disk under the store", [&] { failing.fail(store, ENOSPC); }, [&] { failing.lift(store); },
         "UserDefaults.store.xml", SaveFailureCause::kNoSpace},
        {"full disk under a section", [&] { failing.fail(path("quest.dat"), ENOSPC); },
         [&] { failing.lift(path("quest.dat")); }, "quest.dat", SaveFailureCause::kNoSpace},
        {"a folder in a section's way", [&] { failing.fail(path("quest.dat"), EISDIR); },
         [&] { failing.lift(path("quest.dat")); }, "quest.dat", SaveFailureCause::kNotWritable},
        // The save's journal is its first write.
        {"a read-only folder", [&] { ASSERT_EQ(::chmod(path("").c_str(), 0500), 0); },
         [&] { ::chmod(path("").c_str(), 0700); }, "savedata.journal", SaveFailureCause::kNotWritable},
        {"a link that leads nowhere", [&] { failing.fail(store, ELOOP); }, [&] { failing.lift(store); },
         "UserDefaults.store.xml", SaveFailureCause::kUnknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both lists are compared whole below, so entries from the case before must go first.
        mSaveReports.clear();
        mSaveCauses.clear();
        {
            // File modes do not stop a process running as root, so the chmod case depends on this
            // object. Its scope spans the blocking, the failing save and the unblocking.
            qxtest::FileModesObeyed asAnyUser;
            c.block();
            data.getSavedataQuest()->markFailed();
            EXPECT_FALSE(data.save(true));
            c.unblock();
        }
        EXPECT_EQ(mSaveReports, std::vector<std::string>{c.file});
        EXPECT_EQ(mSaveCauses, std::vector<SaveFailureCause>{c.cause});
        // Needed between cases as well as being a check: if the run of failures stayed open, the
        // next case's failure would count as part of it and give no report.
        EXPECT_TRUE(data.save(false)) << "the run of failures ends";
    }
}

TEST_F(SavedataContainerTest, NoFileIsReplacedWhenTheUserDefaultsCannotBeWritten)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    data.getSavedataUser()->setWing(1);
    ASSERT_TRUE(data.save(false));
    const std::string before = readFile(path("user.dat"));

    // The store's flush fails while the old store stays readable: no section file may then become newer
    // than it.
    qxtest::FailingWrites failing;
    // From here the store's file cannot be written, though its old content can still be read.
    failing.fail(engine::UserDefault::getStoreFilePath(), ENOSPC);
    data.getSavedataUser()->setWing(2);
    EXPECT_FALSE(data.save(false));
    EXPECT_EQ(readFile(path("user.dat")), before);
    EXPECT_TRUE(data.getSavedataUser()->isDirty());
    // The rule holds for a section saved on its own too, not just for a save through the
    // container.
    EXPECT_FALSE(data.getSavedataUser()->save(false));
    EXPECT_EQ(readFile(path("user.dat")), before);
    EXPECT_EQ(mSaveReports, std::vector<std::string>{"UserDefaults.store.xml"});

    // Wing 2 was refused twice but stayed dirty, so the unforced save now writes it and the reload
    // finds 2, not the 1 saved earlier.
    failing.lift(engine::UserDefault::getStoreFilePath());
    EXPECT_TRUE(data.save(false));
    CSavedata again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.getSavedataUser()->getWing(), 2u);
}

TEST_F(SavedataContainerTest, UnreadableSectionKeepsDefaultsAndTheRestLoads)
{
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        data.getSavedataUser()->setWing(40);
        data.getSavedataLog()->setLogin(3);
        ASSERT_TRUE(data.save(true));
    }
    setUserDefault("user.dat", "");
    writeFile(path("user.dat"), "!!!");
    CSavedata data;
    // load() returns false because one section failed, yet isLoaded() is true. Both matter: the
    // caller learns of the problem, and later saves are still accepted.
    EXPECT_FALSE(data.load());
    EXPECT_TRUE(data.isLoaded());
    // The saved 40 is gone and the default 0 stands in its place, while the log section, read from
    // its own text, keeps its 3.
    EXPECT_EQ(data.getSavedataUser()->getWing(), 0u);
    EXPECT_EQ(data.getSavedataLog()->getLogin(), 3u);
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_EQ(mReports[0].first, "user.dat");
    // The forced save that follows keeps the player's old text aside.
    EXPECT_TRUE(data.save(true));
    EXPECT_EQ(readFile(path("user.dat.bad")), "!!!");
}

TEST_F(SavedataContainerTest, FolderInPlaceOfTheStoreIsReportedAndTheGameStillSaves)
{
    // As at a real start: nothing has opened the store before the save data loads.
    const std::string store = path("UserDefaults.store.xml");
    std::filesystem::create_directories(store);
    {
        CSavedata data;
        EXPECT_FALSE(data.load());
        ASSERT_EQ(mReports.size(), 1u);
        // The report carries the bare file name, so the folder part of the path is cut off at the
        // last slash.
        EXPECT_EQ(mReports[0].first, store.substr(store.rfind('/') + 1));
        data.getSavedataUser()->setWing(31);
        // A folder in the store's place does not hold back the section files, unlike a store file
        // whose write fails, which makes the whole save fail.
        EXPECT_TRUE(data.save(true));
    }
    CSavedata again;
    // The result is not checked, since the folder is still in the way; what counts is that wing 31
    // came back from the section's file.
    again.load();
    EXPECT_EQ(again.getSavedataUser()->getWing(), 31u);
    // rmdir removes empty folders only, so this also shows that nothing was written inside the one
    // standing in for the store.
    ASSERT_EQ(::rmdir(store.c_str()), 0);
}

// The player's server id, the feathers held back and the total bought live in the user-defaults store. When
// the store is lost, damaged or blocked they come back from the save data, and a damage is reported.
TEST_F(SavedataContainerTest, ValuesOfTheStoreComeBackWhenItIsLost)
{
    enum class Damage
    {
        Deleted,
        Garbled,
        Folder,
    };
    // The reported flag separates a store that is simply absent, which looks like a fresh start
    // and loads with true, from one that is there but cannot be used.
    const struct
    {
        const char* what;
        Damage damage;
        bool reported;
    } cases[] = {
        {"store deleted", Damage::Deleted, false},
        {"store garbled", Damage::Garbled, true},
        {"folder in place of the store", Damage::Folder, true},
    };
    const std::string id = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mReports.clear();
        const std::string store = path("UserDefaults.store.xml");
        // The case before may have left a file, a folder or nothing under this name, and
        // remove_all copes with each. account.dat stays behind, but it holds the same three values
        // that are set again here.
        std::filesystem::remove_all(store);
        {
            CSavedata data;
            ASSERT_TRUE(data.load());
            engine::UserDefault* defaults = engine::UserDefault::getInstance();
            defaults->setStringForKey(CSavedataAccount::kUserIdKey, id.c_str());
            defaults->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 12);
            defaults->setIntegerForKey(CSavedataAccount::kPurchaseValueKey, 480);
            // The values were set straight in the user defaults, not through a section's setter,
            // so even an unforced save has to notice them and bring account.dat up to date.
            ASSERT_TRUE(data.save(false)) << "the values are copied at an ordinary save point";
            EXPECT_TRUE(exists("account.dat"));
        }
        // Drops the values held in memory. Otherwise the loads below would be answered by the live
        // instance and the damage to the file would go unseen.
        engine::UserDefault::destroyInstance();
        switch (c.damage)
        {
        case Damage::Deleted:
            ASSERT_EQ(::unlink(store.c_str()), 0);
            break;
        case Damage::Garbled:
            // The text breaks off inside a tag, so it cannot be parsed as XML.
            writeFile(store, "<userDefaults><string key=");
            break;
        case Damage::Folder:
            ASSERT_EQ(::unlink(store.c_str()), 0);
            ASSERT_TRUE(std::filesystem::create_directory(store));
            break;
        }
        // Twice: with a folder in the way nothing reaches the store, and every start must still find the
        // same player.
        for (int start = 0; start < 2; ++start)
        {
            // A garbled store is replaced by a good one at the first start; a folder stays in the way.
            const bool reportedNow = c.reported && (start == 0 || c.damage == Damage::Folder);
            CSavedata again;
            // A garbled store gives false at the first start and true at the second, a folder
            // gives false at both, and a deleted store gives true at both.
            EXPECT_EQ(again.load(), !reportedNow);
            engine::UserDefault* defaults = engine::UserDefault::getInstance();
            EXPECT_EQ(defaults->getStringForKey(CSavedataAccount::kUserIdKey), id);
            EXPECT_EQ(defaults->getIntegerForKey(CSavedataAccount::kHeldWingsKey), 12);
            EXPECT_EQ(defaults->getIntegerForKey(CSavedataAccount::kPurchaseValueKey), 480);
            // Ends this start: the next pass has to read the store from disk again instead of
            // finding the restored values in memory.
            engine::UserDefault::destroyInstance();
        }
        if (c.reported)
        {
            ASSERT_FALSE(mReports.empty());
            // Only the first entry is compared because the number differs: a garbled store is
            // reported at one start, a folder at both.
            EXPECT_EQ(mReports[0], (std::pair<std::string, std::string>("UserDefaults.store.xml", "1")));
        }
        else
        {
            EXPECT_TRUE(mReports.empty());
        }
        // The damaged text is kept beside the store under the added ending, unchanged, rather than
        // being thrown away.
        if (c.damage == Damage::Garbled)
            EXPECT_EQ(readFile(store + ".corrupt"), "<userDefaults><string key=");
    }
}

// A damaged store is reported at load, and the report is signed with the player's id: the store must have
// account.dat's values back before it goes out, or the id would be made anew (and a new player be born).
TEST_F(SavedataContainerTest, TheStoreHasItsValuesBackBeforeItsDamageIsReported)
{
    enum class Damage
    {
        Garbage,
        Oversized,
        Unreadable,
        Folder,
    };
    const struct
    {
        const char* what;
        Damage damage;
    } cases[] = {
        {"garbage", Damage::Garbage},
        {"larger than any store", Damage::Oversized},
        {"unreadable", Damage::Unreadable},
        {"a folder in its place", Damage::Folder},
    };
    const std::string id = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    const std::string store = path("UserDefaults.store.xml");
    // What the store holds when the report goes out, as the game server's client reads it to sign it.
    std::vector<std::string> idsAtReport;
    // Runs inside load(), at the moment of the report, so it sees the store as a signing client
    // would. It fills mReports itself to keep the count check below working, and it holds
    // idsAtReport by reference, so it must not be called after this test ends.
    setSavedataLoadReporter(
        [&](const std::string& file, const char* value)
        {
            mReports.emplace_back(file, value);
            engine::UserDefault* defaults = engine::UserDefault::getInstance();
            idsAtReport.push_back(defaults->getStringForKey(CSavedataAccount::kUserIdKey));
            EXPECT_EQ(defaults->getIntegerForKey(CSavedataAccount::kHeldWingsKey), 12);
            EXPECT_EQ(defaults->getIntegerForKey(CSavedataAccount::kPurchaseValueKey), 480);
        });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(store);
        std::filesystem::remove_all(store + ".corrupt");
        {
            CSavedata data;
            ASSERT_TRUE(data.load());
            engine::UserDefault* defaults = engine::UserDefault::getInstance();
            defaults->setStringForKey(CSavedataAccount::kUserIdKey, id.c_str());
            defaults->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 12);
            defaults->setIntegerForKey(CSavedataAccount::kPurchaseValueKey, 480);
            ASSERT_TRUE(data.save(false));
        }
        engine::UserDefault::destroyInstance();
        switch (c.damage)
        {
        case Damage::Garbage:
            writeFile(store, "\x7f\x01garbage<<");
            break;
        case Damage::Oversized:
            // The file was small, so truncate makes it grow, filling up with zero bytes to one
            // byte over 64 MiB without writing that much data.
            ASSERT_EQ(::truncate(store.c_str(), 64L * 1024 * 1024 + 1), 0);
            break;
        case Damage::Unreadable:
            ASSERT_EQ(::chmod(store.c_str(), 0), 0);
            break;
        case Damage::Folder:
            std::filesystem::remove(store);
            std::filesystem::create_directory(store);
            break;
        }
        // Cleared only now, after the preparing load and save, so the checks below count reports
        // of the damaged start alone.
        mReports.clear();
        idsAtReport.clear();
        {
            // Mode 0 on the store has no effect on a process running as root, so the unreadable
            // case needs this object in place while load() runs.
            qxtest::FileModesObeyed asAnyUser;
            CSavedata again;
            EXPECT_FALSE(again.load());
        }
        ASSERT_EQ(mReports.size(), 1u);
        EXPECT_EQ(mReports[0], (std::pair<std::string, std::string>("UserDefaults.store.xml", "1")));
        // One report, and the player's own id was already in the store when it went out. A restore
        // after the report would show here as a different id, even if the store were right by the
        // end of load().
        EXPECT_EQ(idsAtReport, std::vector<std::string>{id});
        engine::UserDefault::destroyInstance();
        std::filesystem::remove_all(store);
    }
}

// However many sections fail and however often, one report tells of a run of failed saves; a save that
// writes everything ends the run.
TEST_F(SavedataContainerTest, ARunOfFailedSavesIsReportedOnce)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_EQ(::mkdir(path("quest.dat").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("user.dat").c_str(), 0700), 0);
    EXPECT_FALSE(data.save(true));
    // quest.dat and user.dat both fail here, but the report belongs to the save run and not to the
    // section.
    EXPECT_EQ(mSaveReports.size(), 1u) << "two sections failed in one save";
    data.getSavedataUser()->setWing(3);
    // A section saved directly joins the run already open, so this failure adds no report.
    EXPECT_FALSE(data.getSavedataUser()->save(false));
    ASSERT_EQ(::rmdir(path("user.dat").c_str()), 0);
    // One section getting through does not end the run: quest.dat is still owed, and the failing
    // save after this leaves the count at 1.
    EXPECT_TRUE(data.getSavedataUser()->save(false));
    EXPECT_FALSE(data.save(false)) << "quest.dat is still blocked";
    EXPECT_EQ(mSaveReports.size(), 1u);

    ASSERT_EQ(::rmdir(path("quest.dat").c_str()), 0);
    // Everything owed is now written, which closes the run; the failure injected next therefore
    // raises the count to 2.
    EXPECT_TRUE(data.save(false));
    qxtest::FailingWrites failing;
    failing.fail(path("user.dat"), ENOSPC);
    data.getSavedataUser()->setWing(4);
    EXPECT_FALSE(data.save(false));
    EXPECT_EQ(mSaveReports.size(), 2u) << "a new run of failures";
}

class SavedataAccessLoadTest : public savedatatest::RulesFixture
{
};

// "Some sections kept their defaults" is said only when one did; a damaged store alone keeps none.
TEST_F(SavedataAccessLoadTest, KeptDefaultsAreLoggedOnlyWhenASectionKeptThem)
{
    // The load of CSavedataUtility works on master data as well, so a small world is installed
    // before the first object is made.
    ASSERT_TRUE(qxtest::installWorld(1, nullptr));
    {
        CSavedataUtility data;
        ASSERT_TRUE(data.load());
        data.getSavedataUser()->setWing(7);
        ASSERT_TRUE(data.save(true));
    }
    const std::string store = path("UserDefaults.store.xml");
    // A null userFile leaves user.dat as the first save wrote it, with wing 7.
    const struct
    {
        const char* what;
        const char* storeText;
        const char* userFile;
        bool keptDefaults;
    } cases[] = {
        {"a damaged store", "<userDefaults><string key=", nullptr, false},
        {"a damaged store and user.dat", "<userDefaults><string key=", "!!!", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine::UserDefault::destroyInstance();
        writeFile(store, c.storeText);
        if (c.userFile)
            writeFile(path("user.dat"), c.userFile);
        std::vector<std::string> lines;
        // The forwarder holds lines by reference, and lines dies at the end of each pass, so it is
        // taken off again right after the load.
        engine::setLogForwarder([&lines](const std::string& line) { lines.push_back(line); });
        CSavedataUtility data;
        // False in both cases, so the return value cannot tell a damaged store from lost sections;
        // the log line looked for below can.
        EXPECT_FALSE(data.load());
        engine::setLogForwarder(nullptr);
        // With only the store damaged, user.dat still yields 7. With both damaged no readable copy
        // is left and the default 0 remains.
        EXPECT_EQ(data.getSavedataUser()->getWing(), c.keptDefaults ? 0u : 7u);
        const bool logged =
            std::any_of(lines.begin(), lines.end(),
                        [](const std::string& line)
                        { return line.find("some sections kept their defaults") != std::string::npos; });
        EXPECT_EQ(logged, c.keptDefaults);
    }
}

// Held feathers granted (0 in the store) are not brought back from an older copy.
TEST_F(SavedataContainerTest, AValueTheStoreStillHoldsIsNeverReplacedByTheCopy)
{
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 12);
        ASSERT_TRUE(data.save(false));
        engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey, 0);
        // Flushes the store alone, without a container save, so account.dat still holds the older
        // 12 while the store holds 0.
        ASSERT_TRUE(engine::UserDefault::getInstance()->flush());
    }
    engine::UserDefault::destroyInstance();
    CSavedata again;
    ASSERT_TRUE(again.load());
    // The fallback of -1 tells a stored 0 from a missing key: a missing one would give -1, and a
    // copy wrongly brought back would give 12.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(CSavedataAccount::kHeldWingsKey, -1), 0);
    // The copying goes from the store to the section, so after this save the 12 in the account
    // section has become 0.
    EXPECT_TRUE(again.save(false));
    EXPECT_EQ(again.getSavedataAccount()->getHeldWings(), 0u);
}

TEST_F(SavedataContainerTest, CreatePartsGivesFreshSectionsAndKeepsTheLoadedFlag)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    data.getSavedataUser()->setWing(9);
    data.getSavedataConfig()->setBgm(false);
    // Throws away the unsaved wing 9 and the switched-off music with the old sections. The
    // container still counts as loaded, so saving the fresh sections needs no new load.
    data.createParts();
    EXPECT_TRUE(data.isLoaded());
    EXPECT_EQ(data.getSavedataUser()->getWing(), 0u);
    EXPECT_TRUE(data.getSavedataConfig()->isBgm());
    for (CSavedataBase* section : sectionsOf(data))
    {
        EXPECT_FALSE(section->isDirty());
        // A count of 1 means the container is the sole owner of each new section; a higher one
        // would keep it alive after the container lets go.
        EXPECT_EQ(section->getReferenceCount(), 1u);
    }
}

// Map numbers run from 1 to getMapCount(), so these are the nearest values outside at both ends.
// The answer is a null pointer, which callers with an unchecked number must test for.
TEST_F(SavedataContainerTest, MapNumbersOutsideTheMasterDataHaveNoSection)
{
    CSavedata data;
    EXPECT_EQ(data.getSavedataMap(0), nullptr);
    EXPECT_EQ(data.getSavedataMap(CDatabase::getMapCount() + 1), nullptr);
}

} // namespace
