// Pixel-art sources: statements, grids, drawing commands and characters parsed and rendered, then packed.
#include "tools/art/ArtScript.h"
#include "tools/art/SheetPacker.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (64u << 10))
        return 0;
    tools::ArtScript script;
    std::string error;
    script.loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.art", error);
    // Small sets only: packing cost grows with the pixels, not with what the parser may find.
    size_t pixels = 0;
    for (const auto& n : script.images())
        pixels += size_t(n.image.width()) * size_t(n.image.height());
    if (pixels <= (1u << 18))
    {
        tools::PackedSheet sheet;
        if (tools::packSheet(script.images(), 2, sheet, error))
            tools::sheetPlist(sheet, "fuzz.png");
    }
    return 0;
}
