// The access point's trials (prepare, complete, give up, fail) and the guide's missions, with the
// counts of cleared gimmicks and green areas that decide them.
//
// Sections (each marked below as "// --- name ---"): trials, the guide's missions.

#include "game/savedata/CSavedataUtility.h"

#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"

#include <cmath>

// --- trials ---

void CSavedataUtility::prepareMission()
{
    // The targets scale with the sum of all maps' population rates at this moment; if that sum is
    // 0, both targets are 0.
    const unsigned mapCount = CDatabase::getMapCount();
    double base = 0.0;
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        base += getMapPopulationRate(m);
    }
    CSavedataMission* mission = getSavedataMission();
    for (uint32_t level = 1; level <= 2; ++level)
    {
        // Each level draws its own factor; a random float from 0 to 1 gives 0.8 to 1.2. With equal
        // factors level 2 has half the time at five times the rate, so 2.5 times the target.
        const double f = 0.8 + 0.4 * getRandomFloat();
        const double limit = f * (level == 1 ? 21600.0 : 10800.0);
        const double target = base * limit * (level == 1 ? 1.0 : 5.0);
        CSavedataMission::Unit unit;
        unit.id = level;
        // Both values are rounded down, and the target comes from the unrounded limit. For level 1
        // with f = 0.9 and base = 2, the limit 19440 becomes 19200 and the target 38880 becomes
        // 38800.
        unit.timelimit = static_cast<float>(std::floor(limit / 600.0) * 600.0);
        unit.populationnorm = static_cast<uint64_t>(std::floor(target / 100.0) * 100.0);
        mission->setUnit(unit);
    }
}

unsigned CSavedataUtility::completeMission()
{
    CSavedataMission* mission = getSavedataMission();
    const uint32_t level = mission->getLevel();
    if (level == 0)
    {
        return 0;
    }
    // The level was read before clear() so that the reward still knows it. Level 1 earns 1 point
    // and level 2 earns 3; other levels earn none but still count as finished.
    const unsigned points = level == 1 ? 1 : (level == 2 ? 3 : 0);
    getSavedataUser()->addGoddess(points);
    mission->clear();
    mission->addFinish(1);
    return points;
}

// Giving up counts as a finish just as completing does, but brings no points. Failing takes the
// same path.
void CSavedataUtility::giveUpMission()
{
    getSavedataMission()->clear();
    getSavedataMission()->addFinish(1);
}

void CSavedataUtility::failMission()
{
    giveUpMission();
}

// --- the guide's missions ---

unsigned CSavedataUtility::getClearedGimmickCount(unsigned mapNo, unsigned gimmickType) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save))
    {
        return 0;
    }
    unsigned count = 0;
    for (const CMapData& cell : data->mMapDataList)
    {
        // Counting anchors alone makes a gimmick of several cells count once, and its cleared bit
        // is kept in the anchor's unit.
        if (cell.isAnchor && cell.gimmickType != 0 && cell.gimmickType == gimmickType &&
            save->getUnit(cell.id).gimmick)
        {
            ++count;
        }
    }
    return count;
}

// True unless a cell of the area is found not green, so an area without cells, or a map without
// data or save, also gives true. isRummyMissionCleared therefore checks hasMap first.
bool CSavedataUtility::isMissionAreaGreen(unsigned mapNo, unsigned areaNo) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save))
    {
        return true;
    }
    for (const CMapData& cell : data->mMapDataList)
    {
        if (cell.flagType == FlagKind::kMissionArea && static_cast<unsigned>(cell.flagNo) == areaNo &&
            !isCellGreen(*save, cell))
        {
            return false;
        }
    }
    return true;
}

// A mission type without a row gives 0, a kind for which getClearedGimmickCount counts nothing.
unsigned CSavedataUtility::getMissionGimmickKind(MissionKind missionType)
{
    const CGimmickRow* row = gimmickrows::findByMissionType(missionType);
    return row != nullptr ? row->kind : 0;
}

bool CSavedataUtility::isRummyMissionCleared(unsigned missionId) const
{
    const CRummyMissionData* mission = CDatabase::sharedDatabaseRummyMission()->findData(missionId);
    if (!mission)
    {
        return false;
    }
    const unsigned map = mission->map;
    // The meaning of value depends on the type: a number of cells or gimmicks to reach, the id of
    // a village, shrine or power spot, or the number of an area or event flag.
    const unsigned value = mission->value;
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    // A failed lookup does not end the check, because the village, shrine and power spot missions
    // do not use the map at all.
    const bool hasMap = mapPair(map, data, save);
    switch (mission->type)
    {
    case MissionKind::kGreenCells:
        return hasMap && save->getGreenCount() >= value;
    case MissionKind::kRocks:
    case MissionKind::kBigRocks:
    case MissionKind::kMagma:
    case MissionKind::kBigMagma:
    case MissionKind::kIce:
    case MissionKind::kBigIce:
        return getClearedGimmickCount(map, getMissionGimmickKind(mission->type)) >= value;
    case MissionKind::kVillage:
        return getSavedataVillage()->isRevived(value);
    case MissionKind::kShrine:
        return getSavedataShrine()->isEnabled(value);
    case MissionKind::kPowerSpot:
        return getSavedataPowerSpot()->isEnabled(value);
    case MissionKind::kArea:
        return hasMap && isMissionAreaGreen(map, value);
    case MissionKind::kEventGimmick:
        if (hasMap)
        {
            for (const CMapData& cell : data->mMapDataList)
            {
                if (cell.flagType == FlagKind::kEventGimmick && static_cast<unsigned>(cell.flagNo) == value)
                {
                    // The first cell with the flag number decides, and its own unit is read, not
                    // its anchor's. If no cell carries the flag, the mission stays uncleared.
                    return save->getUnit(cell.id).gimmick;
                }
            }
        }
        return false;
    case MissionKind::kWholeMap:
        return getMapRecoveryRate(map) >= 1.0f;
    default:
        return false;
    }
}
