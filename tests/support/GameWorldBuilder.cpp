/*
 * Builds maps in memory for tests and hands them to the shared database. The MapBuilder
 * constructor makes every cell, and the place functions then only change cells and return the
 * builder, so calls can be chained. Whatever covers several cells marks its corner as the anchor
 * and points each covered cell at it. installWorld() passes the database a filter and a maker that
 * runs the caller's function on a fresh builder.
 */
#include "support/GameWorldBuilder.h"

#include "game/data/CDatabase.h"

namespace qxtest
{

MapBuilder::MapBuilder(unsigned mapNo, bool land) : mMap(std::make_shared<CDatabaseMap>())
{
    mMap->mMapNo = mapNo;
    mMap->mMapSize = engine::Size(static_cast<float>(kWidth), static_cast<float>(kHeight));
    mMap->mTileSize = engine::Size(32.0f, 32.0f);
    mMap->mMapDataList.reserve(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            CMapData data;
            // Ids run row by row from 1, so cell (2, 1) gets kWidth + 3. cell() relies on the same
            // order.
            data.id = static_cast<uint32_t>(x + y * kWidth + 1);
            data.gridPoint = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
            data.isLand = land;
            mMap->mMapDataList.push_back(data);
        }
    }
}

// Keep x below kWidth: (kWidth, 0) names the same element as (0, 1).
CMapData& MapBuilder::cell(int x, int y)
{
    return mMap->mMapDataList.at(static_cast<size_t>(x + y * kWidth));
}

MapBuilder& MapBuilder::setLand(int x, int y, bool land)
{
    cell(x, y).isLand = land;
    return *this;
}

MapBuilder& MapBuilder::placeObject(int x, int y, int w, int h, uint32_t type, int id)
{
    CMapData* origin = &cell(x, y);
    origin->isAnchor = true;
    for (int cx = x; cx < x + w; ++cx)
    {
        for (int cy = y; cy < y + h; ++cy)
        {
            CMapData& c = cell(cx, cy);
            c.objectType = type;
            c.objectId = id;
            c.anchor = origin;
        }
    }
    // A village's id is listed once for each call, however many cells it covers.
    if (type == 1)
    {
        mMap->mVillageIdList.push_back(static_cast<uint32_t>(id));
    }
    return *this;
}

MapBuilder& MapBuilder::placeGimmick(int x, int y, uint32_t type)
{
    // Gimmicks and spring bridges draw on one counter, so no two of them on a map share a group
    // number.
    const uint32_t group = ++mGroups;
    CMapData* origin = &cell(x, y);
    origin->isAnchor = true;
    // Types 2, 4 and 6 cover two by two cells from (x, y); the others cover one.
    const int side = (type == 2 || type == 4 || type == 6) ? 2 : 1;
    for (int cx = x; cx < x + side; ++cx)
    {
        for (int cy = y; cy < y + side; ++cy)
        {
            CMapData& c = cell(cx, cy);
            c.gimmickType = type;
            c.groupNo = group;
            c.anchor = origin;
        }
    }
    return *this;
}

MapBuilder& MapBuilder::placeSpringBridge(int x, int y, uint32_t kind)
{
    CMapData& c = cell(x, y);
    c.springBridgeType = kind;
    c.isAnchor = true;
    c.groupNo = ++mGroups;
    c.anchor = &c;
    return *this;
}

MapBuilder& MapBuilder::placeFlag(int x, int y, int type, int no)
{
    cell(x, y).flagType = type;
    cell(x, y).flagNo = no;
    return *this;
}

MapBuilder& MapBuilder::placeCharacterPosition(int x, int y, int no)
{
    cell(x, y).characterPositionNo = no;
    return *this;
}

bool installWorld(unsigned count, const std::function<void(MapBuilder&)>& make)
{
    const unsigned loaded =
        CDatabase::sharedInstance()->loadMaps([count](unsigned mapNo) { return mapNo <= count; },
                                              [&make](unsigned mapNo)
                                              {
                                                  MapBuilder builder(mapNo, true);
                                                  if (make)
                                                  {
                                                      make(builder);
                                                  }
                                                  return builder.build();
                                              });
    // True only when the database loaded as many maps as were asked for.
    return loaded == count;
}

void uninstallWorld()
{
    // The filter refuses every number, so no maker is given.
    CDatabase::sharedInstance()->loadMaps([](unsigned) { return false; }, nullptr);
}

} // namespace qxtest
