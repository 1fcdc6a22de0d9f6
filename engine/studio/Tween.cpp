/*
 * Drives one bone's pose in two stages: a blend out of the current pose, then playback of the
 * movement's key frames. Both stages share one segment, held as a start pose in `_from` and a
 * difference in `_between`; prepareSegment fills the pair and applyTween evaluates start +
 * fraction * difference into the bone's pose record. playBoneMovement has to come first, because
 * it stores the movement that locateKeyFrames searches. After that, onProgress turns the played
 * percent into a fraction, and locateKeyFrames steps to another segment when the time leaves the
 * stored one.
 */
#include "engine/studio/Tween.h"

#include <cmath>
#include <new>

#include "engine/actions/TweenFunction.h"
#include "engine/core/Utils.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/TransformArithmetic.h"

namespace studio
{

Tween* Tween::create(Bone* bone)
{
    return initAutoreleased(new (std::nothrow) Tween(), [&](Tween* tween) { return tween->init(bone); });
}

Tween::~Tween()
{
    if (_from != nullptr)
    {
        _from->release();
    }
    if (_between != nullptr)
    {
        _between->release();
    }
}

bool Tween::init(Bone* bone)
{
    _from = new (std::nothrow) FrameData();
    _between = new (std::nothrow) FrameData();
    // If one allocation fails, the other stays in its member and the destructor releases it.
    if (_from == nullptr || _between == nullptr)
    {
        return false;
    }
    _bone = bone;
    // The pose record is the bone's own and is written in place, so the destructor releases
    // `_from` and `_between` but not this one.
    _tweenData = _bone->getPoseData();
    _tweenData->displayIndex = -1;
    _animation = _bone->getArmature() != nullptr ? _bone->getArmature()->getAnimation() : nullptr;
    return true;
}

// With start and length both 0, no played time lies inside the segment, so the next
// locateKeyFrames call searches again from key frame 0.
void Tween::resetSegment()
{
    _fromIndex = _toIndex = 0;
    _betweenDuration = 0;
    _totalDuration = 0;
}

void Tween::playBoneMovement(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                             int tweenEasing)
{
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopType = loop != 0 ? ANIMATION_TO_LOOP_TRANSITION : ANIMATION_NO_LOOP_TRANSITION;
    resetSegment();

    const MovementBoneData* previous = _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = engine::saturatingCast<int>(_movementBoneData->duration);

    FrameData* next = _movementBoneData->getFrame(0);
    if (next == nullptr)
    {
        return;
    }
    // Giving the old pose the new display index makes both ends of the blend count as the same
    // kind in prepareSegment, so it interpolates between them, and enterKeyFrame asks for the new
    // display as the blend starts.
    _tweenData->displayIndex = next->displayIndex;

    const Armature* armature = _bone->getArmature();
    if (armature != nullptr && armature->getArmatureData() != nullptr &&
        armature->getArmatureData()->version >= 0.3f)
    {
        // From this version on key frames are offsets from the bone's own pose.
        TransformArithmetic::subtractBaseData(*_tweenData, *_bone->getBoneData());
        // Scale offsets are centred on 1: a pose equal to the bone's own scale has to come out as
        // 1, not as the 0 left by the subtraction.
        _tweenData->scaleX += 1;
        _tweenData->scaleY += 1;
    }

    if (_rawDuration == 0)
    {
        _loopType = ANIMATION_SINGLE_FRAME;
        // Without a blend time both ends are the first key frame and the pose snaps to it;
        // otherwise the bone moves there from its current pose.
        if (durationTo == 0)
        {
            prepareSegment(next, next, true);
        }
        else
        {
            prepareSegment(_tweenData, next, true);
        }
        // Clears an easing left by an earlier segment; a leftover kNoTween would make onProgress
        // skip the blend.
        _frameTweenEasing = 0;
    }
    else if (_movementBoneData->frames.size() > 1)
    {
        // Stretches the pass for this bone: 60 frames at a scale of 0.5 become 30.
        _durationTween =
            engine::saturatingCast<int>(static_cast<double>(durationTween) * _movementBoneData->scale);
        if (loop != 0 && _movementBoneData->delay != 0)
        {
            // A delayed bone starts part-way through its loop.
            applyTween(locateKeyFrames(1 - _movementBoneData->delay), _between);
            // `_between` holds the sampled pose at this point, so it serves as the end of the
            // blend before setToDifference turns it into the difference.
            prepareSegment(_tweenData, _between, true);
        }
        else if (previous == _movementBoneData || durationTo == 0)
        {
            prepareSegment(next, next, true);
        }
        else
        {
            prepareSegment(_tweenData, next, true);
        }
    }
    // Writes the start of the segment at once, so the bone has its pose before the first
    // onProgress call.
    applyTween(0, nullptr);
}

void Tween::jumpTo(int frameIndex)
{
    ProcessBase::seekFrame(frameIndex);
    resetSegment();
    _isPlaying = true;
    _isComplete = _isPause = false;
    // Inverse of the mapping in locateKeyFrames: frame 15 with a raw duration of 31 gives 15 / 30
    // = 0.5. Durations up to 1 leave nothing to divide by and give 0.
    _currentPercent =
        _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / static_cast<float>(_rawDuration - 1) : 0.0f;
    _currentFrame = _currentPercent * _nextFrameIndex;
}

void Tween::jumpToAndPause(int frameIndex)
{
    jumpTo(frameIndex);
    // Must follow jumpTo, which clears `_isPause`.
    pause();
}

// A percent of 1 or more first moves `_loopType` on to its next stage or finishes the process; the
// fraction is then computed for the stage that is current after that change.
void Tween::onProgress()
{
    float percent = _currentPercent;
    if (percent >= 1)
    {
        switch (_loopType)
        {
        case ANIMATION_NO_LOOP_TRANSITION:
            _loopType = ANIMATION_MAIN_PASS;
            if (_durationTween <= 0)
            {
                _currentPercent = 1;
                _isComplete = true;
                _isPlaying = false;
            }
            else
            {
                // Carries the overshoot into the main pass: 1.2 of a 10-frame blend is 2 frames
                // too far, which is 0.05 of a 40-frame pass. It has to be computed before
                // `_nextFrameIndex` is replaced by the new length.
                _currentPercent = (percent - 1) * _nextFrameIndex / _durationTween;
                if (_currentPercent >= 1)
                {
                    _currentPercent = 1;
                    _isComplete = true;
                    _isPlaying = false;
                }
                else
                {
                    _nextFrameIndex = _durationTween;
                    _currentFrame = _currentPercent * _nextFrameIndex;
                    resetSegment();
                }
            }
            break;
        case ANIMATION_SINGLE_FRAME:
        case ANIMATION_MAIN_PASS:
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            break;
        case ANIMATION_TO_LOOP_TRANSITION:
            _loopType = ANIMATION_LOOP_AFTER_TRANSITION;
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            if (_movementBoneData->delay != 0)
            {
                // Starts the loop at the point the blend was aimed at: a delay of 0.25 in a
                // 40-frame loop gives frame 30 and percent 0.75.
                _currentFrame = (1 - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
                _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
            }
            else
            {
                _currentPercent = 0;
                _currentFrame = 0;
            }
            resetSegment();
            break;
        default:
            _currentFrame =
                _nextFrameIndex > 0 ? std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex)) : 0;
            break;
        }
    }

    percent = _currentPercent;
    // Halfway through the blend the fraction is already sin(pi / 4), about 0.71.
    if (percent < 1 && _loopType < ANIMATION_LOOP_AFTER_TRANSITION)
    {
        // The blend from the previous pose eases out.
        _currentPercent = static_cast<float>(std::sin(percent * 1.5707963267948966));
        percent = _currentPercent;
    }
    else if (_loopType >= ANIMATION_LOOP_AFTER_TRANSITION)
    {
        percent = locateKeyFrames(percent);
    }

    // Under kNoTween the pose stays as prepareSegment left it.
    if (_frameTweenEasing != kNoTween)
    {
        applyTween(percent, nullptr);
    }
}

// Converts the percent to a time on the key frame axis and reuses the stored segment while that
// time is inside it. Otherwise it walks on from the segment's end key frame and prepares the
// segment found.
float Tween::locateKeyFrames(float percent)
{
    const auto& frames = _movementBoneData->frames;
    const int length = static_cast<int>(frames.size());
    if (length == 0)
    {
        return 0;
    }
    if (percent > 1 && _movementBoneData->delay != 0)
    {
        percent = std::fmod(percent, 1.0f);
    }
    // Key frame indices run from 0 to duration - 1, so percent 0.5 of a raw duration of 31 is time
    // 15.
    const float played = percent * static_cast<float>(static_cast<double>(_rawDuration) - 1);

    if (played < _totalDuration || played >= static_cast<double>(_totalDuration) + _betweenDuration)
    {
        FrameData* from = frames.at(0);
        FrameData* to = nullptr;
        // Before the first key frame there is nothing to interpolate from, so the first one is
        // held.
        if (played < from->frameIndex)
        {
            prepareSegment(from, from, true);
            return _currentPercent;
        }
        FrameData* last = frames.at(length - 1);
        if (played >= last->frameIndex)
        {
            // The first time the last key frame is reached, the flag is set and the walk below
            // still runs, so that key frame's event is raised. Later calls just hold it.
            if (_passLastFrame)
            {
                prepareSegment(last, last, true);
                return _currentPercent;
            }
            _passLastFrame = true;
        }
        else
        {
            _passLastFrame = false;
        }

        // Forward from the previous end key frame, wrapping round once at most: each key frame stepped onto
        // raises its event. The bound keeps key frames that are out of order from looping for ever.
        const bool raiseEvents = _animation != nullptr && !_animation->isIgnoreFrameEvent();
        int steps = 0;
        // With key frames at 0, 10 and 20 and a time of 12 after a reset, the walk visits 0, then
        // 10, and stops because 12 lies in [10, 20).
        do
        {
            _fromIndex = _toIndex;
            from = frames.at(_fromIndex);
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length)
            {
                _toIndex = 0;
            }
            to = frames.at(_toIndex);
            if (raiseEvents && !from->eventName.empty())
            {
                _animation->postFrameEvent(_bone, from->eventName, from->frameIndex,
                                           engine::saturatingCast<int>(played));
            }
            if (played == from->frameIndex || (_passLastFrame && _fromIndex == length - 1))
            {
                break;
            }
        } while ((played < from->frameIndex || played >= to->frameIndex) && ++steps <= 2 * length);

        // In double: indices come from files and their difference may leave the int range.
        _betweenDuration =
            engine::saturatingCast<int>(static_cast<double>(to->frameIndex) - from->frameIndex);
        _frameTweenEasing = from->tweenEasing;
        prepareSegment(from, to, false);
    }

    float fraction = _betweenDuration != 0 ? (played - _totalDuration) / _betweenDuration : 0.0f;
    // The key frame's own easing wins; 0 means it has none and the movement's easing applies.
    const int type = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    if (type != 0 && type != kNoTween && !_passLastFrame)
    {
        fraction = engine::tweenfunc::tweenTo(fraction, static_cast<engine::tweenfunc::TweenType>(type),
                                              _from->easingParamsFor(type));
    }
    return fraction;
}

void Tween::prepareSegment(FrameData* from, FrameData* to, bool limitRotation)
{
    // When exactly one end has a negative display index, its pose is not used for motion: the pose
    // of the other end becomes the start, and the difference is taken from a key frame to itself.
    if (from->displayIndex < 0 && to->displayIndex >= 0)
    {
        _from->copy(to);
        _between->setToDifference(to, to, limitRotation);
    }
    else if (to->displayIndex < 0 && from->displayIndex >= 0)
    {
        _from->copy(from);
        _between->setToDifference(to, to, limitRotation);
    }
    else
    {
        _from->copy(from);
        _between->setToDifference(from, to, limitRotation);
    }

    if (!from->tweenEnabled)
    {
        _tweenData->copy(from);
        // `_tweenData` can be the start of a later blend, and a cleared flag there would make
        // applyTween hold that blend at 0.
        _tweenData->tweenEnabled = true;
    }
    enterKeyFrame(from);
}

FrameData* Tween::applyTween(float fraction, FrameData* target)
{
    if (target == nullptr)
    {
        target = _tweenData;
    }
    if (!_from->tweenEnabled)
    {
        // Holds the start pose until the next segment begins.
        fraction = 0;
    }
    // `target` may be `_between` itself, so a component must be read before it is overwritten, as
    // these lines do.
    target->x = _from->x + fraction * _between->x;
    target->scaleX = _from->scaleX + fraction * _between->scaleX;
    target->scaleY = _from->scaleY + fraction * _between->scaleY;
    target->skewX = _from->skewX + fraction * _between->skewX;
    target->skewY = _from->skewY + fraction * _between->skewY;
    target->y = _from->y + fraction * _between->y;
    _bone->setTransformDirty(true);

    if (_between->hasColor)
    {
        applyColorTween(fraction, target);
    }
    return target;
}

void Tween::applyColorTween(float fraction, FrameData* target)
{
    // From alpha 200 with a difference of -100, fraction 0.5 gives 150.
    target->a = engine::saturatingCast<int>(_from->a + _between->a * fraction);
    target->r = engine::saturatingCast<int>(_from->r + _between->r * fraction);
    target->g = engine::saturatingCast<int>(_from->g + _between->g * fraction);
    target->b = engine::saturatingCast<int>(_from->b + _between->b * fraction);
    _bone->updateColor();
}

void Tween::enterKeyFrame(FrameData* keyFrame)
{
    if (keyFrame == nullptr)
    {
        return;
    }
    DisplayManager* displayManager = _bone->getDisplayManager();
    // A forced display outranks the one named by the key frame.
    if (!displayManager->isForceDisplay())
    {
        displayManager->showDisplay(keyFrame->displayIndex, false);
    }
    _tweenData->zOrder = keyFrame->zOrder;
    _bone->refreshZOrder();
    _bone->setBlendFunc(keyFrame->blendFunc);

    if (Armature* child = _bone->getChildArmature())
    {
        // An empty name leaves the child armature playing whatever it has.
        if (!keyFrame->movementName.empty())
        {
            child->getAnimation()->play(keyFrame->movementName, -1, -1);
        }
    }
}

} // namespace studio
