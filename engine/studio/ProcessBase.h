#pragma once

#include "engine/core/Ref.h"

namespace studio
{

enum LoopState
{
    ANIMATION_SINGLE_FRAME = -4,
    ANIMATION_NO_LOOP_TRANSITION = -3,
    ANIMATION_TO_LOOP_TRANSITION = -2,
    ANIMATION_LOOP_BACK = -1,
    ANIMATION_LOOP_AFTER_TRANSITION = 0,
    ANIMATION_LOOP_START = 1,
    ANIMATION_MAIN_PASS = 2,
};

// The clock of a movement and of each bone's tween: elapsed seconds become frames and a percent of the
// current pass (a transition of durationTo frames, then the main pass), and the loop state moves on.
class ProcessBase : public engine::Ref
{
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Nothing while complete, paused, empty, or for a step above one second (a stall, not play time).
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setPaused(bool paused) { _isPause = paused; }
    virtual bool isPaused() const { return _isPause; }
    virtual void setComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getTotalFrames() const { return _rawDuration; }
    int getLoopState() const { return _loopType; }

protected:
    // A transition is skipped: the clock goes to the main pass at that frame.
    virtual void seekFrame(int frameIndex);
    virtual void onProgress() {}

    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    int _loopType = ANIMATION_LOOP_START;
    int _tweenEasing = 0;
    float _animationInternal = 1.0f / 60.0f;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
    bool _isLoopBack = false;
};

} // namespace studio
