/*
 * Builds the master tables when the holder is constructed, then reads the tile maps, and hands out
 * bare pointers to both. The static shortcuts go through sharedInstance, so whichever is called
 * first pays for the whole load. loadGameMaps supplies the file test and the reader to loadMaps,
 * which can equally run on other callbacks. The holder owns tables and maps, so callers must not
 * delete what they get.
 */
#include "game/data/CDatabase.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseText.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"

#include <cstdio>

// TSingleton stores the instance only after this constructor returns, so a table constructor or
// map load that called sharedInstance would start building another CDatabase.
CDatabase::CDatabase()
    : mpItem(new CDatabaseItem()), mpCombo(new CDatabaseCombo()), mpUpgrade(new CDatabaseUpgrade()),
      mpAchievement(new CDatabaseAchievement()), mpVillage(new CDatabaseVillage()),
      mpPowerSpot(new CDatabasePowerSpot()), mpQuest(new CDatabaseQuest()),
      mpMapCharacter(new CDatabaseMapCharacter()), mpRummyMission(new CDatabaseRummyMission()),
      mpText(new CDatabaseText()), mpGameParameter(new CDatabaseGameParameter())
{
    loadGameMaps();
}

CDatabase::~CDatabase()
{
    delete mpItem;
    delete mpCombo;
    delete mpUpgrade;
    delete mpAchievement;
    delete mpVillage;
    delete mpPowerSpot;
    delete mpQuest;
    delete mpMapCharacter;
    delete mpRummyMission;
    delete mpText;
    delete mpGameParameter;
    mMaps.clear();
}

CDatabase* CDatabase::sharedInstance()
{
    return TSingleton<CDatabase>::getInstance();
}

CDatabaseItem* CDatabase::sharedDatabaseItem()
{
    return sharedInstance()->getDatabaseItem();
}

CDatabaseCombo* CDatabase::sharedDatabaseCombo()
{
    return sharedInstance()->getDatabaseCombo();
}

CDatabaseUpgrade* CDatabase::sharedDatabaseUpgrade()
{
    return sharedInstance()->getDatabaseUpgrade();
}

CDatabaseAchievement* CDatabase::sharedDatabaseAchievement()
{
    return sharedInstance()->getDatabaseAchievement();
}

CDatabaseVillage* CDatabase::sharedDatabaseVillage()
{
    return sharedInstance()->getDatabaseVillage();
}

CDatabasePowerSpot* CDatabase::sharedDatabasePowerSpot()
{
    return sharedInstance()->getDatabasePowerSpot();
}

CDatabaseQuest* CDatabase::sharedDatabaseQuest()
{
    return sharedInstance()->getDatabaseQuest();
}

CDatabaseMapCharacter* CDatabase::sharedDatabaseMapCharacter()
{
    return sharedInstance()->getDatabaseMapCharacter();
}

CDatabaseRummyMission* CDatabase::sharedDatabaseRummyMission()
{
    return sharedInstance()->getDatabaseRummyMission();
}

CDatabaseGameParameter* CDatabase::sharedDatabaseGameParameter()
{
    return sharedInstance()->getDatabaseGameParameter();
}

unsigned CDatabase::getMapCount()
{
    return sharedInstance()->getLoadedMapCount();
}

CDatabaseMap* CDatabase::sharedDatabaseMap(unsigned mapNo)
{
    return sharedInstance()->getDatabaseMap(mapNo);
}

CDatabaseMap* CDatabase::getDatabaseMap(unsigned mapNo) const
{
    const auto found = mMaps.find(mapNo);
    // The map stays the holder's: a later loadMaps may leave this pointer dangling.
    return found != mMaps.end() ? found->second.get() : nullptr;
}

unsigned CDatabase::loadMaps(const MapExists& exists, const MapLoader& load)
{
    // The old maps go before the callbacks are checked, so a call with an empty callback also
    // leaves no maps.
    mMaps.clear();
    if (!exists || !load)
    {
        return 0;
    }
    // With maps 1, 2 and 4 present the loop stops at 3 and the result is 2; map 4 is not asked
    // for.
    for (unsigned mapNo = 1; exists(mapNo); ++mapNo)
    {
        std::shared_ptr<CDatabaseMap> map = load(mapNo);
        if (!map)
        {
            engine::log("CDatabase: map %u exists but could not be read; maps end at %u", mapNo, mapNo - 1);
            // Stopping instead of skipping keeps the numbers gapless, so the count is also the
            // highest map number.
            break;
        }
        mMaps[mapNo] = std::move(map);
    }
    return getLoadedMapCount();
}

unsigned CDatabase::loadGameMaps()
{
    return loadMaps(&CDatabase::isMapFileExist, [](unsigned mapNo) {
        auto map = std::make_shared<CDatabaseMap>();
        // A failed load becomes null, the sign on which loadMaps ends its list.
        return map->load(mapNo) ? map : nullptr;
    });
}

bool CDatabase::isMapFileExist(unsigned mapNo)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files)
    {
        return false;
    }
    // An unsigned of 32 bits has at most 10 digits, so the name needs no more than 19 bytes with
    // its terminator.
    char name[32];
    std::snprintf(name, sizeof(name), "map_%u.tmx", mapNo);
    return files->isFileExist(name);
}
