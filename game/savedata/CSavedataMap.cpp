/*
 * Keeps the green and cleared state of a map's cells in records keyed by cell id. The constructor
 * creates the records from the map data, and loading, lookups and setUnit then work on those ids
 * without adding new ones. The land flag is taken from the map data at construction and decides
 * which cells the green count and the recovery rate include.
 */
#include "game/savedata/CSavedataMap.h"

#include "engine/core/StringUtils.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"

#include <cmath>

CSavedataMap::CSavedataMap(unsigned mapNo) : mMapNo(mapNo)
{
    const CDatabaseMap* data = CDatabase::sharedDatabaseMap(mapNo);
    if (!data)
    {
        return;
    }
    for (const CMapData& cell : data->mMapDataList)
    {
        // Cells sharing an id share one record, and the last of them decides its land flag.
        Unit& unit = mUnits[cell.id];
        unit.id = cell.id;
        unit.land = cell.isLand;
    }
}

std::string CSavedataMap::getFileName() const
{
    return engine::StringUtils::format("map%u.dat", mMapNo);
}

void CSavedataMap::describeFields(FieldIO& io)
{
    // Only ids from the map data are visited, so a saved cell that the map no longer has is not
    // asked for.
    for (auto& [id, unit] : mUnits)
    {
        io.field("green", id, unit.green);
        io.field("gimmick", id, unit.gimmick);
    }
    io.field("allrecover", mAllRecover);
}

CSavedataMap::Unit* CSavedataMap::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

CSavedataMap::Unit CSavedataMap::getUnit(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

CSavedataMap::Unit CSavedataMap::getUnitAtGridPoint(const engine::Vec2& gridPoint) const
{
    const CDatabaseMap* data = CDatabase::sharedDatabaseMap(mMapNo);
    // NaN compares false with each bound below, so it has to be turned away before the index is
    // computed.
    if (!data || !std::isfinite(gridPoint.x) || !std::isfinite(gridPoint.y))
    {
        return Unit();
    }
    // Row-major: the cell at (x, y) is entry x + y * width.
    const double width = std::floor(data->mMapSize.width);
    const double height = std::floor(data->mMapSize.height);
    const double x = std::floor(gridPoint.x);
    const double y = std::floor(gridPoint.y);
    // Flooring comes first, so x = -0.5 becomes -1 and is outside, while x = 2.9 is column 2.
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        return Unit();
    }
    // On a map 10 cells wide, the point (3, 2) gives 3 + 2 * 10 = 23.
    const double index = x + y * width;
    // The list may hold fewer cells than width times height, so being inside the map size is not
    // enough.
    if (index >= static_cast<double>(data->mMapDataList.size()))
    {
        return Unit();
    }
    return getUnit(data->mMapDataList[static_cast<size_t>(index)].id);
}

void CSavedataMap::setUnit(const Unit& unit)
{
    // A record whose id has no cell is dropped, but the data is marked dirty all the same.
    if (Unit* stored = findUnit(unit.id))
    {
        *stored = unit;
    }
    markDirty();
}

unsigned CSavedataMap::getGreenCount() const
{
    unsigned count = 0;
    for (const auto& pair : mUnits)
    {
        count += pair.second.land && pair.second.green ? 1 : 0;
    }
    return count;
}

unsigned CSavedataMap::getRecoveryRate() const
{
    unsigned land = 0;
    for (const auto& pair : mUnits)
    {
        land += pair.second.land ? 1 : 0;
    }
    if (land == 0)
    {
        return 0;
    }
    // With 2 of 3 land cells green this is 66.67, cut to 66; 100 needs every land cell to be
    // green.
    return static_cast<unsigned>(static_cast<float>(getGreenCount()) / static_cast<float>(land) * 100.0f);
}
