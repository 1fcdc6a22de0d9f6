/*
 * Turns a tiled map into a flat list of cell records that hold land, gimmick, object and flag
 * data. load fetches the map and loadFromTiledMap does the work: it resets the state, checks the
 * sizes, reads the tile layers, links gimmicks into groups and then lays the object groups over
 * the cells. Cells point at their anchor cell inside the same list, so the list must keep its size
 * and place until the next load. findMapData, which the object readers use too, and getMapData
 * look cells up by column and row, counted from the top left.
 */
#include "game/data/CDatabaseMap.h"

#include "engine/core/Log.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXObjectGroup.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CMapManager.h"

#include <cmath>
#include <cstring>

// These must match the names inside the map files. A land or gimmick layer that is not found is
// not an error: the cells just keep their default values.
const char* const CDatabaseMap::LAND_LAYER_NAME = "土地フラグ";
const char* const CDatabaseMap::DESERT_LAYER_NAME = "砂漠";
const char* const CDatabaseMap::GIMMICK_LAYER_NAME = "ギミックフラグ";
const char* const CDatabaseMap::OBJECT_GROUP_NAME = "オブジェクト";
const char* const CDatabaseMap::CHARACTER_GROUP_NAME = "キャラクター位置";
const char* const CDatabaseMap::FLAG_GROUP_NAME = "特殊フラグ";

namespace
{

struct NamedCode
{
    const char* name;
    uint32_t code;
};

constexpr NamedCode kSpringBridges[] = {{"spring", 1}, {"bridge", 2}};
constexpr NamedCode kObjects[] = {{"village", 1}, {"power_spot", 2}, {"shrine", 3}};
constexpr NamedCode kFlags[] = {{"event_gimmick", FlagKind::kEventGimmick},
                                {"treasure", FlagKind::kTreasure},
                                {"board", FlagKind::kBoard},
                                {"mission_area", FlagKind::kMissionArea},
                                {"tutorial", FlagKind::kTutorial}};

// 0 means no match, so no table entry may use the code 0.
template <size_t N> uint32_t codeFor(const NamedCode (&table)[N], const std::string& name)
{
    for (const NamedCode& entry : table)
    {
        if (name == entry.name)
        {
            return entry.code;
        }
    }
    return 0;
}

// A rectangle edge as a cell coordinate; -1 for anything that is not a plausible one (NaN, huge).
int cellCoord(float value)
{
    // The lower bound is tested before the cast because truncation would turn -0.5 into 0 and pull
    // an outside object onto the first column or row; findMapData refuses -1.
    return value >= 0.0f && value < 1.0e6f ? static_cast<int>(value) : -1;
}

bool isBigGimmick(uint32_t type)
{
    const CGimmickRow* row = gimmickrows::find(type);
    return row != nullptr && row->big;
}

const engine::Value* find(const engine::ValueMap& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

std::string textOf(const engine::ValueMap& map, const char* key)
{
    const engine::Value* value = find(map, key);
    return value ? value->asString() : std::string();
}

int intOf(const engine::ValueMap& map, const char* key)
{
    const engine::Value* value = find(map, key);
    return value ? value->asInt() : 0;
}

float floatOf(const engine::ValueMap& map, const char* key)
{
    const engine::Value* value = find(map, key);
    return value ? value->asFloat() : 0.0f;
}

// The tile properties of the cell's GID (flip bits masked off), or null.
const engine::ValueMap* tileProperties(engine::TMXTiledMap* tiledMap, engine::TMXLayer* layer, int x, int y,
                                       engine::Value& holder)
{
    const uint32_t gid = layer->getTileGIDAt(engine::Vec2(static_cast<float>(x), static_cast<float>(y)));
    if (gid == 0)
    {
        return nullptr;
    }
    // The result points into holder, so it is valid only until the caller passes the same holder
    // again or lets it go.
    holder = tiledMap->getPropertiesForGID(static_cast<int>(gid));
    return holder.getType() == engine::Value::Type::MAP ? &holder.asValueMap() : nullptr;
}

// The objects of a group, or none (logged) when the map lacks the group.
const engine::ValueVector& groupObjects(engine::TMXTiledMap* tiledMap, const char* name, unsigned mapNo)
{
    static const engine::ValueVector kNone;
    engine::TMXObjectGroup* group = tiledMap->getObjectGroup(name);
    if (!group)
    {
        engine::log("CDatabaseMap: map %u has no object group '%s'; read as empty", mapNo, name);
        return kNone;
    }
    return group->getObjects();
}

} // namespace

CDatabaseMap::CDatabaseMap() {}

CDatabaseMap::~CDatabaseMap() {}

bool CDatabaseMap::load(unsigned mapNo)
{
    engine::TMXTiledMap* tiledMap = TSingleton<CMapManager>::getInstance()->getTMX(mapNo);
    // On this failure the map loaded before stays in place, whereas a failure inside
    // loadFromTiledMap leaves the table empty.
    if (!tiledMap)
    {
        engine::log("CDatabaseMap: map %u cannot be read", mapNo);
        return false;
    }
    return loadFromTiledMap(mapNo, tiledMap);
}

bool CDatabaseMap::loadFromTiledMap(unsigned mapNo, engine::TMXTiledMap* tiledMap)
{
    // Everything is reset before the first check, so a refused map leaves no cells, a zero size
    // and number 0, and lookups then find nothing.
    mMapNo = 0;
    mMapDataList.clear();
    mVillageIdList.clear();
    mMapSize = engine::Size::ZERO;
    mTileSize = engine::Size::ZERO;
    mMissingDesertTiles = 0;
    if (!tiledMap)
    {
        return false;
    }

    const engine::Size mapSize = tiledMap->getMapSize();
    const engine::Size tileSize = tiledMap->getTileSize();
    // Bounded so that a cell count and every id fit comfortably; the game's maps are 40 x 30.
    constexpr float kMaxSide = 4096.0f;
    // The comparisons are written so that NaN fails them. Sizes must also be whole: 40.5 columns
    // would be cut to 40 by the casts below and no longer agree with the float size used
    // elsewhere.
    if (!(mapSize.width >= 1.0f && mapSize.width <= kMaxSide && mapSize.height >= 1.0f &&
          mapSize.height <= kMaxSide) ||
        mapSize.width != std::floor(mapSize.width) || mapSize.height != std::floor(mapSize.height) ||
        !(tileSize.width > 0.0f) || !(tileSize.height > 0.0f))
    {
        engine::log("CDatabaseMap: map %u has an unusable size %g x %g (tiles %g x %g)", mapNo, mapSize.width,
                    mapSize.height, tileSize.width, tileSize.height);
        return false;
    }
    const int width = static_cast<int>(mapSize.width);
    const int height = static_cast<int>(mapSize.height);

    engine::TMXLayer* landLayer = tiledMap->getLayer(LAND_LAYER_NAME);
    engine::TMXLayer* gimmickLayer = tiledMap->getLayer(GIMMICK_LAYER_NAME);
    for (engine::TMXLayer* layer : {landLayer, gimmickLayer})
    {
        // Both layers are read with the map's coordinates, so a layer of another size cannot be
        // used; an absent one is accepted.
        if (layer && !layer->getLayerSize().equals(mapSize))
        {
            engine::log("CDatabaseMap: map %u: layer '%s' is %g x %g, the map %d x %d", mapNo,
                        layer->getLayerName().c_str(), layer->getLayerSize().width,
                        layer->getLayerSize().height, width, height);
            return false;
        }
    }

    std::vector<CMapData> cells;
    if (!readCells(mapNo, tiledMap, landLayer, gimmickLayer, cells))
    {
        return false;
    }

    // From here on the list does not grow, so anchors may point into it.
    mMapDataList = std::move(cells);
    mMapSize = mapSize;
    mTileSize = tileSize;
    // Needs mMapDataList and mMapSize in place. It runs before the object readers, so where an
    // object lies over a gimmick the object's anchor replaces the gimmick's.
    linkGimmickGroups();

    using ObjectReader = void (CDatabaseMap::*)(const engine::ValueMap&, unsigned);
    static const struct
    {
        const char* group;
        ObjectReader read;
    } kObjectGroups[] = {
        {OBJECT_GROUP_NAME, &CDatabaseMap::readObject},
        {CHARACTER_GROUP_NAME, &CDatabaseMap::readCharacterPosition},
        {FLAG_GROUP_NAME, &CDatabaseMap::readFlag},
    };
    for (const auto& entry : kObjectGroups)
    {
        for (const engine::Value& value : groupObjects(tiledMap, entry.group, mapNo))
        {
            if (value.getType() == engine::Value::Type::MAP)
            {
                (this->*entry.read)(value.asValueMap(), mapNo);
            }
        }
    }

    // The field hides and shows the desert tile of every land or object cell; a missing one is reported here
    // (the field then leaves the cell as it is).
    if (engine::TMXLayer* desert = tiledMap->getLayer(DESERT_LAYER_NAME))
    {
        mMissingDesertTiles = 0;
        for (const CMapData& cell : mMapDataList)
        {
            // objectType is set by readObject, so this count has to follow the object groups. A
            // desert layer of another size is not checked and counts as no missing tile; missing
            // tiles do not fail the load.
            if ((cell.isLand || cell.objectType != 0) && desert->getLayerSize().equals(mapSize) &&
                desert->getTileGIDAt(cell.gridPoint) == 0)
            {
                ++mMissingDesertTiles;
            }
        }
        if (mMissingDesertTiles > 0)
        {
            engine::log("CDatabaseMap: map %u: %u land or object cells have no desert tile", mapNo,
                        mMissingDesertTiles);
        }
    }

    // Set last, so the number appears only once the load has succeeded.
    mMapNo = mapNo;
    return true;
}

bool CDatabaseMap::readCells(unsigned mapNo, engine::TMXTiledMap* tiledMap, engine::TMXLayer* landLayer,
                             engine::TMXLayer* gimmickLayer, std::vector<CMapData>& cells) const
{
    const int width = static_cast<int>(tiledMap->getMapSize().width);
    const int height = static_cast<int>(tiledMap->getMapSize().height);
    cells.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    engine::Value holder;
    // Gimmick types without a row: their cells are read as holding no gimmick rather than one that nothing
    // could clear, and the map is reported once, by the first of them.
    unsigned unknownKinds = 0;
    std::string firstUnknown;
    int firstUnknownX = 0;
    int firstUnknownY = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            CMapData cell;
            // Ids run row by row from 1, one above the list index: on a 40-wide map the cell (3,
            // 2) gets 3 + 2 * 40 + 1 = 84 and sits at index 83.
            cell.id = static_cast<uint32_t>(x + y * width + 1);
            cell.gridPoint = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
            if (landLayer)
            {
                const engine::ValueMap* properties = tileProperties(tiledMap, landLayer, x, y, holder);
                // Only the presence of the property counts; its value is not read.
                if (properties && properties->count("isLand"))
                {
                    cell.isLand = true;
                }
            }
            if (gimmickLayer)
            {
                const engine::ValueMap* properties = tileProperties(tiledMap, gimmickLayer, x, y, holder);
                const engine::Value* kind = properties ? find(*properties, "gimmick_type") : nullptr;
                if (kind)
                {
                    const std::string name = kind->asString();
                    const CGimmickRow* row = gimmickrows::findByName(name.c_str());
                    cell.gimmickType = row != nullptr ? row->kind : 0;
                    if (cell.gimmickType == 0)
                    {
                        cell.springBridgeType = codeFor(kSpringBridges, name);
                    }
                    if (cell.gimmickType == 0 && cell.springBridgeType == 0 && unknownKinds++ == 0)
                    {
                        firstUnknown = name;
                        firstUnknownX = x;
                        firstUnknownY = y;
                    }
                    // Also set for an unknown name; with both types 0, linkGimmickGroups gives
                    // such a cell no group.
                    cell.isAnchor = true;
                }
            }
            cells.push_back(std::move(cell));
        }
    }
    if (unknownKinds > 0)
    {
        engine::log(
            "CDatabaseMap: map %u: unknown gimmick type \"%s\" at (%d, %d): read as no gimmick (cells "
            "of unknown types: %u)",
            mapNo, firstUnknown.c_str(), firstUnknownX, firstUnknownY, unknownKinds);
    }

    // A big gimmick covers the 2 x 2 block from its top-left cell; on the last column or row it would reach
    // into the next row or past the map.
    for (const CMapData& cell : cells)
    {
        const int x = static_cast<int>(cell.gridPoint.x);
        const int y = static_cast<int>(cell.gridPoint.y);
        // On a 40-wide map column 38 is the last allowed, covering 38 and 39. linkGimmickGroups
        // relies on this check, since it indexes the block without testing bounds.
        if (cell.isAnchor && isBigGimmick(cell.gimmickType) && (x + 1 >= width || y + 1 >= height))
        {
            engine::log("CDatabaseMap: map %u: the big gimmick at (%d, %d) reaches past the map", mapNo, x,
                        y);
            return false;
        }
    }

    return true;
}

// Gives every gimmick, spring and bridge its own number from 1 up, in list order, and sets the
// anchor of the cells it covers. The numbering is shared across the kinds, so no two groups have
// the same number.
void CDatabaseMap::linkGimmickGroups()
{
    const int width = static_cast<int>(mMapSize.width);
    uint32_t group = 0;
    for (CMapData& cell : mMapDataList)
    {
        // Covered cells that are not anchors themselves are skipped here, even after a big gimmick
        // has written its type into them, so a block counts as one group.
        if (!cell.isAnchor)
        {
            continue;
        }
        const int x = static_cast<int>(cell.gridPoint.x);
        const int y = static_cast<int>(cell.gridPoint.y);
        if (cell.gimmickType != 0)
        {
            ++group;
            if (isBigGimmick(cell.gimmickType))
            {
                for (const auto& offset :
                     {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(0, 1), std::make_pair(1, 1)})
                {
                    // With width 40 and the anchor at (3, 2), the block is the indices 83, 84, 123
                    // and 124. The offset (0, 0) makes the anchor point at itself too.
                    CMapData& covered =
                        mMapDataList[static_cast<size_t>(x + offset.first + (y + offset.second) * width)];
                    covered.gimmickType = cell.gimmickType;
                    covered.anchor = &cell;
                    covered.groupNo = group;
                }
            }
            else
            {
                cell.anchor = &cell;
                cell.groupNo = group;
            }
        }
        else if (cell.springBridgeType != 0)
        {
            ++group;
            cell.anchor = &cell;
            cell.groupNo = group;
        }
    }
}

void CDatabaseMap::readObject(const engine::ValueMap& object, unsigned mapNo)
{
    const int width = static_cast<int>(mMapSize.width);
    const int height = static_cast<int>(mMapSize.height);
    if (!find(object, "id") || !find(object, "object_type"))
    {
        engine::log("CDatabaseMap: map %u: an object lacks 'id' or 'object_type'; skipped", mapNo);
        return;
    }
    const engine::Rect r = getGridRect(object);
    const int left = cellCoord(r.getMinX());
    const int top = cellCoord(r.getMinY());
    // The cast is valid because findMapData returns a pointer into this object's own non-const
    // list.
    CMapData* origin = const_cast<CMapData*>(findMapData(left, top));
    if (!origin)
    {
        engine::log("CDatabaseMap: map %u: an object lies outside the map; skipped", mapNo);
        return;
    }
    const int id = intOf(object, "id");
    const uint32_t kind = codeFor(kObjects, textOf(object, "object_type"));
    // Cells past the map's edges are not visited.
    for (int cx = left; cx < r.getMaxX() && cx < width; ++cx)
    {
        for (int cy = top; cy < r.getMaxY() && cy < height; ++cy)
        {
            CMapData* cell = const_cast<CMapData*>(findMapData(cx, cy));
            if (!cell)
            {
                continue;
            }
            // An unknown type keeps the cell's earlier type, but the id and anchor below are still
            // written.
            if (kind != 0)
            {
                cell->objectType = kind;
            }
            // The origin is visited once per object, so a village covering 2 x 2 cells adds a
            // single id. Its type must be written before this test.
            if (cell == origin)
            {
                cell->isAnchor = true;
                if (cell->objectType == ObjectKind::kVillage)
                {
                    mVillageIdList.push_back(static_cast<uint32_t>(id));
                }
            }
            cell->objectId = id;
            cell->anchor = origin;
        }
    }
}

// Only the top-left cell of the rectangle gets the number; a later position on the same cell
// replaces it.
void CDatabaseMap::readCharacterPosition(const engine::ValueMap& object, unsigned mapNo)
{
    const engine::Rect r = getGridRect(object);
    CMapData* cell = const_cast<CMapData*>(findMapData(cellCoord(r.getMinX()), cellCoord(r.getMinY())));
    if (!cell || !find(object, "no"))
    {
        engine::log("CDatabaseMap: map %u: a character position outside the map or without 'no'; skipped",
                    mapNo);
        return;
    }
    cell->characterPositionNo = intOf(object, "no");
}

void CDatabaseMap::readFlag(const engine::ValueMap& object, unsigned mapNo)
{
    const engine::Rect r = getGridRect(object);
    CMapData* cell = const_cast<CMapData*>(findMapData(cellCoord(r.getMinX()), cellCoord(r.getMinY())));
    if (!cell)
    {
        engine::log("CDatabaseMap: map %u: a special flag lies outside the map; skipped", mapNo);
        return;
    }
    // A missing or unknown type gives 0, which must stay free of a FlagKind so that it reaches the
    // default branch and changes nothing.
    const int32_t flag = static_cast<int32_t>(codeFor(kFlags, textOf(object, "flag_type")));
    switch (flag)
    {
    case FlagKind::kEventGimmick:
    case FlagKind::kMissionArea:
    case FlagKind::kTutorial:
        cell->flagType = flag;
        cell->flagNo = intOf(object, "no");
        break;
    case FlagKind::kTreasure:
    {
        cell->flagType = flag;
        const std::string visible = textOf(object, "is_visible");
        // Visible unless the text is exactly "0" or "false", so a treasure without the property is
        // visible.
        cell->isTreasureVisible = visible != "0" && visible != "false";
        cell->treasureValue = intOf(object, "value");
        break;
    }
    case FlagKind::kBoard:
        cell->flagType = flag;
        cell->boardName = textOf(object, "name");
        cell->boardText = textOf(object, "text");
        break;
    default:
        break;
    }
}

// Converts an object's pixel rectangle to cells and turns y round: objects measure up from the
// map's bottom edge, cells count down from the top. With 30 rows and 32-pixel tiles, y 800 and
// height 64 give 30 - 25 - 2 = 3, so the object takes rows 3 and 4.
engine::Rect CDatabaseMap::getGridRect(const engine::ValueMap& object) const
{
    if (!(mTileSize.width > 0.0f) || !(mTileSize.height > 0.0f))
    {
        return engine::Rect::ZERO;
    }
    const float x = floatOf(object, "x");
    const float y = floatOf(object, "y");
    const float w = floatOf(object, "width");
    const float h = floatOf(object, "height");
    return engine::Rect(x / mTileSize.width, mMapSize.height - y / mTileSize.height - h / mTileSize.height,
                        w / mTileSize.width, h / mTileSize.height);
}

// The pointer, null outside the map, lasts only until the next load replaces the list.
const CMapData* CDatabaseMap::findMapData(int x, int y) const
{
    const int width = static_cast<int>(mMapSize.width);
    const int height = static_cast<int>(mMapSize.height);
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        return nullptr;
    }
    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    return index < mMapDataList.size() ? &mMapDataList[index] : nullptr;
}

// Like findMapData, but for float coordinates: it logs a miss and returns a default cell rather
// than null. The copy's anchor still points into the list, so it must not be used after another
// load.
CMapData CDatabaseMap::getMapData(const engine::Vec2& gridPoint) const
{
    // Also refuses NaN and fractions.
    if (gridPoint.x >= 0.0f && gridPoint.y >= 0.0f && gridPoint.x < mMapSize.width &&
        gridPoint.y < mMapSize.height && gridPoint.x == std::floor(gridPoint.x) &&
        gridPoint.y == std::floor(gridPoint.y))
    {
        if (const CMapData* cell = findMapData(static_cast<int>(gridPoint.x), static_cast<int>(gridPoint.y)))
        {
            return *cell;
        }
    }
    engine::log("CDatabaseMap: map %u has no cell (%g, %g)", mMapNo, gridPoint.x, gridPoint.y);
    return CMapData();
}
