#pragma once

#include "game/character/CCharacter.h"

#include <functional>

// A character that walks to a point at a steady speed, facing the way it goes.
class CMovableCharacter : public CCharacter
{
public:
    // Points per second at speed factor 1.
    static constexpr float kWalkSpeed = 150.0f;

    CMovableCharacter();
    ~CMovableCharacter() override;

    static CMovableCharacter* createWithID(unsigned int characterId);

    // Faces the way to `target` (in the parent's space) and moves there at kWalkSpeed x mSpeedRate; then
    // `arrived` runs. The steps keep going on arrival.
    void walkTo(const engine::Vec2& target, std::function<void()> arrived);

    // The direction code a move by `delta` faces: the larger axis decides, a tie or no move faces up or down.
    static unsigned directionOf(const engine::Vec2& delta);
    // Seconds a move by `delta` takes at the factor given.
    static float walkSeconds(const engine::Vec2& delta, float speedRate);

    // Set directly by users before walking.
    float mSpeedRate = 1.0f;
};
