/*
 * Builds the frame and animation objects as reference-counted data. The create and clone functions
 * allocate, initialise and then autorelease, so a caller that keeps the result must retain it.
 * Ownership runs downwards: an animation retains its frames, each frame retains its sprite frame,
 * and the destructors give those references back. Delay units are summed when frames enter an
 * animation, so calling setDelayUnits on a frame later leaves the stored total, and thus
 * getDuration, unchanged.
 */
#include "engine/actions/Animation.h"

#include <new>

#include "engine/scene/SpriteFrame.h"

namespace engine
{

// AnimationFrame

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr)
    {
        return nullptr;
    }
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame != nullptr)
    {
        _spriteFrame->release();
    }
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    if (&userInfo != &_userInfo)
    {
        _userInfo = userInfo;
    }
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    // Retaining before releasing keeps the object alive when the same sprite frame is set again
    // and this holds its last reference.
    if (frame != nullptr)
    {
        frame->retain();
    }
    if (_spriteFrame != nullptr)
    {
        _spriteFrame->release();
    }
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr)
    {
        return nullptr;
    }
    frame->initWithSpriteFrame(_spriteFrame != nullptr ? _spriteFrame->clone() : nullptr, _delayUnits,
                               _userInfo);
    frame->autorelease();
    return frame;
}

// Animation

Animation* Animation::create()
{
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr)
    {
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops)
{
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr)
    {
        return nullptr;
    }
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation::~Animation()
{
    // No null check is needed here: both ways of adding frames leave null pointers out.
    for (AnimationFrame* frame : _frames)
    {
        frame->release();
    }
}

bool Animation::initWithAnimationFrames(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    if (&frames != &_frames)
    {
        // The new frames are retained before the old ones are released, so a frame in both lists
        // survives. After the swap, kept holds only the old raw pointers, and destroying it
        // releases nothing.
        std::vector<AnimationFrame*> kept;
        kept.reserve(frames.size());
        for (AnimationFrame* frame : frames)
        {
            if (frame != nullptr)
            {
                frame->retain();
                kept.push_back(frame);
            }
        }
        for (AnimationFrame* frame : _frames)
        {
            frame->release();
        }
        _frames.swap(kept);
    }
    for (AnimationFrame* frame : _frames)
    {
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame)
{
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    if (frame == nullptr)
    {
        return;
    }
    frame->retain();
    _frames.push_back(frame);
    // Must match the delay units passed to create above. Three frames added to an empty animation
    // give 3 units, or 0.3 seconds at 0.1 per unit.
    _totalDelayUnits += 1.0f;
}

Animation* Animation::clone() const
{
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr)
    {
        return nullptr;
    }
    animation->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    // The init call has no parameter for this flag, so it is copied separately.
    animation->setRestoreOriginalFrame(_restoreOriginalFrame);
    animation->autorelease();
    return animation;
}

} // namespace engine
