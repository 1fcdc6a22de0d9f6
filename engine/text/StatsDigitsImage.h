#pragma once

#include <cstddef>

namespace engine
{

// The statistics overlay's character map as PNG bytes: one row of 12 x 32 cells from '.' upwards.
extern const unsigned char STATS_DIGITS_PNG[];
extern const size_t STATS_DIGITS_PNG_SIZE;

} // namespace engine
