/*
 * Adds walking to the figure: walkTo turns the offset to the target into a facing and a duration,
 * then moves the node while the base class animates its sprite.
 */
#include "game/character/CMovableCharacter.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

#include <cmath>
#include <new>

CMovableCharacter::CMovableCharacter() = default;

CMovableCharacter::~CMovableCharacter() = default;

CMovableCharacter* CMovableCharacter::createWithID(unsigned int characterId)
{
    auto* character = new (std::nothrow) CMovableCharacter();
    if (character == nullptr)
    {
        return nullptr;
    }
    character->initWithID(characterId);
    character->autorelease();
    return character;
}

unsigned CMovableCharacter::directionOf(const engine::Vec2& delta)
{
    // Strictly greater, so (10, 10) faces up; (30, -40) faces down, and so does (0, 0).
    if (std::fabs(delta.x) > std::fabs(delta.y))
    {
        return delta.x > 0.0f ? kRight : kLeft;
    }
    return delta.y > 0.0f ? kUp : kDown;
}

float CMovableCharacter::walkSeconds(const engine::Vec2& delta, float speedRate)
{
    // A move by (90, 120) is 150 points long: 1 s at rate 1, 0.5 s at rate 2. The rate divides, so
    // it must be above zero.
    return std::sqrt(delta.x * delta.x + delta.y * delta.y) / (kWalkSpeed * speedRate);
}

void CMovableCharacter::walkTo(const engine::Vec2& target, std::function<void()> arrived)
{
    const engine::Vec2 delta = target - getPosition();
    // The rate is read once below, so changing mSpeedRate during a walk affects the next one.
    setDirection(directionOf(delta));
    runAction(engine::Sequence::create(engine::MoveTo::create(walkSeconds(delta, mSpeedRate), target),
                                       engine::CallFunc::create(std::move(arrived)), nullptr));
}
