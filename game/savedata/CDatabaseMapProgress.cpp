// The grid queries of the map data that read the player's progress. They belong to CDatabaseMap (whose
// other queries are in game/data/CDatabaseMapQueries.cpp) but are defined here, beside the save data they
// read, so that the master data itself depends on nothing of the save data.

#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"

#include <algorithm>

namespace
{

bool isGreen(const CSavedataMap* save, const CMapData& cell)
{
    return save && save->getUnit(cell.id).green;
}

// What the desert search needs to know, read once per search.
struct DesertFilter
{
    const CSavedataMap* save;
    bool strengthened;
    // By gimmick kind: a strengthened search passes the kind's active gimmicks.
    bool passes[kGimmickKindCount + 1];
};

bool acceptDesert(const CMapData& cell, const void* context)
{
    const DesertFilter& filter = *static_cast<const DesertFilter*>(context);
    if (!cell.isLand || isGreen(filter.save, cell))
    {
        return false;
    }
    const CMapData& anchor = cell.anchor ? *cell.anchor : cell;
    const bool active = cell.gimmickType != 0 && !(filter.save && filter.save->getUnit(anchor.id).gimmick);
    if (!active)
    {
        return true;
    }
    if (!filter.strengthened)
    {
        return false;
    }
    return cell.gimmickType <= kGimmickKindCount && filter.passes[cell.gimmickType];
}

} // namespace

std::vector<CMapData> CDatabaseMap::getCharacterPositionMapData(unsigned positionNo,
                                                                const CSavedataMap* save) const
{
    std::vector<CMapData> result;
    for (const CMapData& cell : mMapDataList)
    {
        if (static_cast<unsigned>(cell.characterPositionNo) == positionNo && (!save || isGreen(save, cell)))
        {
            result.push_back(cell);
        }
    }
    return result;
}

std::vector<CMapData> CDatabaseMap::getRecoverableLandMapData(const CSavedataMap* save) const
{
    std::vector<CMapData> result;
    if (!save)
    {
        return result;
    }
    const CSavedataUtility* rules = CSavedataUtility::sharedInstance();
    for (const CMapData& cell : mMapDataList)
    {
        if (cell.isLand && !isGreen(save, cell) && rules->canGreenOnMap(save->getMapNo(), cell))
        {
            result.push_back(cell);
        }
    }
    return result;
}

std::vector<CMapData> CDatabaseMap::getDesertLandDataAroundGridPoint(const engine::Vec2& gridPoint,
                                                                     unsigned radius, bool strengthened,
                                                                     const CSavedataMap* save,
                                                                     const CSavedataUpgrade* upgrade) const
{
    DesertFilter filter = {save, strengthened, {}};
    for (const CGimmickRow& row : kGimmickRows)
    {
        // Only a small gimmick whose breaking ability is owned: big ones and chests always stop the spread.
        filter.passes[row.kind] = strengthened && !row.big && row.breaker != AbilityKind::kNone && upgrade &&
                                  upgrade->getLevel(row.breaker) != 0;
    }
    std::vector<CMapData> result = searchAroundGridPoint(gridPoint, radius, &acceptDesert, &filter);
    const float sx = gridPoint.x;
    const float sy = gridPoint.y;
    const auto distance = [sx, sy](const CMapData& cell)
    {
        const float dx = cell.gridPoint.x - sx;
        const float dy = cell.gridPoint.y - sy;
        return dx * dx + dy * dy;
    };
    // Cells at the same distance in ascending id (a sort in place: no buffer is allocated).
    std::sort(result.begin(), result.end(),
              [&](const CMapData& a, const CMapData& b)
              {
                  const float da = distance(a);
                  const float db = distance(b);
                  return da < db || (da == db && a.id < b.id);
              });
    return result;
}
