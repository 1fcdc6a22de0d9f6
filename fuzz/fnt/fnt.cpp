// Bitmap-font files, text and binary.
#include "engine/core/AutoreleasePool.h"
#include "engine/text/FontFNT.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::BMFontConfiguration* config = engine::BMFontConfiguration::createWithData(data, size, "fuzz.fnt");
    if (config)
    {
        for (const auto& def : config->getFontDefinitions())
            config->getFontDefinition(def.charID);
        // Packs two character codes into one key: 65 ('A') in the high 16 bits and 86 ('V') in the
        // low ones, giving 4259926.
        config->getKerningAmount((65u << 16) | 86u);
    }
    // Outside the branch, so a refused file's autoreleased objects go too.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
