#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/data/CMapData.h"

namespace engine
{
class TMXTiledMap;
} // namespace engine

class CDatabaseMap;

// The field's cells where the tile map draws them: the current map and the geometry between its grid, the
// tile map's own coordinates (before its scale) and the world. The field's parts share one; it owns nothing
// (the tile map is the map manager's).
class CFieldGrid
{
public:
    explicit CFieldGrid(engine::TMXTiledMap* tiledMap) : mpTiledMap(tiledMap) {}

    // The map played (CSavedataUtility::getCurrentMapNo).
    static unsigned currentMapNo();
    static const CDatabaseMap* currentMap();

    engine::TMXTiledMap* getTiledMap() const { return mpTiledMap; }
    engine::Size getTileSize() const;
    // The tile map's height in its own units.
    float getContentHeight() const;

    // Centre of a cell in map coordinates (the tile map's space before its scale).
    engine::Vec2 getCellPosition(const engine::Vec2& gridPoint) const;
    // Centre of a cell in world coordinates.
    engine::Vec2 getCellWorldPosition(const CMapData& cell) const;
    // The grid cell under a point in world coordinates (negative columns and rows become 0).
    engine::Vec2 getGridPosition(const engine::Vec2& point) const;
    // The cell under a point; false (out untouched) for a point beside the map's cells.
    bool findCellAt(const engine::Vec2& point, CMapData& out) const;

private:
    engine::TMXTiledMap* mpTiledMap = nullptr;
};
