#pragma once

#include "engine/studio/ProcessBase.h"

namespace studio
{

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

// Moves one bone through its key frames: finds the pair of key frames around the played time, eases the
// fraction between them and writes the result into the bone's pose. Between movements it blends from the
// current pose into the new movement along a sine ease-out. Owned by its bone.
class Tween : public ProcessBase
{
public:
    // Tweening is off for a segment whose start key frame carries this easing.
    static constexpr int kNoTween = 10000;

    static Tween* create(Bone* bone);
    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void playBoneMovement(MovementBoneData* movementBoneData, int durationTo, int durationTween,
                                  int loop, int tweenEasing);
    virtual void jumpTo(int frameIndex);
    virtual void jumpToAndPause(int frameIndex);
    virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    void onProgress() override;

    // The eased fraction of the current segment at `percent` of the pass, moving to a new segment (and
    // raising the events of the key frames stepped onto) when the time has left the current one.
    virtual float locateKeyFrames(float percent);
    virtual void prepareSegment(FrameData* from, FrameData* to, bool limitRotation);
    virtual FrameData* applyTween(float fraction, FrameData* target);
    virtual void applyColorTween(float fraction, FrameData* target);
    virtual void enterKeyFrame(FrameData* keyFrame);

private:
    void resetSegment();

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

} // namespace studio
