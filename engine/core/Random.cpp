#include "engine/core/Random.h"

#include <chrono>

namespace engine
{

namespace
{
// splitmix64: spreads any seed, 0 included, over the whole state.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
} // namespace

Random& Random::getInstance()
{
    static Random instance;
    return instance;
}

Random::Random()
{
    seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void Random::seed(uint64_t seed)
{
    _seed = seed;
    _state = mix(seed);
    if (_state == 0)
        _state = 0x9E3779B97F4A7C15ull; // xorshift never leaves 0
}

uint32_t Random::next()
{
    // xorshift64*
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    return static_cast<uint32_t>((_state * 0x2545F4914F6CDD1Dull) >> 32);
}

float Random::nextFloat01()
{
    // 24 bits: every value is exact in a float and below 1.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float Random::nextMinus1To1()
{
    return 2.0f * nextFloat01() - 1.0f;
}

int Random::nextInt(int low, int high)
{
    if (high <= low)
        return low;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
    return static_cast<int>(low + static_cast<int64_t>(next() % span));
}

} // namespace engine
