#pragma once

#include "engine/math/Vec2.h"
#include "game/data/CGimmickRow.h"

#include <cstdint>
#include <string>

// The kinds of a cell's special flag (CMapData::flagType); 0 none.
namespace FlagKind
{
constexpr int32_t kEventGimmick = 1;
constexpr int32_t kTreasure = 2;
constexpr int32_t kBoard = 3;
constexpr int32_t kMissionArea = 4;
constexpr int32_t kTutorial = 5;
} // namespace FlagKind

// The kinds of object standing on a cell (CMapData::objectType); 0 none.
namespace ObjectKind
{
constexpr uint32_t kVillage = 1;
constexpr uint32_t kPowerSpot = 2;
constexpr uint32_t kShrine = 3;
} // namespace ObjectKind

// The kinds of water works on a cell (CMapData::springBridgeType); 0 none.
namespace WaterKind
{
constexpr uint32_t kSpring = 1;
constexpr uint32_t kBridge = 2;
} // namespace WaterKind

// The fixed description of one map cell; a plain value copied freely. Records order by id alone, so an
// ordered set of cells runs in row-major order.
struct CMapData
{
    // x + y * map width + 1.
    uint32_t id = 0;
    // (column from the left, row from the top).
    engine::Vec2 gridPoint;
    // A GimmickKind; 0 none.
    uint32_t gimmickType = 0;
    // A WaterKind; 0 none.
    uint32_t springBridgeType = 0;
    bool isLand = false;
    // An ObjectKind; 0 none.
    uint32_t objectType = 0;
    int32_t objectId = 0;
    // A FlagKind; 0 none.
    int32_t flagType = 0;
    int32_t flagNo = 0;
    bool isTreasureVisible = false;
    int32_t treasureValue = 0;
    std::string boardName;
    std::string boardText;
    // From 1; 0 outside every gimmick, spring and bridge.
    uint32_t groupNo = 0;
    int32_t characterPositionNo = 0;
    // The top-left cell of a gimmick, spring, bridge or object.
    bool isAnchor = false;
    // Points into the owning map's cell list, which lives as long as the map data; null where nothing covers
    // the cell.
    const CMapData* anchor = nullptr;
    // Set by the searches on the copies they return; 0 in the map's own list.
    uint32_t searchRadius = 0;

    bool operator<(const CMapData& other) const { return id < other.id; }

    // The frame of the cell's gimmick while it stands; empty for none or a kind without a row.
    std::string getActiveGimmickImageName() const
    {
        const CGimmickRow* row = gimmickrows::find(gimmickType);
        if (row == nullptr)
        {
            return std::string();
        }
        return !isTreasureVisible && row->hiddenImage != nullptr ? row->hiddenImage : row->image;
    }
};
