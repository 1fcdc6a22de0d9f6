#pragma once

#include "engine/math/Vec2.h"

#include <cstdint>
#include <string>

// The fixed description of one map cell; a plain value copied freely. Records order by id alone, so an
// ordered set of cells runs in row-major order.
struct CMapData
{
    // x + y * map width + 1.
    uint32_t id = 0;
    // (column from the left, row from the top).
    engine::Vec2 gridPoint;
    // 1 rock, 2 big rock, 3 ice, 4 big ice, 5 magma, 6 big magma, 7 treasure chest; 0 none.
    uint32_t gimmickType = 0;
    // 1 spring, 2 bridge; 0 none.
    uint32_t springBridgeType = 0;
    bool isLand = false;
    // 1 village, 2 power spot, 3 shrine; 0 none.
    uint32_t objectType = 0;
    int32_t objectId = 0;
    // 1 event gimmick, 2 treasure, 3 signboard, 4 mission area, 5 tutorial; 0 none.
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

    // The frame of the cell's gimmick while it stands; empty for a type outside 1 to 7.
    std::string getActiveGimmickImageName() const
    {
        switch (gimmickType)
        {
        case 1: return "gimmick_rock.png";
        case 2: return "gimmick_rock_big.png";
        case 3: return "gimmick_ice.png";
        case 4: return "gimmick_ice_big.png";
        case 5: return "gimmick_magma.png";
        case 6: return "gimmick_magma_big.png";
        case 7: return isTreasureVisible ? "gimmick_treasure_1.png" : "gimmick_treasure_2.png";
        default: return std::string();
        }
    }
};
