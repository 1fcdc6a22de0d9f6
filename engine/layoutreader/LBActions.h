#pragma once

#include <string>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace engine
{
class SpriteFrame;
}

namespace layoutreader
{

// Turns to an angle without wrapping into -180..180: a keyframe at 10 after one at 350 turns back 340
// degrees.
class LBRotateTo : public engine::ActionInterval
{
public:
    static LBRotateTo* create(float duration, float angle);

    bool initWithDuration(float duration, float angle);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    LBRotateTo* clone() const override;
    LBRotateTo* reverse() const override;

protected:
    LBRotateTo() = default;

    virtual float readAngle() const;
    virtual void writeAngle(float angle);
    virtual LBRotateTo* makeEmpty() const { return new LBRotateTo(); }

    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

// The same on the node's rotation skew X.
class LBRotateXTo : public LBRotateTo
{
public:
    static LBRotateXTo* create(float duration, float angle);
    LBRotateXTo* clone() const override;

protected:
    LBRotateXTo() = default;
    float readAngle() const override;
    void writeAngle(float angle) override;
    LBRotateTo* makeEmpty() const override { return new LBRotateXTo(); }
};

// The same on the node's rotation skew Y.
class LBRotateYTo : public LBRotateTo
{
public:
    static LBRotateYTo* create(float duration, float angle);
    LBRotateYTo* clone() const override;

protected:
    LBRotateYTo() = default;
    float readAngle() const override;
    void writeAngle(float angle) override;
    LBRotateTo* makeEmpty() const override { return new LBRotateYTo(); }
};

// Shows a sprite frame on its target (a sprite; other nodes are left alone).
class LBSetSpriteFrame : public engine::ActionInstant
{
public:
    static LBSetSpriteFrame* create(engine::SpriteFrame* spriteFrame);

    ~LBSetSpriteFrame() override;

    void update(float t) override;
    LBSetSpriteFrame* clone() const override;
    LBSetSpriteFrame* reverse() const override;

    engine::SpriteFrame* getSpriteFrame() const { return _spriteFrame; }

protected:
    LBSetSpriteFrame() = default;

    engine::SpriteFrame* _spriteFrame = nullptr;
};

// Plays a sound effect once. Pitch, pan and gain are carried but playback uses 1, 0 and 1.
class LBSoundEffect : public engine::ActionInstant
{
public:
    static LBSoundEffect* create(const std::string& file, float pitch, float pan, float gain);

    void update(float t) override;
    LBSoundEffect* clone() const override;
    LBSoundEffect* reverse() const override;

    const std::string& getSoundFile() const { return _soundFile; }

protected:
    LBSoundEffect() = default;

    std::string _soundFile;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};

// Shows the end value of its inner action from the segment's first step on.
class LBEaseInstant : public engine::ActionEase
{
public:
    static LBEaseInstant* create(engine::ActionInterval* action);

    void update(float t) override;
    LBEaseInstant* clone() const override;
    LBEaseInstant* reverse() const override;

protected:
    LBEaseInstant() = default;
};

} // namespace layoutreader
