#pragma once

#include "engine/scene/Node.h"

#include <functional>

// The "LEVEL UP!" burst: the letters drop in one after another, bounce, then fly apart and grow. It blocks
// every touch while it exists, runs `done` at its end (1.6 s after play) and removes itself. The caller adds
// it to the HUD before playing it.
class CLevelUpEffect : public engine::Node
{
public:
    static constexpr float kSeconds = 1.6f;

    static CLevelUpEffect* create();
    bool init() override;

    void play(std::function<void()> done);

    // Where letter i of n flies at its end: ((i + 1 - n / 2) x 2, 10) made 40 points long.
    static engine::Vec2 letterOffset(int index, int count);
};
