// Field maps as the map data reads them: the tile map node (layers, tile properties, object groups) and
// the cells, groups, objects and flags built from it. Tileset images are absent, so layers stay empty.
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabaseMap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layers need a GL context for their programs.
    static engine::PlatformHost* host = engine::PlatformHost::sharedHeadless(64, 64);
    if (host == nullptr)
    {
        return 0;
    }
    const std::string xml(reinterpret_cast<const char*>(data), size);
    engine::TMXTiledMap* tiledMap = engine::TMXTiledMap::createWithXML(xml, "fuzz-resources");
    if (tiledMap != nullptr)
    {
        CDatabaseMap map;
        if (map.loadFromTiledMap(1, tiledMap))
        {
            const size_t width = static_cast<size_t>(map.mMapSize.width);
            for (const CMapData& cell : map.mMapDataList)
            {
                // Every anchor points into the map's own list, at a cell no later than the one it covers.
                if (cell.anchor != nullptr &&
                    (cell.anchor < map.mMapDataList.data() || cell.anchor > &cell ||
                     cell.id != static_cast<uint32_t>(&cell - map.mMapDataList.data()) + 1))
                {
                    __builtin_trap();
                }
            }
            if (width * static_cast<size_t>(map.mMapSize.height) != map.mMapDataList.size())
            {
                __builtin_trap();
            }
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
