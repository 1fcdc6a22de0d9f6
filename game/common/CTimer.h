#pragma once

// A countdown held by value: owners feed it frame steps and read elapsed / duration as progress.
class CTimer
{
public:
    CTimer() = default;
    CTimer(float duration, bool loop) : mDuration(duration), mLoop(loop) {}

    // Advances a running timer; a finished one-shot timer (or one of duration 0) stays as it is.
    void update(float dt);

    // Starts again from 0 with the same duration.
    void reset()
    {
        mElapsed = 0.0f;
        mRepeatCount = 0;
    }

    float getDuration() const { return mDuration; }
    void setDuration(float duration) { mDuration = duration; }
    float getElapsed() const { return mElapsed; }
    void setElapsed(float elapsed) { mElapsed = elapsed; }
    bool isLoop() const { return mLoop; }
    void setLoop(bool loop) { mLoop = loop; }
    int getRepeatCount() const { return mRepeatCount; }
    bool isFinished() const { return mElapsed >= mDuration; }
    // Elapsed over duration; 1 for a timer of duration 0.
    float getProgress() const { return mDuration > 0.0f ? mElapsed / mDuration : 1.0f; }

private:
    float mDuration = 0.0f;
    float mElapsed = 0.0f;
    bool mLoop = false;
    int mRepeatCount = 0;
};
