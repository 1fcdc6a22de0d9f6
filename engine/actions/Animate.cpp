/*
 * Plays a frame animation on a sprite by turning the progress of a timed action into frame
 * changes. Initialisation stores each frame's start as a fraction of one loop, and update maps the
 * overall progress into the current loop and shows the frames that have become due. Starting the
 * action rewinds that position and can remember the sprite's current frame, which stop puts back.
 * Frames carrying user info also send an event when they are reached.
 */
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/EventCustom.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine
{

Animate* Animate::create(Animation* animation)
{
    auto* animate = new (std::nothrow) Animate();
    if (animate == nullptr)
    {
        return nullptr;
    }
    if (!animate->initWithAnimation(animation))
    {
        // Not yet in the autorelease pool, so a failed object, such as one given a null animation,
        // is deleted directly.
        delete animate;
        return nullptr;
    }
    animate->autorelease();
    return animate;
}

Animate::~Animate()
{
    if (_animation != nullptr)
    {
        _animation->release();
    }
    if (_origFrame != nullptr)
    {
        _origFrame->release();
    }
    if (_frameDisplayedEvent != nullptr)
    {
        _frameDisplayedEvent->release();
    }
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (animation == nullptr)
    {
        return false;
    }
    const float single = animation->getDuration();
    initWithDuration(single * static_cast<float>(animation->getLoops()));

    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame != nullptr)
    {
        _origFrame->release();
        _origFrame = nullptr;
    }
    _executedLoops = 0;

    const std::vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(frames.size());
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    // Each start is the share of delay units that come before the frame. Units of 1, 2 and 1 in a
    // loop of 2 s give 0, 0.25 and 0.75, whatever the loop count.
    for (AnimationFrame* frame : frames)
    {
        // Frames without any time all start at once instead of at a NaN.
        _splitTimes.push_back(single > 0.0f && total > 0.0f ? (accumulated * (single / total)) / single
                                                            : 0.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation)
{
    if (animation == _animation)
    {
        return;
    }
    if (animation != nullptr)
    {
        // Retain the new one before releasing the old, in case the old animation holds the last
        // reference to it.
        animation->retain();
    }
    if (_animation != nullptr)
    {
        _animation->release();
    }
    _animation = animation;
}

Animate* Animate::clone() const
{
    return Animate::create(_animation->clone());
}

Animate* Animate::reverse() const
{
    std::vector<AnimationFrame*> reversed;
    const std::vector<AnimationFrame*>& frames = _animation->getFrames();
    reversed.reserve(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    {
        AnimationFrame* frame = (*it)->clone();
        if (frame == nullptr)
        {
            break;
        }
        reversed.push_back(frame);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (animation == nullptr)
    {
        return nullptr;
    }
    // The create call above takes no restore flag, so it is carried over separately.
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    // The same action can be started again, for example by a repeat, so a frame kept from an
    // earlier run is let go first.
    if (_origFrame != nullptr)
    {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (_animation->getRestoreOriginalFrame() && sprite != nullptr)
    {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame != nullptr)
        {
            _origFrame->retain();
        }
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

// The sprite is restored before the base class stop, while _target is still set. An action that is
// removed before it finishes gets no stop, so its sprite keeps the frame last shown.
void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (_animation->getRestoreOriginalFrame() && sprite != nullptr && _origFrame != nullptr)
    {
        sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t)
{
    // With 3 loops, progress 0.5 becomes 1.5: loop number 1 exceeds the 0 loops executed, so the
    // frames start over, and the position within the loop is 0.5. Progress 1 is left alone because
    // wrapping it would give 0 and the last frames of the final loop would not be shown.
    if (t < 1.0f)
    {
        t *= static_cast<float>(_animation->getLoops());
        const unsigned int loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > _executedLoops)
        {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = fmodf(t, 1.0f);
    }

    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite == nullptr)
    {
        return;
    }
    const std::vector<AnimationFrame*>& frames = _animation->getFrames();
    // The split times cover the frames present at creation.
    const size_t count = std::min(frames.size(), _splitTimes.size());
    // Resumes at the first frame not yet shown. A long step passes through each due frame in turn,
    // so events of frames in between are still sent.
    for (size_t i = static_cast<size_t>(_nextFrame); i < count; ++i)
    {
        // Start times don't decrease, so no later frame can be due either.
        if (_splitTimes[i] > t)
        {
            break;
        }
        AnimationFrame* frame = frames[i];
        // A frame without a picture leaves the sprite as it is but can still send its event.
        if (frame->getSpriteFrame() != nullptr)
        {
            sprite->setSpriteFrame(frame->getSpriteFrame());
        }

        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty())
        {
            if (_frameDisplayedEvent == nullptr)
            {
                _frameDisplayedEvent = new (std::nothrow) EventCustom("AnimationFrameDisplayedNotification");
            }
            if (_frameDisplayedEvent != nullptr)
            {
                // One event and one info block serve all frames, so the next frame with user info
                // overwrites what the listener was given.
                _frameDisplayedEventInfo.target = _target;
                _frameDisplayedEventInfo.userInfo = &userInfo;
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
            }
        }
        _nextFrame = static_cast<int>(i) + 1;
    }
}

} // namespace engine
