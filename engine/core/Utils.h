#pragma once

#include <cstdint>

namespace engine
{

// Smallest power of two not below x; 0 for 0 and for values above 2^31.
uint32_t nextPOT(uint32_t x);

namespace utils
{

// Lenient text-to-number: at most 7 fraction digits count; 0 for null or text that is no number.
double atof(const char* text);

} // namespace utils
} // namespace engine
