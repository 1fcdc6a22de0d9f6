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
    bool breaksRock;
    bool breaksIce;
    bool breaksMagma;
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
    switch (cell.gimmickType)
    {
    case GimmickKind::kRock:
        return filter.breaksRock;
    case GimmickKind::kIce:
        return filter.breaksIce;
    case GimmickKind::kMagma:
        return filter.breaksMagma;
    default:
        // Big gimmicks and treasure chests always stop the spread.
        return false;
    }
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
    const DesertFilter filter = {save, strengthened, upgrade && upgrade->getLevel(5) != 0,
                                 upgrade && upgrade->getLevel(9) != 0, upgrade && upgrade->getLevel(7) != 0};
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
