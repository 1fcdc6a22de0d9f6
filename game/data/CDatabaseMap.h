#pragma once

#include "engine/core/Value.h"
#include "engine/math/Geometry.h"
#include "game/data/CMapData.h"

#include <cstdint>
#include <vector>

namespace engine
{
class TMXLayer;
class TMXTiledMap;
}

class CSavedataMap;
class CSavedataUpgrade;

// The fixed cell data of one field map, read once from its tile map "map_%u.tmx" and unchanged afterwards.
class CDatabaseMap
{
public:
    // Tile-map names of the data layers and object groups the map data reads.
    static const char* const LAND_LAYER_NAME;
    static const char* const GIMMICK_LAYER_NAME;
    // The drawing layer whose tiles cover the land and object cells until they are restored.
    static const char* const DESERT_LAYER_NAME;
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

    // Grid queries. Results are copies in ascending id (row-major) unless a query sorts; each copy keeps
    // its anchor pointer into this map's list. A grid point outside the map finds nothing.

    // Cells with an object matching the type and the id (0 = any for either), only anchors when asked.
    std::vector<CMapData> getObjectMapData(unsigned objectType, unsigned objectId, bool anchorsOnly) const;
    // The id of the first shrine anchor; 0 when the map has no shrine.
    unsigned getShrineID() const;
    std::vector<CMapData> getLandMapData() const;
    // Cells that carry desert ground: land or an object.
    std::vector<CMapData> getLandOrObjectMapData() const;
    // Cells with a special flag matching the type and the number (0 = any for either).
    std::vector<CMapData> getFlagMapData(unsigned flagType, unsigned flagNo) const;
    // Gimmick cells (springs and bridges excluded) of a group (0 = any), only anchors when asked.
    std::vector<CMapData> getGimmickMapData(unsigned groupNo, bool anchorsOnly) const;
    // Cells whose character-position number equals positionNo (0 selects the cells without one); with a
    // save map, only those already green in it.
    std::vector<CMapData> getCharacterPositionMapData(unsigned positionNo, const CSavedataMap* save) const;
    // Land cells not green in the save map that the access point's greening test accepts.
    std::vector<CMapData> getRecoverableLandMapData(const CSavedataMap* save) const;
    // Every cell within radius - 1 orthogonal steps of the point (radius 0 and 1: the point alone).
    std::vector<CMapData> getDataAroundGridPoint(const engine::Vec2& gridPoint, unsigned radius) const;
    // The desert cells a charge of that radius greens from the point, nearest first. The spread stops at
    // cells that are not land, already green, or hold an active gimmick that may not be broken (only
    // small rocks, ice and magma, when strengthened and with the ability that breaks them).
    std::vector<CMapData> getDesertLandDataAroundGridPoint(const engine::Vec2& gridPoint, unsigned radius,
                                                           bool strengthened, const CSavedataMap* save,
                                                           const CSavedataUpgrade* upgrade) const;
    // The connected run of spring (bridge) cells holding the point, in the order the water (the repair)
    // reaches them: the start first, then by depth of the walk. Empty when the point holds none.
    std::vector<CMapData> getSpringMapDataAroundGridPoint(const engine::Vec2& gridPoint) const;
    std::vector<CMapData> getBridgeMapDataAroundGridPoint(const engine::Vec2& gridPoint) const;

    // The unlimited radius of the searches.
    static constexpr unsigned kUnlimitedRadius = 0xffffffffu;

    // Whether a cell belongs to a search (context: whatever the caller passes along).
    using CellFilter = bool (*)(const CMapData& cell, const void* context);
    // The common core of the searches around a point: the cells reachable from the start in at most
    // radius - 1 orthogonal steps through cells the filter accepts (nothing when it refuses the start),
    // each copy carrying the radius left on its shortest path from the start; ascending id.
    std::vector<CMapData> searchAroundGridPoint(const engine::Vec2& gridPoint, unsigned radius,
                                                CellFilter accept, const void* context) const;

    unsigned mMapNo = 0;
    // Every cell in row-major order: index x + y * map width = id - 1.
    std::vector<CMapData> mMapDataList;
    // Ids of the map's villages in the order of their objects.
    std::vector<uint32_t> mVillageIdList;
    // In cells.
    engine::Size mMapSize;
    // In the tile map's pixels.
    engine::Size mTileSize;
    // Land or object cells without a tile in the desert layer (reported when the map is read).
    unsigned mMissingDesertTiles = 0;

private:
    // The steps of reading a map: the cells of the tile layers (false for a big gimmick that reaches past the
    // map), the gimmick groups, then one reader per object of each object group.
    bool readCells(unsigned mapNo, engine::TMXTiledMap* tiledMap, engine::TMXLayer* landLayer,
                   engine::TMXLayer* gimmickLayer, std::vector<CMapData>& cells) const;
    void linkGimmickGroups();
    void readObject(const engine::ValueMap& object, unsigned mapNo);
    void readCharacterPosition(const engine::ValueMap& object, unsigned mapNo);
    void readFlag(const engine::ValueMap& object, unsigned mapNo);

    // The cell at a whole grid point inside the map, else null.
    const CMapData* cellAt(const engine::Vec2& gridPoint) const;
    // The run of cells of one spring/bridge kind holding the point, by depth-first walk.
    std::vector<CMapData> searchSpringBridge(const engine::Vec2& gridPoint, uint32_t kind) const;
    void prepareScratch() const;

    // Scratch of the searches, kept between calls so a search allocates only its result.
    mutable std::vector<uint32_t> mScratchRadius;
    mutable std::vector<uint32_t> mScratchQueue;
    mutable std::vector<uint32_t> mScratchTouched;
};
