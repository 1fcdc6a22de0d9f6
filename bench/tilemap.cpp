// Cost of building a field-sized tile map (40 x 30 cells, three full layers) and of one frame of it: visit
// (each layer is one batch of quads) and render on the headless surface, with allocations counted.
#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/TMXTiledMap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/HeadlessFrames.h"

namespace
{

using namespace engine;


// The input is generated here: a tileset PNG in a temporary folder and a map document held in
// memory. One benchmark times building the map from that text, the other times frames of a single
// map built beforehand. Both pass through ready() first, so the surface and the tileset exist
// before a map is created. The document names its image only as tiles.png, which is why the folder
// is handed over with it.
constexpr int kWidth = 40;
constexpr int kHeight = 30;

// A folder holding the tileset image (4 x 4 tiles of 16 pixels); empty when it cannot be made.
std::string tilesetFolder()
{
    // Kept for the whole process, so the image is written once; after a failure it is still empty
    // and the next call tries again.
    static std::string folder;
    if (folder.empty())
    {
        char pattern[] = "/tmp/qxbench_tilemapXXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            return folder;
        }
        std::vector<unsigned char> pixels(64 * 64 * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            // The cast wraps at 256, giving a varied pattern: byte 36 is 252 and byte 37 is 259 -
            // 256 = 3.
            pixels[i] = static_cast<unsigned char>(i * 7);
        }
        Image image;
        if (image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8, false) &&
            image.saveToFile(std::string(pattern) + "/tiles.png", false))
        {
            // Set only once the image is saved, so a non-empty result means tiles.png was written.
            // mkdtemp has replaced the X's in pattern with the real name.
            folder = std::string(pattern) + "/";
        }
    }
    return folder;
}

std::string fieldMapXml()
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"" << kWidth
        << "\" height=\"" << kHeight << "\" tilewidth=\"16\" tileheight=\"16\">"
        << "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\"><image "
           "source=\"tiles.png\" "
           "width=\"64\" height=\"64\"/></tileset>";
    for (int layer = 0; layer < 3; ++layer)
    {
        out << "<layer name=\"l" << layer << "\" width=\"" << kWidth << "\" height=\"" << kHeight
            << "\"><data>";
        for (int i = 0; i < kWidth * kHeight; ++i)
        {
            // Gids run from 1 to 16 and never reach 0, the TMX mark for an empty cell, so every
            // layer is full. Each layer is shifted by one tile: cell 15 has gid 16 in layer 0 and
            // gid 1 in layer 1.
            out << "<tile gid=\"" << 1 + (i + layer) % 16 << "\"/>";
        }
        out << "</data></layer>";
    }
    out << "</map>";
    return out.str();
}

bool ready(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
    {
        return false;
    }
    if (tilesetFolder().empty())
    {
        state.SkipWithError("no temporary folder");
        return false;
    }
    return true;
}

void BM_BuildFieldTileMap(benchmark::State& state)
{
    if (!ready(state))
    {
        return;
    }
    // Built once before the loop, so composing the text is not timed, while parsing it is.
    const std::string xml = fieldMapXml();
    for (auto _ : state)
    {
        TMXTiledMap* map = TMXTiledMap::createWithXML(xml, tilesetFolder());
        benchmark::DoNotOptimize(map);
        // Clearing the pool in each pass lets go of the map just built, so maps don't pile up; the
        // cost of this is part of the measured time.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

BENCHMARK(BM_BuildFieldTileMap)->Unit(benchmark::kMillisecond);

void BM_VisitAndRenderFieldTileMap(benchmark::State& state)
{
    if (!ready(state))
    {
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    TMXTiledMap* map = TMXTiledMap::createWithXML(fieldMapXml(), tilesetFolder());
    if (renderer == nullptr || map == nullptr)
    {
        state.SkipWithError("no renderer or map");
        return;
    }
    // Must come before the clear, which would otherwise free the map that the frames below visit.
    map->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    qxbench::measureFrames(state, renderer, "allocs_visit", [&] { map->visit(renderer, Mat4::IDENTITY, 0); });
    map->release();
}

BENCHMARK(BM_VisitAndRenderFieldTileMap)->Unit(benchmark::kMicrosecond);

} // namespace
