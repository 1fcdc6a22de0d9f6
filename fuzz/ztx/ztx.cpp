// ZTX containers and raw gzip/zlib streams, as the image loader meets them.
#include "engine/platform/ZipUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ssize_t len = static_cast<ssize_t>(size);
    unsigned char* out = nullptr;
    if (engine::ZipUtils::isZTXBuffer(data, len))
    {
        const int n = engine::ZipUtils::inflateZTXBuffer(data, len, &out);
        if ((n > 0) != (out != nullptr))
        {
            std::abort();
        }
        std::free(out);
        out = nullptr;
    }
    // A small hint exercises the growth path.
    const ssize_t n = engine::ZipUtils::inflateMemoryWithHint(data, len, &out, 64);
    if ((n > 0) != (out != nullptr))
    {
        std::abort();
    }
    std::free(out);
    return 0;
}
