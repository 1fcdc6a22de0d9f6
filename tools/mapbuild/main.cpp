// qxmapbuild: turns readable field-map sources into the tile maps the game reads.
//
//   qxmapbuild OUTDIR SOURCE...     OUTDIR/map_N.tmx for each source (N from its 'map N' line)
#include "tools/mapbuild/MapSource.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// Writes through a temporary name so an interrupted build never leaves half a file behind.
bool writeText(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        if (!out || !(out << text))
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: qxmapbuild OUTDIR SOURCE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string source = argv[i];
        tools::MapDocument map;
        std::string error;
        if (!tools::loadMapSourceFile(source, map, error) || !tools::validateMap(map, source, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The build names its outputs after the source files, so the two numbers must agree.
        const size_t slash = source.find_last_of('/');
        const std::string base = slash == std::string::npos ? source : source.substr(slash + 1);
        const std::string expected = "map_" + std::to_string(map.number) + ".map";
        if (base != expected)
        {
            std::fprintf(stderr, "%s: holds map %u, so it must be named %s\n", source.c_str(), map.number,
                         expected.c_str());
            return 1;
        }
        const std::string out = folder + "/map_" + std::to_string(map.number) + ".tmx";
        if (!writeText(out, tools::writeTmx(map)))
        {
            std::fprintf(stderr, "%s: cannot write\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
