#pragma once

#include "engine/scene/Node.h"

namespace engine
{
class Sprite;
}

// The blinking tap hint the HUD puts over the control the tutorial wants pressed.
class CTutorialArrow : public engine::Node
{
public:
    CTutorialArrow();
    static CTutorialArrow* create();
    bool init() override;

    // Shows the hint at the position (in the node's space); the blinking goes on.
    void show(const engine::Vec2& position);

    engine::Sprite* getSprite() const { return mpSprite; }

private:
    engine::Sprite* mpSprite = nullptr;
};
