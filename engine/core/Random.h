#pragma once

#include <cstdint>

namespace engine
{

// The engine's random source (particles, the shaders' random uniform). The game draws from its own generator
// (game/common/Utility.h), whose seeding seeds this one with the same number. Seed it and a headless run
// repeats exactly; unseeded it starts from the clock. Main thread only.
class Random
{
public:
    static Random& getInstance();

    void seed(uint64_t seed);
    uint64_t getSeed() const { return _seed; }

    uint32_t next();
    // [0, 1)
    float nextFloat01();
    // [-1, 1)
    float nextMinus1To1();
    // [low, high]; low when high < low.
    int nextInt(int low, int high);

private:
    Random();
    uint64_t _seed = 0;
    uint64_t _state = 0;
};

} // namespace engine
