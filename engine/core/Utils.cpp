/*
 * Rounds integers up to powers of two and parses decimal text.
 */
#include "engine/core/Utils.h"

#include <cstdlib>
#include <cstring>

namespace engine
{

uint32_t nextPOT(uint32_t x)
{
    // Subtracting first preserves exact powers: 8 becomes 7 and returns 8, while 5 becomes 4,
    // fills to 7 and returns 8.
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

namespace utils
{

double atof(const char* text)
{
    if (!text)
        return 0.0;
    char buf[256];
    std::strncpy(buf, text, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    if (const char* dot = std::strchr(buf, '.'))
    {
        size_t pos = static_cast<size_t>(dot - buf);
        if (pos + 8 < sizeof(buf))
            buf[pos + 8] = '\0';
    }
    return std::atof(buf);
}

} // namespace utils
} // namespace engine
