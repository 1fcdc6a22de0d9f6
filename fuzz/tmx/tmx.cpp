// Tile-map documents: XML structure, base64 and gzip/zlib layer data, tilesets and objects.
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/TMXXMLParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Parses the input as a map, traps if a layer's bounds disagree with its declared size, then asks
// each tileset for one tile's rectangle.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    engine::TMXMapInfo* info = engine::TMXMapInfo::createWithXML(xml, "fuzz-resources");
    if (info != nullptr)
    {
        // Every accepted layer holds exactly its cells.
        for (engine::TMXLayerInfo* layer : info->getLayers())
        {
            uint32_t gid = 0;
            const int w = static_cast<int>(layer->layerSize.width);
            const int h = static_cast<int>(layer->layerSize.height);
            // In a 3 by 2 layer, cell (2, 1) must be readable and (3, 0) refused, although a
            // row-major index of 3 would land on (0, 1).
            if (!layer->getGIDAt(w - 1, h - 1, &gid) || layer->getGIDAt(w, 0, &gid))
            {
                __builtin_trap();
            }
        }
        for (engine::TMXTilesetInfo* tileset : info->getTilesets())
        {
            tileset->imageSize = engine::Size(64, 64);
            tileset->getRectForGID(tileset->firstGid + 5);
        }
    }
    // Comes last because draining the pool may free the map info used above.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
