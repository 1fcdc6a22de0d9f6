#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/studio/ProcessBase.h"
#include "engine/studio/Tween.h"

namespace studio
{

class AnimationData;
class Armature;
class Bone;
class MovementData;

enum MovementEventType
{
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

using SEL_MovementEventCallFunc = void (engine::Ref::*)(Armature*, MovementEventType, const std::string&);
using SEL_FrameEventCallFunc = void (engine::Ref::*)(Bone*, const std::string&, int, int);

// Plays an armature's movements: one clock for the movement, one tween per bone that has key frames in it.
// Events are queued while the bones are tweened and delivered at the end of the update: frame events first,
// oldest first, then movement events. Owned by its armature.
class ArmatureAnimation : public ProcessBase
{
public:
    ArmatureAnimation();
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    virtual void setTimeScale(float timeScale) { setSpeedFactor(timeScale); }
    virtual float getTimeScale() const { return _speedScale; }
    virtual void setSpeedFactor(float speedFactor);
    virtual float getSpeedFactor() const { return _speedScale; }
    // The frame interval is fixed at 1/60 s.
    virtual void setFrameInterval(float /*interval*/) {}

    using ProcessBase::play;
    // -1 for durationTo or loop takes the movement's own value. A name the animation does not hold plays
    // nothing.
    virtual void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    virtual void playByNumber(int index, int durationTo = -1, int loop = -1)
    {
        playAt(index, durationTo, loop);
    }
    // Nothing for an index outside the movement list.
    virtual void playAt(int index, int durationTo = -1, int loop = -1);
    // Each movement plays once, in order; with loop the sequence starts again after its last name. An empty
    // list plays nothing.
    virtual void playSequence(const std::vector<std::string>& movementNames, int durationTo = -1,
                              bool loop = false);
    virtual void playSequenceAt(const std::vector<int>& movementIndexes, int durationTo = -1,
                                bool loop = false);
    // Nothing without a movement or for a frame outside it. Frame events of the jump are not raised.
    virtual void jumpTo(int frameIndex);
    virtual void jumpToAndPause(int frameIndex);

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual engine::Ref* getUserObject() { return _userObject; }
    virtual const engine::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(engine::Ref* userObject);

    size_t getMovementCount() const;
    const std::string& getCurrentMovementID() const { return _movementID; }
    MovementData* getCurrentMovementData() const { return _movementData; }
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }

    void setMovementEventCallFunc(engine::Ref* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(engine::Ref* target, SEL_FrameEventCallFunc callFunc);
    void
    setMovementEventCallFunc(std::function<void(Armature*, MovementEventType, const std::string&)> listener);
    void setFrameEventCallFunc(std::function<void(Bone*, const std::string&, int, int)> listener);

    // Called by the tweens and the clock; queued only when someone listens.
    void postFrameEvent(Bone* bone, const std::string& eventName, int originFrameIndex,
                        int currentFrameIndex);
    void postMovementEvent(Armature* armature, MovementEventType type, const std::string& movementName);

protected:
    void onProgress() override;

private:
    struct QueuedFrameEvent
    {
        Bone* bone;
        std::string eventName;
        int originFrameIndex;
        int currentFrameIndex;
    };
    struct QueuedMovementEvent
    {
        Armature* armature;
        MovementEventType type;
        std::string movementName;
    };

    void advanceSequence();
    void releaseTweens();
    void deliverEvents();

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    int _toIndex = 0;
    engine::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    // First in, first out: the read position moves on and the storage is reused once drained, so a steady
    // animation does not allocate for its events.
    std::vector<QueuedFrameEvent> _frameEventQueue;
    size_t _frameEventRead = 0;
    std::vector<QueuedMovementEvent> _movementEventQueue;
    size_t _movementEventRead = 0;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    engine::Ref* _userObject = nullptr;
    engine::Ref* _movementEventTarget = nullptr;
    SEL_MovementEventCallFunc _movementEventCallFunc = nullptr;
    engine::Ref* _frameEventTarget = nullptr;
    SEL_FrameEventCallFunc _frameEventCallFunc = nullptr;
    std::function<void(Armature*, MovementEventType, const std::string&)> _movementEventListener;
    std::function<void(Bone*, const std::string&, int, int)> _frameEventListener;
};

} // namespace studio
