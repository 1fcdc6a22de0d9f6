/*
 * Keeps parsed tile maps by number. getTMX looks a map up, calls loadTMX on a miss and looks
 * again, so a failed read gives null and is tried afresh at the next request.
 */
#include "game/data/CMapManager.h"

#include "engine/core/Log.h"
#include "engine/scene/TMXTiledMap.h"

#include <cstdio>

CMapManager::~CMapManager()
{
    for (auto& entry : mTMXMaps)
    {
        entry.second->release();
    }
}

engine::TMXTiledMap* CMapManager::getTMX(unsigned mapNo)
{
    if (mTMXMaps.find(mapNo) == mTMXMaps.end())
    {
        loadTMX(mapNo);
    }
    const auto found = mTMXMaps.find(mapNo);
    return found != mTMXMaps.end() ? found->second : nullptr;
}

void CMapManager::loadTMX(unsigned mapNo)
{
    char name[32];
    std::snprintf(name, sizeof(name), "map_%u.tmx", mapNo);
    engine::TMXTiledMap* tiledMap = engine::TMXTiledMap::create(name);
    if (!tiledMap)
    {
        // An earlier good entry stays.
        engine::log("CMapManager: tile map '%s' cannot be read", name);
        return;
    }
    // Retained before the old entry is released, so a node already in the slot would survive being
    // stored again.
    tiledMap->retain();
    engine::TMXTiledMap*& slot = mTMXMaps[mapNo];
    if (slot)
    {
        slot->release();
    }
    slot = tiledMap;
}
