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
    const unsigned mapCount = CDatabase::getMapCount();
    double base = 0.0;
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        base += getMapPopulationRate(m);
    }
    CSavedataMission* mission = getSavedataMission();
    for (uint32_t level = 1; level <= 2; ++level)
    {
        const double f = 0.8 + 0.4 * getRandomFloat();
        const double limit = f * (level == 1 ? 21600.0 : 10800.0);
        const double target = base * limit * (level == 1 ? 1.0 : 5.0);
        CSavedataMission::Unit unit;
        unit.id = level;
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
    const unsigned points = level == 1 ? 1 : (level == 2 ? 3 : 0);
    getSavedataUser()->addGoddess(points);
    mission->clear();
    mission->addFinish(1);
    return points;
}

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
        if (cell.isAnchor && cell.gimmickType != 0 && cell.gimmickType == gimmickType &&
            save->getUnit(cell.id).gimmick)
        {
            ++count;
        }
    }
    return count;
}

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

unsigned CSavedataUtility::getMissionGimmickKind(unsigned missionType)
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
    const unsigned value = mission->value;
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    const bool hasMap = mapPair(map, data, save);
    switch (mission->type)
    {
    case 1:
        return hasMap && save->getGreenCount() >= value;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return getClearedGimmickCount(map, getMissionGimmickKind(mission->type)) >= value;
    case 8:
        return getSavedataVillage()->isRevived(value);
    case 9:
        return getSavedataShrine()->isEnabled(value);
    case 10:
        return getSavedataPowerSpot()->isEnabled(value);
    case 11:
        return hasMap && isMissionAreaGreen(map, value);
    case 12:
        if (hasMap)
        {
            for (const CMapData& cell : data->mMapDataList)
            {
                if (cell.flagType == FlagKind::kEventGimmick && static_cast<unsigned>(cell.flagNo) == value)
                {
                    return save->getUnit(cell.id).gimmick;
                }
            }
        }
        return false;
    case 13:
        return getMapRecoveryRate(map) >= 1.0f;
    default:
        return false;
    }
}
