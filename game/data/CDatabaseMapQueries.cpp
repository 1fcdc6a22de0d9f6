// The grid queries of the map data that need nothing but the map itself. The queries that read the
// player's progress (character positions on green ground, recoverable land, the desert search) live with
// the save data, in game/savedata/CDatabaseMapProgress.cpp, so the master data does not depend on it.

#include "game/data/CDatabaseMap.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint32_t kUnseen = 0;

template <class Test> std::vector<CMapData> collect(const std::vector<CMapData>& cells, const Test& test)
{
    std::vector<CMapData> result;
    for (const CMapData& cell : cells)
    {
        if (test(cell))
        {
            result.push_back(cell);
        }
    }
    return result;
}

bool acceptAll(const CMapData&, const void*)
{
    return true;
}

} // namespace

const CMapData* CDatabaseMap::cellAt(const engine::Vec2& gridPoint) const
{
    // Also refuses NaN, fractions and points past the last row or column.
    if (!(gridPoint.x >= 0.0f && gridPoint.y >= 0.0f && gridPoint.x < mMapSize.width &&
          gridPoint.y < mMapSize.height && gridPoint.x == std::floor(gridPoint.x) &&
          gridPoint.y == std::floor(gridPoint.y)))
    {
        return nullptr;
    }
    return findMapData(static_cast<int>(gridPoint.x), static_cast<int>(gridPoint.y));
}

std::vector<CMapData> CDatabaseMap::getObjectMapData(unsigned objectType, unsigned objectId,
                                                     bool anchorsOnly) const
{
    return collect(mMapDataList,
                   [&](const CMapData& cell)
                   {
                       return cell.objectType != 0 && (objectType == 0 || cell.objectType == objectType) &&
                              (objectId == 0 || static_cast<unsigned>(cell.objectId) == objectId) &&
                              (!anchorsOnly || cell.isAnchor);
                   });
}

unsigned CDatabaseMap::getShrineID() const
{
    for (const CMapData& cell : mMapDataList)
    {
        if (cell.objectType == ObjectKind::kShrine && cell.isAnchor)
        {
            return static_cast<unsigned>(cell.objectId);
        }
    }
    return 0;
}

std::vector<CMapData> CDatabaseMap::getLandMapData() const
{
    return collect(mMapDataList, [](const CMapData& cell) { return cell.isLand; });
}

std::vector<CMapData> CDatabaseMap::getLandOrObjectMapData() const
{
    return collect(mMapDataList, [](const CMapData& cell) { return cell.isLand || cell.objectType != 0; });
}

std::vector<CMapData> CDatabaseMap::getFlagMapData(unsigned flagType, unsigned flagNo) const
{
    return collect(mMapDataList,
                   [&](const CMapData& cell)
                   {
                       return cell.flagType != 0 &&
                              (flagType == 0 || static_cast<unsigned>(cell.flagType) == flagType) &&
                              (flagNo == 0 || static_cast<unsigned>(cell.flagNo) == flagNo);
                   });
}

std::vector<CMapData> CDatabaseMap::getGimmickMapData(unsigned groupNo, bool anchorsOnly) const
{
    return collect(mMapDataList,
                   [&](const CMapData& cell)
                   {
                       return cell.gimmickType != 0 && (groupNo == 0 || cell.groupNo == groupNo) &&
                              (!anchorsOnly || cell.isAnchor);
                   });
}

std::vector<CMapData> CDatabaseMap::getDataAroundGridPoint(const engine::Vec2& gridPoint,
                                                           unsigned radius) const
{
    return searchAroundGridPoint(gridPoint, radius, &acceptAll, nullptr);
}

void CDatabaseMap::prepareScratch() const
{
    if (mScratchRadius.size() != mMapDataList.size())
    {
        mScratchRadius.assign(mMapDataList.size(), kUnseen);
        mScratchQueue.reserve(mMapDataList.size());
        mScratchTouched.reserve(mMapDataList.size());
    }
}

std::vector<CMapData> CDatabaseMap::searchAroundGridPoint(const engine::Vec2& gridPoint, unsigned radius,
                                                          CellFilter accept, const void* context) const
{
    std::vector<CMapData> result;
    const CMapData* start = cellAt(gridPoint);
    if (!start || !accept(*start, context))
    {
        return result;
    }
    prepareScratch();
    const int width = static_cast<int>(mMapSize.width);
    const int height = static_cast<int>(mMapSize.height);
    // Breadth first: every cell is reached first on a shortest path, so each is examined once and the
    // search stays linear in the cells it covers whatever the radius. The scratch keeps radius + 1 of
    // each cell reached (0 = not reached) and is cleared again through the touched list.
    mScratchQueue.clear();
    mScratchTouched.clear();
    const auto reach = [&](const CMapData& cell, uint32_t left)
    {
        const size_t index = cell.id - 1;
        mScratchRadius[index] = left == kUnlimitedRadius ? left : left + 1;
        mScratchQueue.push_back(static_cast<uint32_t>(index));
        mScratchTouched.push_back(static_cast<uint32_t>(index));
    };
    reach(*start, radius);
    for (size_t head = 0; head < mScratchQueue.size(); ++head)
    {
        const uint32_t index = mScratchQueue[head];
        const uint32_t stored = mScratchRadius[index];
        const uint32_t left = stored == kUnlimitedRadius ? stored : stored - 1;
        if (left < 2)
        {
            continue;
        }
        const uint32_t next = left == kUnlimitedRadius ? left : left - 1;
        const int x = static_cast<int>(index) % width;
        const int y = static_cast<int>(index) / width;
        const int neighbours[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
        for (const auto& n : neighbours)
        {
            if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
            {
                continue;
            }
            const CMapData* cell = findMapData(n[0], n[1]);
            if (!cell || mScratchRadius[cell->id - 1] != kUnseen || !accept(*cell, context))
            {
                continue;
            }
            reach(*cell, next);
        }
    }
    std::sort(mScratchTouched.begin(), mScratchTouched.end());
    result.reserve(mScratchTouched.size());
    for (const uint32_t index : mScratchTouched)
    {
        const uint32_t stored = mScratchRadius[index];
        result.push_back(mMapDataList[index]);
        result.back().searchRadius = stored == kUnlimitedRadius ? stored : stored - 1;
        mScratchRadius[index] = kUnseen;
    }
    return result;
}

std::vector<CMapData> CDatabaseMap::searchSpringBridge(const engine::Vec2& gridPoint, uint32_t kind) const
{
    std::vector<CMapData> result;
    const CMapData* start = cellAt(gridPoint);
    if (!start || start->springBridgeType != kind)
    {
        return result;
    }
    prepareScratch();
    const int width = static_cast<int>(mMapSize.width);
    const int height = static_cast<int>(mMapSize.height);
    // The depth-first walk of the water: neighbours above, below, left, right; a cell is taken the first
    // time the walk reaches it, with the depth of that path, and never entered again. An explicit stack
    // (index, next neighbour to try) keeps long runs off the call stack.
    struct Frame
    {
        uint32_t index;
        uint32_t depth;
        int next;
    };
    std::vector<Frame> stack;
    mScratchTouched.clear();
    const auto take = [&](uint32_t index, uint32_t depth)
    {
        mScratchRadius[index] = depth + 1;
        mScratchTouched.push_back(index);
        stack.push_back({index, depth, 0});
    };
    take(start->id - 1, 0);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= 4)
        {
            stack.pop_back();
            continue;
        }
        const int x = static_cast<int>(frame.index) % width;
        const int y = static_cast<int>(frame.index) / width;
        const int offsets[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        const int nx = x + offsets[frame.next][0];
        const int ny = y + offsets[frame.next][1];
        ++frame.next;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
        {
            continue;
        }
        const CMapData* cell = findMapData(nx, ny);
        if (!cell || cell->springBridgeType != kind || mScratchRadius[cell->id - 1] != kUnseen)
        {
            continue;
        }
        take(cell->id - 1, frame.depth + 1);
    }
    result.reserve(mScratchTouched.size());
    for (const uint32_t index : mScratchTouched)
    {
        result.push_back(mMapDataList[index]);
        // The radius left after the walk's depth, as a search of unlimited radius counts it.
        result.back().searchRadius = kUnlimitedRadius - (mScratchRadius[index] - 1);
        mScratchRadius[index] = kUnseen;
    }
    // Equal depths in ascending id.
    std::sort(result.begin(), result.end(),
              [](const CMapData& a, const CMapData& b) {
                  return a.searchRadius > b.searchRadius || (a.searchRadius == b.searchRadius && a.id < b.id);
              });
    return result;
}

std::vector<CMapData> CDatabaseMap::getSpringMapDataAroundGridPoint(const engine::Vec2& gridPoint) const
{
    return searchSpringBridge(gridPoint, 1);
}

std::vector<CMapData> CDatabaseMap::getBridgeMapDataAroundGridPoint(const engine::Vec2& gridPoint) const
{
    return searchSpringBridge(gridPoint, 2);
}
