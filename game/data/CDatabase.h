#pragma once

#include "game/common/TSingleton.h"

#include <functional>
#include <map>
#include <memory>

class CDatabaseAchievement;
class CDatabaseCombo;
class CDatabaseGameParameter;
class CDatabaseItem;
class CDatabaseMap;
class CDatabaseMapCharacter;
class CDatabasePowerSpot;
class CDatabaseQuest;
class CDatabaseRummyMission;
class CDatabaseText;
class CDatabaseUpgrade;
class CDatabaseVillage;

// The holder of every master table and of one map-data object per tile map. Created on first use (the
// splash scene, before the save data) and read-only from then on; lookups hand out copies.
class CDatabase : public TSingleton<CDatabase>
{
public:
    // Tells whether the tile map of a number exists.
    using MapExists = std::function<bool(unsigned mapNo)>;
    // Reads the map data of a number; null when the map cannot be read.
    using MapLoader = std::function<std::shared_ptr<CDatabaseMap>(unsigned mapNo)>;

    // Reads every table at once.
    CDatabase();
    ~CDatabase() override;

    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    virtual CDatabaseItem* getDatabaseItem() const { return mpItem; }
    virtual CDatabaseCombo* getDatabaseCombo() const { return mpCombo; }
    virtual CDatabaseUpgrade* getDatabaseUpgrade() const { return mpUpgrade; }
    virtual CDatabaseAchievement* getDatabaseAchievement() const { return mpAchievement; }
    virtual CDatabaseVillage* getDatabaseVillage() const { return mpVillage; }
    virtual CDatabasePowerSpot* getDatabasePowerSpot() const { return mpPowerSpot; }
    virtual CDatabaseQuest* getDatabaseQuest() const { return mpQuest; }
    virtual CDatabaseMapCharacter* getDatabaseMapCharacter() const { return mpMapCharacter; }
    virtual CDatabaseRummyMission* getDatabaseRummyMission() const { return mpRummyMission; }
    virtual CDatabaseText* getDatabaseText() const { return mpText; }
    virtual CDatabaseGameParameter* getDatabaseGameParameter() const { return mpGameParameter; }

    static CDatabase* sharedInstance();
    static CDatabaseItem* sharedDatabaseItem();
    static CDatabaseCombo* sharedDatabaseCombo();
    static CDatabaseUpgrade* sharedDatabaseUpgrade();
    static CDatabaseAchievement* sharedDatabaseAchievement();
    static CDatabaseVillage* sharedDatabaseVillage();
    static CDatabasePowerSpot* sharedDatabasePowerSpot();
    static CDatabaseQuest* sharedDatabaseQuest();
    static CDatabaseMapCharacter* sharedDatabaseMapCharacter();
    static CDatabaseRummyMission* sharedDatabaseRummyMission();
    static CDatabaseGameParameter* sharedDatabaseGameParameter();

    // Maps are numbered 1 to this count.
    static unsigned getMapCount();
    // The map data of a loaded number; null for any other.
    static CDatabaseMap* sharedDatabaseMap(unsigned mapNo);
    // The map data of the map played (CSavedataUtility::getCurrentMapNo); null when this install has no
    // maps. Defined beside the save-data access point, which resolves that number.
    static CDatabaseMap* sharedCurrentDatabaseMap();

    // Reads the tile maps numbered from 1 up to the first missing one, so the maps must be numbered
    // without gaps; a map that exists but cannot be read also ends the list (logged). Replaces the maps
    // read before and returns their number.
    unsigned loadMaps(const MapExists& exists, const MapLoader& load);
    // The maps among the application's resources, read as above.
    unsigned loadGameMaps();
    // Whether "map_%u.tmx" is among the application's resources.
    static bool isMapFileExist(unsigned mapNo);

    unsigned getLoadedMapCount() const { return static_cast<unsigned>(mMaps.size()); }
    CDatabaseMap* getDatabaseMap(unsigned mapNo) const;

private:
    CDatabaseItem* mpItem = nullptr;
    CDatabaseCombo* mpCombo = nullptr;
    CDatabaseUpgrade* mpUpgrade = nullptr;
    CDatabaseAchievement* mpAchievement = nullptr;
    CDatabaseVillage* mpVillage = nullptr;
    CDatabasePowerSpot* mpPowerSpot = nullptr;
    CDatabaseQuest* mpQuest = nullptr;
    CDatabaseMapCharacter* mpMapCharacter = nullptr;
    CDatabaseRummyMission* mpRummyMission = nullptr;
    CDatabaseText* mpText = nullptr;
    CDatabaseGameParameter* mpGameParameter = nullptr;
    // Shared pointers carry their deleter, so the holder needs no definition of the map data.
    std::map<unsigned, std::shared_ptr<CDatabaseMap>> mMaps;
};
