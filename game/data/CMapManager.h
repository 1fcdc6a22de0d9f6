#pragma once

#include "game/common/TSingleton.h"

#include <map>

namespace engine
{
class TMXTiledMap;
}

// Parses each tile map "map_%u.tmx" once and hands the same node to the map data and to the field. Holds a
// reference to every map it keeps; entries are never dropped.
class CMapManager : public TSingleton<CMapManager>
{
public:
    CMapManager() = default;
    ~CMapManager() override;

    CMapManager(const CMapManager&) = delete;
    CMapManager& operator=(const CMapManager&) = delete;

    // The cached tile map of that number, parsed on first request; null when the file cannot be read.
    engine::TMXTiledMap* getTMX(unsigned mapNo);
    // Parses the map of that number and stores it, replacing (and releasing) an earlier entry. A map that
    // cannot be read adds no entry and keeps an earlier one.
    void loadTMX(unsigned mapNo);

    std::map<unsigned, engine::TMXTiledMap*> mTMXMaps;
};
