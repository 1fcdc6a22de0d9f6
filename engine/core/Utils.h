#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace engine
{

// A number's integer part in T's range: NaN gives 0, and what lies beyond the range stops at its ends.
// Numbers from files and saves go through it on their way to an integer, where a plain cast of an
// out-of-range value is undefined.
template <class T> T saturatingCast(double value)
{
    static_assert(std::is_integral_v<T>, "an integer type");
    if (!(value == value))
    {
        return 0;
    }
    // Both ends are powers of two or one below, so each compares exactly or rounds to the next power.
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
    {
        return std::numeric_limits<T>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
    {
        return std::numeric_limits<T>::min();
    }
    return static_cast<T>(value);
}

// Smallest power of two not below x; 0 for 0 and for values above 2^31.
uint32_t nextPOT(uint32_t x);

namespace utils
{

// Lenient text-to-number: at most 7 fraction digits count; 0 for null or text that is no number.
double atof(const char* text);

} // namespace utils
} // namespace engine
