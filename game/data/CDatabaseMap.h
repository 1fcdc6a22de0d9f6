#pragma once

#include "engine/core/Value.h"
#include "engine/math/Geometry.h"
#include "game/data/CMapData.h"

#include <cstdint>
#include <vector>

namespace engine
{
class TMXTiledMap;
}

// The fixed cell data of one field map, read once from its tile map "map_%u.tmx" and unchanged afterwards.
class CDatabaseMap
{
public:
    // Tile-map names of the data layers and object groups the map data reads.
    static const char* const LAND_LAYER_NAME;
    static const char* const GIMMICK_LAYER_NAME;
    static const char* const OBJECT_GROUP_NAME;
    static const char* const CHARACTER_GROUP_NAME;
    static const char* const FLAG_GROUP_NAME;

    CDatabaseMap();
    virtual ~CDatabaseMap();

    CDatabaseMap(const CDatabaseMap&) = delete;
    CDatabaseMap& operator=(const CDatabaseMap&) = delete;

    // Builds the map data from the cached tile map of that number. False (logged, the map data left empty)
    // when the tile map cannot be read or does not fit the map data: data layers of another size than the
    // map, or a big gimmick that would reach past the map's last column or row.
    bool load(unsigned mapNo);
    // The same from a tile map at hand (not cached).
    bool loadFromTiledMap(unsigned mapNo, engine::TMXTiledMap* tiledMap);

    // The rectangle of cells (origin = top-left cell, rows counted from the top) that a tile-map object
    // covers.
    engine::Rect getGridRect(const engine::ValueMap& object) const;

    // A copy of the cell at a grid point; a default record (id 0, logged) outside the map.
    CMapData getMapData(const engine::Vec2& gridPoint) const;
    // Copies of every cell in row-major order.
    std::vector<CMapData> getAllMapData() const { return mMapDataList; }
    // The cell at (x, y) in the map's own list, or null outside the map.
    const CMapData* findMapData(int x, int y) const;

    unsigned mMapNo = 0;
    // Every cell in row-major order: index x + y * map width = id - 1.
    std::vector<CMapData> mMapDataList;
    // Ids of the map's villages in the order of their objects.
    std::vector<uint32_t> mVillageIdList;
    // In cells.
    engine::Size mMapSize;
    // In the tile map's pixels.
    engine::Size mTileSize;
};
