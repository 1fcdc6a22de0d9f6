#include "game/savedata/CSavedata.h"

#include "engine/platform/UserDefault.h"
#include "game/data/CDatabase.h"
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

#include "SavedataTestSupport.h"

#include <sys/stat.h>

#include <filesystem>

namespace
{

using savedatatest::SavedataFixture;

const char* const kFiles[] = {"user.dat",   "temple.dat",      "village.dat", "spot.dat",
                              "quest.dat",  "item.dat",        "order.dat",   "mission.dat",
                              "shrine.dat", "combo.dat",       "upgrade.dat", "time.dat",
                              "log.dat",    "achievement.dat", "rummy.dat",   "config.dat"};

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
    bool exists(const std::string& name) const { return readFile(path(name)) != "<missing>"; }
};

TEST_F(SavedataContainerTest, SectionsHaveTheirFixedFileNames)
{
    CSavedata data;
    const std::vector<CSavedataBase*> sections = sectionsOf(data);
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
    data.getSavedataUser()->setWing(5);
    EXPECT_FALSE(data.save(false));
    EXPECT_FALSE(data.save(true));
    for (const char* file : kFiles)
    {
        EXPECT_FALSE(exists(file)) << file;
        EXPECT_EQ(userDefault(file), "") << file;
    }
    EXPECT_TRUE(data.getSavedataUser()->isDirty());
}

TEST_F(SavedataContainerTest, SavesOnlyDirtySectionsUnlessForced)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    EXPECT_TRUE(data.isLoaded());
    EXPECT_TRUE(data.save(false));
    EXPECT_FALSE(exists("user.dat"));

    data.getSavedataLog()->addLogin(1);
    EXPECT_TRUE(data.save(false));
    EXPECT_TRUE(exists("log.dat"));
    EXPECT_FALSE(exists("user.dat"));

    EXPECT_TRUE(data.save(true));
    for (const char* file : kFiles)
    {
        EXPECT_TRUE(exists(file)) << file;
    }

    CSavedata again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.getSavedataLog()->getLogin(), 1u);
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataContainerTest, OneUnwritableSectionDoesNotStopTheOthers)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    ASSERT_EQ(::mkdir(path("quest.dat").c_str(), 0700), 0);
    EXPECT_FALSE(data.save(true));
    for (const char* file : kFiles)
    {
        if (std::string(file) != "quest.dat")
            EXPECT_TRUE(exists(file)) << file;
    }
    for (CSavedataBase* section : sectionsOf(data))
    {
        EXPECT_EQ(section->isDirty(), section->getFileName() == "quest.dat") << section->getFileName();
    }

    // Only the failed section is tried again; once it can be written, all is well.
    const std::string userBefore = readFile(path("user.dat"));
    EXPECT_FALSE(data.save(false));
    ASSERT_EQ(::rmdir(path("quest.dat").c_str()), 0);
    EXPECT_TRUE(data.save(false));
    EXPECT_TRUE(exists("quest.dat"));
    EXPECT_EQ(readFile(path("user.dat")), userBefore);
}

TEST_F(SavedataContainerTest, NoFileIsReplacedWhenTheUserDefaultsCannotBeWritten)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    data.getSavedataUser()->setWing(1);
    ASSERT_TRUE(data.save(false));
    const std::string before = readFile(path("user.dat"));

    // A folder where the store's temporary file goes makes its flush fail while the old store stays
    // readable: no section file may then become newer than it.
    const std::string blocker = engine::UserDefault::getStoreFilePath() + ".tmp";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    data.getSavedataUser()->setWing(2);
    EXPECT_FALSE(data.save(false));
    EXPECT_EQ(readFile(path("user.dat")), before);
    EXPECT_TRUE(data.getSavedataUser()->isDirty());
    EXPECT_FALSE(data.getSavedataUser()->save(false));
    EXPECT_EQ(readFile(path("user.dat")), before);

    ASSERT_EQ(::rmdir(blocker.c_str()), 0);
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
    EXPECT_FALSE(data.load());
    EXPECT_TRUE(data.isLoaded());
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
    const std::string store = engine::UserDefault::getStoreFilePath();
    engine::UserDefault::destroyInstance();
    ::unlink(store.c_str());
    std::filesystem::create_directories(store);
    {
        CSavedata data;
        data.load();
        ASSERT_EQ(mReports.size(), 1u);
        EXPECT_EQ(mReports[0].first, store.substr(store.rfind('/') + 1));
        data.getSavedataUser()->setWing(31);
        EXPECT_TRUE(data.save(true));
    }
    CSavedata again;
    again.load();
    EXPECT_EQ(again.getSavedataUser()->getWing(), 31u);
    ASSERT_EQ(::rmdir(store.c_str()), 0);
}

TEST_F(SavedataContainerTest, CreatePartsGivesFreshSectionsAndKeepsTheLoadedFlag)
{
    CSavedata data;
    ASSERT_TRUE(data.load());
    data.getSavedataUser()->setWing(9);
    data.getSavedataConfig()->setBgm(false);
    data.createParts();
    EXPECT_TRUE(data.isLoaded());
    EXPECT_EQ(data.getSavedataUser()->getWing(), 0u);
    EXPECT_TRUE(data.getSavedataConfig()->isBgm());
    for (CSavedataBase* section : sectionsOf(data))
    {
        EXPECT_FALSE(section->isDirty());
        EXPECT_EQ(section->getReferenceCount(), 1u);
    }
}

TEST_F(SavedataContainerTest, MapNumbersOutsideTheMasterDataHaveNoSection)
{
    CSavedata data;
    EXPECT_EQ(data.getSavedataMap(0), nullptr);
    EXPECT_EQ(data.getSavedataMap(CDatabase::getMapCount() + 1), nullptr);
}

} // namespace
