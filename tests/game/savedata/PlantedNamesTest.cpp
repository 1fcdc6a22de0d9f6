/*
 * Runs one whole save in a clean folder with a change hook set, so that the save itself tells
 * which file names it creates. Then, for links and for FIFOs in turn, it empties the folder,
 * plants one under each of those names and their temporary forms, and saves again with other
 * values. The end of each round checks that the link targets kept their text, that the saved files
 * are regular ones, and that a new load reads the second save's values.
 */
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CLocalNotificationRecorder.h"
#include "game/savedata/CSavedata.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SaveJournal.h"
#include "game/services/PlatformBridge.h"
#include "SavedataTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

using savedatatest::SavedataFixture;

class PlantedNamesTest : public SavedataFixture
{
protected:
    // A whole save of the game: every section (through the journal), the store, the notifications' record
    // and a shared picture.
    void saveEverything(CSavedata& data, uint32_t wings)
    {
        // The wing count goes into the values written below, so the two saves differ: the first
        // leaves "picture 1" and planted = 1, the second "picture 2" and planted = 2.
        data.getSavedataUser()->setWing(wings);
        ASSERT_TRUE(data.save(true));
        engine::UserDefault::getInstance()->setIntegerForKey("planted", static_cast<int>(wings));
        ASSERT_TRUE(engine::UserDefault::getInstance()->flush());
        ASSERT_TRUE(CLocalNotificationRecorder::schedule({7, 1000u + wings, "text", "", 0}));
        writeFile(mFolder.path() + "picture.jpg", "picture " + std::to_string(wings));
        shareOnTwitter("text", mFolder.path() + "picture.jpg");
    }

    void emptyTheFolder()
    {
        // The store instance goes before its folder does, so the next getInstance() starts from
        // the empty folder and not from values held in memory.
        engine::UserDefault::destroyInstance();
        std::filesystem::remove_all(path(""));
        std::filesystem::create_directories(path(""));
    }
};

// Whatever stands beforehand under a name a save creates (the file's own, or the temporary names a process
// id lets anyone foretell) is never written through: a link's target outside the folder stays as it was, a
// FIFO holds nothing up, and every file is written, a regular file of its own.
TEST_F(PlantedNamesTest, NothingPlantedUnderASavesNamesIsWrittenThrough)
{
    std::set<std::string> names;
    {
        CSavedata data;
        ASSERT_TRUE(data.load());
        // The hook is given a path, and rfind('/') + 1 keeps the part after the last slash.
        // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
        engine::FileUtils::setChangeHook([&](const std::string& changed)
                                         { names.insert(changed.substr(changed.rfind('/') + 1)); });
        saveEverything(data, 1);
        // The hook refers to the local set of names, so it must be removed before that set goes
        // out of scope.
        engine::FileUtils::setChangeHook(nullptr);
    }
    // Traps are planted only under the names gathered here: a file missing from the set would go
    // untested while the rest still passed.
    ASSERT_TRUE(names.count("user.dat") && names.count(savejournal::kFileName) &&
                names.count("UserDefaults.store.xml") && names.count(CLocalNotificationRecorder::kFileName) &&
                names.count("shared_screenshot.jpg"))
        << names.size() << " names";

    const std::string victims = mFolder.path() + "victims/";
    const std::string pid = std::to_string(::getpid());
    const struct
    {
        const char* what;
        std::function<void(const std::string& at, const std::string& victim)> plant;
    } kinds[] = {
        {"links to files outside",
         [&](const std::string& at, const std::string& victim)
         {
             // The target exists with known text before the link is made, so a write through the
             // link shows up as changed text.
             writeFile(victim, "untouched");
             ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0) << at;
         }},
        {"FIFOs",
         [&](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at; }},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.what);
        emptyTheFolder();
        std::filesystem::remove_all(victims);
        std::filesystem::create_directories(victims);
        CSavedata data;
        // The save and the store are opened while the folder is still empty, so the traps planted
        // next meet the writes of the save and not the reads of the load.
        ASSERT_TRUE(data.load());
        engine::UserDefault::getInstance();
        for (const std::string& name : names)
        {
            // For user.dat and process 123 this plants user.dat, user.dat.tmp.123 and
            // user.dat.tmp.
            for (const std::string& suffix : {std::string(), ".tmp." + pid, std::string(".tmp")})
                kind.plant(path(name + suffix), victims + name + suffix);
        }
        saveEverything(data, 2);

        // In the FIFO round the directory is empty and this loop checks nothing; there the proof
        // is that the save returns at all.
        for (const auto& entry : std::filesystem::directory_iterator(victims))
            EXPECT_EQ(readFile(entry.path().string()), "untouched") << entry.path();
        for (const std::string& name : names)
        {
            if (name == savejournal::kFileName)
                continue; // removed once every file is written
            struct stat info;
            // lstat does not follow links, so a planted link still standing under the name fails
            // the check even when its target is a regular file.
            ASSERT_EQ(::lstat(path(name).c_str(), &info), 0) << name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        }
        EXPECT_EQ(readFile(path("user.dat")), data.getSavedataUser()->makeStoredText());
        EXPECT_EQ(readFile(path("shared_screenshot.jpg")), "picture 2");
        EXPECT_FALSE(std::filesystem::exists(path(savejournal::kFileName)));
        CSavedata again;
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.getSavedataUser()->getWing(), 2u);
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("planted", 0), 2);
    }
}

} // namespace
