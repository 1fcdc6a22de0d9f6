/*
 * Turns grid cells into map and world coordinates and back, on the map being played. Grid rows
 * count down from the top while the tile map's y grows upward, so both directions go through the
 * content height.
 */
#include "game/field/CFieldGrid.h"

#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedataUtility.h"

#include <cmath>

unsigned CFieldGrid::currentMapNo()
{
    return CSavedataUtility::getCurrentMapNo();
}

const CDatabaseMap* CFieldGrid::currentMap()
{
    return CDatabase::sharedDatabaseMap(currentMapNo());
}

engine::Size CFieldGrid::getTileSize() const
{
    return mpTiledMap->getTileSize();
}

float CFieldGrid::getContentHeight() const
{
    return mpTiledMap->getContentSize().height;
}

engine::Vec2 CFieldGrid::getCellPosition(const engine::Vec2& gridPoint) const
{
    const engine::Size tile = getTileSize();
    // With 64 by 64 tiles and a height of 640, cell (2, 3) lies at x = 32 + 128 = 160 and y = 640
    // - 32 - 192 = 416.
    return engine::Vec2(tile.width / 2.0f + tile.width * gridPoint.x,
                        getContentHeight() - tile.height / 2.0f - tile.height * gridPoint.y);
}

engine::Vec2 CFieldGrid::getCellWorldPosition(const CMapData& cell) const
{
    return mpTiledMap->convertToWorldSpace(getCellPosition(cell.gridPoint));
}

engine::Vec2 CFieldGrid::getGridPosition(const engine::Vec2& point) const
{
    const engine::Vec2 at = mpTiledMap->getPosition();
    const float scale = mpTiledMap->getScale();
    const engine::Vec2 local((point.x - at.x) / scale, (point.y - at.y) / scale);
    const engine::Size tile = getTileSize();
    // Local (160, 416) on such a map gives 2.5 and 3.5, so cell (2, 3); a point left of or above
    // the map ends in column or row 0.
    const float column = std::floor(local.x / tile.width);
    const float row = std::floor((getContentHeight() - local.y) / tile.height);
    return engine::Vec2(column < 0.0f ? 0.0f : column, row < 0.0f ? 0.0f : row);
}

bool CFieldGrid::findCellAt(const engine::Vec2& point, CMapData& out) const
{
    const CDatabaseMap* map = currentMap();
    if (!map)
    {
        return false;
    }
    const engine::Vec2 grid = getGridPosition(point);
    const CMapData* cell = map->findMapData(static_cast<int>(grid.x), static_cast<int>(grid.y));
    if (!cell)
    {
        return false;
    }
    out = *cell;
    return true;
}
