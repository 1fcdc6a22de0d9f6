#pragma once

#include <vector>

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine
{

class Node;
class SpriteFrame;

// One step of a frame animation: the sprite frame shown, how many delay units it stays, and the user info
// sent with "AnimationFrameDisplayedNotification" when it is shown (none when empty).
class AnimationFrame : public Ref, public Clonable
{
public:
    // What the frame-displayed event carries as its user data.
    struct DisplayedEventInfo
    {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retained.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // Holds a clone of the sprite frame.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

// The data of a frame-by-frame animation; the Animate action plays it on a sprite. One pass lasts
// total delay units x delay per unit seconds.
class Animation : public Ref, public Clonable
{
public:
    static Animation* create();
    static Animation* create(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);

    ~Animation() override;

    // Frames are retained; their delay units are added to the total.
    bool initWithAnimationFrames(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                                 unsigned int loops);

    // Appends a frame of 1 delay unit.
    void addSpriteFrame(SpriteFrame* frame);

    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    const std::vector<AnimationFrame*>& getFrames() const { return _frames; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

    // Shares the frame objects with this animation.
    Animation* clone() const override;

protected:
    Animation() = default;

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    std::vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 1;
};

} // namespace engine
