#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

namespace engine
{
class Action;
class Sprite;
} // namespace engine

// One character's twelve walking frames "chara_<id>_<row>_<step>.png" (rows up, right, left, down; step 1 is
// the standing pose), and the animations made of them.
class CCharacterAnimationFrameUnit : public engine::Ref
{
public:
    static constexpr int kSteps = 3;

    ~CCharacterAnimationFrameUnit() override = default;

    // Fills the rows from the sprite-frame cache. A frame the cache lacks is taken from character 1 (every
    // sheet has it), else left out; false when a frame had to be replaced or left out.
    bool initWithID(unsigned characterId);

    // The row's steps 0, 1, 2, 1 at 0.25 s each, forever; null for a row without frames.
    engine::Action* getAnimate(const engine::Vector<engine::SpriteFrame*>& row) const;
    // The standing frames of the rows up, right, down, left at 0.1 s each, forever (a clockwise turn).
    engine::Action* getRotationAnimate() const;

    // Row 0 up, 1 right, 2 left, 3 down.
    const engine::Vector<engine::SpriteFrame*>& getRow(unsigned row) const;

    engine::Vector<engine::SpriteFrame*> mUpFrames;
    engine::Vector<engine::SpriteFrame*> mRightFrames;
    engine::Vector<engine::SpriteFrame*> mLeftFrames;
    engine::Vector<engine::SpriteFrame*> mDownFrames;
};

// The game's walking-sprite figure: one character drawn four times its pixel size, stepping in the direction
// it faces, standing, or spinning.
class CCharacter : public engine::Node
{
public:
    // Direction codes.
    static constexpr unsigned kNone = 0;
    static constexpr unsigned kUp = 1;
    static constexpr unsigned kRight = 2;
    static constexpr unsigned kLeft = 3;
    static constexpr unsigned kDown = 4;
    // The tag of the step or spin animation on the sprite.
    static constexpr int kAnimationTag = 101;
    static constexpr float kSpriteScale = 4.0f;

    CCharacter();
    ~CCharacter() override;

    // Returned whatever the initialisation answered.
    static CCharacter* createWithID(unsigned int characterId);
    virtual bool initWithID(unsigned int characterId);

    // Starts the step animation of that direction (1 to 4) unless it is the one running.
    void setDirection(unsigned direction);
    // Stands in the current direction's pose; no direction afterwards.
    void stopAnimation();
    // Spins clockwise; no direction afterwards.
    void playRotationAnimation();
    void setSpriteAnchorPoint(const engine::Vec2& anchor);
    // The figure's drawn height (content height times scale).
    float getSpriteHeight() const;

    unsigned getDirection() const { return mDirection; }
    engine::Sprite* getSprite() const { return mpSprite; }
    CCharacterAnimationFrameUnit* getFrameUnit() const { return mpFrameUnit; }

    // The frame row of a direction code (1 to 4).
    static unsigned rowOfDirection(unsigned direction);

protected:
    engine::Sprite* mpSprite = nullptr;
    CCharacterAnimationFrameUnit* mpFrameUnit = nullptr;
    unsigned mDirection = kNone;
};
