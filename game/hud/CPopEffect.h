#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <functional>

// A gain flying from a point of the screen to its HUD counter as a swarm of icons; the callback hears each
// icon's value as it arrives. The effect knows nothing of the counters. Created, set up and shown by the HUD.
class CExpPopEffect : public engine::Node
{
public:
    static CExpPopEffect* create();

    // Splits the amount into 100-, 10- and 1-point sparks.
    void setup(unsigned amount, const engine::Vec2& start);
    // All sparks leave at once, 0.02 s apart: the 1-point sparks first, then the 10s, then the 100s.
    void show(const std::function<void(unsigned)>& arrived);

    unsigned getIconCount() const { return mTotal; }
    // The value of icon i in the order of leaving.
    unsigned getIconValue(unsigned i) const;

private:
    unsigned mOnes = 0;
    unsigned mTens = 0;
    unsigned mHundreds = 0;
    unsigned mTotal = 0;
    engine::Vec2 mStart;
};

// Feathers: one feather icon per feather, each raising the count by one on arrival.
class CWingPopEffect : public engine::Node
{
public:
    static CWingPopEffect* create();

    void setup(unsigned count, const engine::Vec2& start);
    void show(const std::function<void(unsigned)>& arrived);

    unsigned getIconCount() const { return mTotal; }

private:
    unsigned mTotal = 0;
    engine::Vec2 mStart;
};
