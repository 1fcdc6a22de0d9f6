// Base64 text as embedded in maps and particle files.
#include "engine/platform/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char* out = nullptr;
    const int n = engine::base64Decode(data, static_cast<unsigned int>(size), &out);
    if (n < 0 || static_cast<size_t>(n) > size * 3 / 4 + 1 || (n > 0) != (out != nullptr))
    {
        std::abort();
    }
    std::free(out);
    return 0;
}
