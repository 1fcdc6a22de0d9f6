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

    // Where the raised fingertip of the hand sits, from the image's centre, in the node's space (the
    // image is drawn at twice its size): a hint meant for a spot puts this point on it.
    static engine::Vec2 tipOffset() { return engine::Vec2(-1.0f, 13.0f); }

private:
    engine::Sprite* mpSprite = nullptr;
};
