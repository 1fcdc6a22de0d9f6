// The map builder's source reader and rules over arbitrary text: errors, never a crash; a source that passes
// the rules always writes.
#include "tools/mapbuild/MapSource.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // An include reads the same text once more, so includes are exercised without touching files.
    const tools::MapIncludeReader include = [&](const std::string& name, std::string& out)
    {
        if (name != "self")
            return false;
        out = text;
        return true;
    };
    tools::MapDocument map;
    std::string error;
    if (tools::parseMapSource(text, "fuzz.map", include, map, error) &&
        tools::validateMap(map, "fuzz.map", error))
    {
        const std::string tmx = tools::writeTmx(map);
        if (tmx.empty())
            __builtin_trap();
    }
    return 0;
}
