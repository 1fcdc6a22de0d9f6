/*
 * Keeps the clock of an animation: play resets it, update turns elapsed time into a fraction of
 * the current span, and onProgress reacts to that fraction. Pausing and stopping set flags that
 * make update return early.
 */
#include "engine/studio/ProcessBase.h"

#include <cmath>

#include "engine/core/Utils.h"
#include "engine/studio/ArmatureDatas.h"

namespace studio
{

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing)
{
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause()
{
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume()
{
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop()
{
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt)
{
    // A step longer than one second is dropped whole, so a long stall does not make the animation
    // jump.
    if (_isComplete || _isPause || _rawDuration < 1 || dt > 1.0f)
    {
        return;
    }
    if (_nextFrameIndex <= 0)
    {
        _currentPercent = 1;
        _currentFrame = 0;
    }
    else
    {
        // The percentage is taken before wrapping and may exceed 1: with a span of 10, moving from
        // 9 to 11 gives 1.1 and leaves frame 1.
        _currentFrame += _processScale * (dt / _animationInternal);
        _currentPercent = _currentFrame / _nextFrameIndex;
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    onProgress();
}

int ProcessBase::getCurrentFrameIndex()
{
    // Frames count from 0, hence the minus one: 50 percent of 11 frames is frame 5.
    _curFrameIndex = engine::saturatingCast<int>(static_cast<double>(_currentPercent) *
                                                 (static_cast<double>(_rawDuration) - 1));
    return _curFrameIndex;
}

void ProcessBase::seekFrame(int frameIndex)
{
    // A seek skips the transition, moving the loop type to the state that follows it.
    if (_loopType == ANIMATION_NO_LOOP_TRANSITION)
    {
        _loopType = ANIMATION_MAIN_PASS;
    }
    else if (_loopType == ANIMATION_TO_LOOP_TRANSITION)
    {
        _loopType = ANIMATION_LOOP_AFTER_TRANSITION;
    }
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

} // namespace studio
