/*
 * Plays the movements of one armature and reports their progress. play sets the clock held in
 * ProcessBase, collects the tweens of the bones that take part and starts them; update then moves
 * the clock and those tweens together. onProgress reacts when a stretch of the clock is used up,
 * by completing, looping or starting the next movement of a sequence. Events raised on the way are
 * only queued, and deliverEvents calls the listeners once the tweens have moved.
 */
#include "engine/studio/ArmatureAnimation.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Tween.h"

namespace studio
{

ArmatureAnimation::ArmatureAnimation() = default;

ArmatureAnimation::~ArmatureAnimation()
{
    _tweenList.clear();
    if (_animationData != nullptr)
    {
        _animationData->release();
    }
    if (_userObject != nullptr)
    {
        _userObject->release();
    }
}

bool ArmatureAnimation::init(Armature* armature)
{
    // Not retained: the armature owns this animation and releases it in its destructor, so a
    // retain here would keep both alive for good.
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::pause()
{
    for (Tween* tween : _tweenList)
    {
        tween->pause();
    }
    ProcessBase::pause();
}

void ArmatureAnimation::resume()
{
    for (Tween* tween : _tweenList)
    {
        tween->resume();
    }
    ProcessBase::resume();
}

void ArmatureAnimation::stop()
{
    for (Tween* tween : _tweenList)
    {
        tween->stop();
    }
    // With the list empty, later updates move no bones until play fills it again.
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedFactor(float speedFactor)
{
    if (speedFactor == _speedScale)
    {
        return;
    }
    _speedScale = speedFactor;
    // The factor multiplies down through nested armatures. With a speed of 2 and a movement scale
    // of 0.5, the tweens run at 1; a child armature gets that 1 as its speed and multiplies it by
    // the scale of its own movement.
    _processScale = _movementData != nullptr ? _speedScale * _movementData->scale : _speedScale;
    if (_armature == nullptr)
    {
        return;
    }
    for (const auto& entry : _armature->getBoneDic())
    {
        Bone* bone = entry.second;
        bone->getTween()->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature())
        {
            child->getAnimation()->setSpeedFactor(_processScale);
        }
    }
}

void ArmatureAnimation::setAnimationData(AnimationData* data)
{
    if (data == _animationData)
    {
        return;
    }
    if (data != nullptr)
    {
        data->retain();
    }
    if (_animationData != nullptr)
    {
        _animationData->release();
    }
    _animationData = data;
}

void ArmatureAnimation::setUserObject(engine::Ref* userObject)
{
    // There is no check for the same object, so the order matters: its count goes up and then
    // down, and never touches zero in between.
    if (userObject != nullptr)
    {
        userObject->retain();
    }
    if (_userObject != nullptr)
    {
        _userObject->release();
    }
    _userObject = userObject;
}

size_t ArmatureAnimation::getMovementCount() const
{
    return _animationData != nullptr ? _animationData->getMovementCount() : 0;
}

void ArmatureAnimation::play(const std::string& movementName, int durationTo, int loop)
{
    MovementData* movement = _animationData != nullptr ? _animationData->getMovement(movementName) : nullptr;
    if (movement == nullptr || _armature == nullptr)
    {
        engine::log("ArmatureAnimation: no movement '%s' to play", movementName.c_str());
        return;
    }
    _movementData = movement;
    _rawDuration = movement->duration;
    _movementID = movementName;
    _processScale = _speedScale * movement->scale;

    // The arguments can defer to the movement: a durationTo of -1 and a negative loop take its own
    // values. A durationTween of 0 in the data means the movement's own length, so a movement of
    // 30 frames with 0 there plays over 30.
    durationTo = durationTo == -1 ? movement->durationTo : durationTo;
    const int durationTween = movement->durationTween == 0 ? _rawDuration : movement->durationTween;
    const int tweenEasing = movement->tweenEasing;
    loop = loop < 0 ? (movement->loop ? 1 : 0) : loop;

    // A plain play ends any running sequence. advanceSequence, which also plays through here, sets
    // the flag again afterwards.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    if (_rawDuration != 0)
    {
        _loopType = loop != 0 ? ANIMATION_TO_LOOP_TRANSITION : ANIMATION_NO_LOOP_TRANSITION;
        _durationTween = durationTween;
    }
    else
    {
        _loopType = ANIMATION_SINGLE_FRAME;
    }

    // The tweens of the previous movement leave the list first, or bones absent from the new
    // movement would go on being updated.
    releaseTweens();

    for (const auto& entry : _armature->getBoneDic())
    {
        Bone* bone = entry.second;
        MovementBoneData* boneMovement = movement->getBoneMovement(bone->getName());
        Tween* tween = bone->getTween();
        if (boneMovement != nullptr && !boneMovement->frames.empty())
        {
            _tweenList.pushBack(tween);
            // The movement's length governs every bone's clock.
            boneMovement->duration = static_cast<float>(movement->duration);
            tween->playBoneMovement(boneMovement, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature())
            {
                child->getAnimation()->setSpeedFactor(_processScale);
            }
        }
        else if (!bone->isKeepDisplay())
        {
            // A bone without key frames in this movement shows nothing, unless it is marked to
            // keep its display.
            bone->getDisplayManager()->showDisplay(-1, false);
            tween->stop();
        }
    }
    // Applies the first pose at once instead of at the next frame. This also runs this object's
    // update, so listeners may be called before play returns.
    _armature->update(0);
}

void ArmatureAnimation::playAt(int index, int durationTo, int loop)
{
    if (_animationData == nullptr || index < 0 ||
        static_cast<size_t>(index) >= _animationData->movementNames.size())
    {
        engine::log("ArmatureAnimation: no movement at index %d to play", index);
        return;
    }
    // A copy: playing may not change the list, but the name must outlive any replacement of the data.
    const std::string name = _animationData->movementNames[static_cast<size_t>(index)];
    play(name, durationTo, loop);
}

void ArmatureAnimation::playSequence(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    if (movementNames.empty())
    {
        return;
    }
    _movementList = movementNames;
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    advanceSequence();
}

void ArmatureAnimation::playSequenceAt(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    if (_animationData == nullptr)
    {
        return;
    }
    std::vector<std::string> names;
    for (int index : movementIndexes)
    {
        // Indexes out of range are dropped. If none is left, playSequence gets an empty list and
        // returns, leaving the current playback as it is.
        if (index >= 0 && static_cast<size_t>(index) < _animationData->movementNames.size())
        {
            names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
        }
    }
    playSequence(names, durationTo, loop);
}

void ArmatureAnimation::advanceSequence()
{
    if (!_onMovementList || _movementList.empty())
    {
        return;
    }
    if (_movementListLoop)
    {
        // The name is copied because play can run callbacks that assign a new _movementList. The
        // index wraps: three names give 0, 1, 2, 0. Each movement is played with loop 0, since one
        // that looped would never complete and hand over to the next.
        const std::string name = _movementList[_movementIndex];
        _movementIndex = (_movementIndex + 1) % static_cast<unsigned int>(_movementList.size());
        play(name, _movementListDurationTo, 0);
    }
    else if (_movementIndex < _movementList.size())
    {
        const std::string name = _movementList[_movementIndex];
        ++_movementIndex;
        play(name, _movementListDurationTo, 0);
    }
    // play has just cleared this flag; without it the next completion would not move the sequence
    // on.
    _onMovementList = true;
}

void ArmatureAnimation::jumpTo(int frameIndex)
{
    if (_movementData == nullptr || frameIndex < 0 || frameIndex >= _movementData->duration)
    {
        return;
    }
    // The flag is raised for the seek and the zero-time update and then put back, so a caller who
    // already had it raised keeps it.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;

    _isPlaying = true;
    _isComplete = _isPause = false;
    ProcessBase::seekFrame(frameIndex);
    // A one-frame movement has nowhere to go but its start.
    _currentPercent = _movementData->duration > 1 ? static_cast<float>(_curFrameIndex) /
                                                        static_cast<float>(_movementData->duration - 1)
                                                  : 0.0f;
    // The percentage runs over the duration less one. With a duration of 11 and a current index of
    // 5 it is 5 / 10 = 0.5, and a _nextFrameIndex of 10 makes this frame 5.
    _currentFrame = _currentPercent * _nextFrameIndex;

    for (Tween* tween : _tweenList)
    {
        tween->jumpTo(frameIndex);
    }
    if (_armature != nullptr)
    {
        _armature->update(0);
    }
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::jumpToAndPause(int frameIndex)
{
    jumpTo(frameIndex);
    // An index that jumpTo rejects still pauses playback, at the frame it had reached.
    pause();
}

void ArmatureAnimation::update(float dt)
{
    ProcessBase::update(dt);
    for (Tween* tween : _tweenList)
    {
        tween->update(dt);
    }
    // Comes after the loop, so that a callback that calls play or stop does not change _tweenList
    // while it is being walked.
    deliverEvents();
}

void ArmatureAnimation::deliverEvents()
{
    if (_frameEventRead == _frameEventQueue.size() && _movementEventRead == _movementEventQueue.size())
    {
        return;
    }
    if (_armature != nullptr)
    {
        // A callback may take the armature out of the scene; it lives to the end of the frame.
        _armature->retain();
        _armature->autorelease();
    }
    // Callbacks may queue more events or deliver them from a nested update; the read positions are shared.
    while (_frameEventRead < _frameEventQueue.size())
    {
        // Moved out, and the position advanced, before any callback runs: a callback may grow the
        // queue and move its storage, and a nested delivery must carry on with the next event
        // rather than repeat this one. If the first of three callbacks causes a nested delivery,
        // that one handles the other two and resets both queue and position, and this loop then
        // compares 0 with 0 and ends.
        QueuedFrameEvent event = std::move(_frameEventQueue[_frameEventRead++]);
        _ignoreFrameEvent = true;
        if (_frameEventTarget != nullptr && _frameEventCallFunc != nullptr)
        {
            (_frameEventTarget->*_frameEventCallFunc)(event.bone, event.eventName, event.originFrameIndex,
                                                      event.currentFrameIndex);
        }
        if (_frameEventListener)
        {
            _frameEventListener(event.bone, event.eventName, event.originFrameIndex, event.currentFrameIndex);
        }
        _ignoreFrameEvent = false;
    }
    _frameEventQueue.clear();
    _frameEventRead = 0;

    while (_movementEventRead < _movementEventQueue.size())
    {
        QueuedMovementEvent event = std::move(_movementEventQueue[_movementEventRead++]);
        if (_movementEventTarget != nullptr && _movementEventCallFunc != nullptr)
        {
            (_movementEventTarget->*_movementEventCallFunc)(event.armature, event.type, event.movementName);
        }
        if (_movementEventListener)
        {
            _movementEventListener(event.armature, event.type, event.movementName);
        }
    }
    _movementEventQueue.clear();
    _movementEventRead = 0;
}

// _loopType acts as the state. A movement that does not loop goes from its transition to the main
// pass and then completes; a looping one goes from its transition to the loop state, which lands
// in the default case on each further pass.
void ArmatureAnimation::onProgress()
{
    if (_currentPercent < 1.0f)
    {
        return;
    }
    switch (_loopType)
    {
    case ANIMATION_SINGLE_FRAME:
    case ANIMATION_MAIN_PASS:
        _currentPercent = 1;
        _isComplete = true;
        _isPlaying = false;
        // Posted before advanceSequence, because play replaces _movementID with the name of the
        // next movement.
        postMovementEvent(_armature, COMPLETE, _movementID);
        advanceSequence();
        break;
    case ANIMATION_NO_LOOP_TRANSITION:
        _loopType = ANIMATION_MAIN_PASS;
        // The overshoot carries into the movement. With _nextFrameIndex at 10 and a percentage of
        // 1.05, half a frame is left over; in a movement of 20 frames that is a percentage of
        // 0.025. A length of zero gives 1, so the main pass completes the next time round.
        _currentFrame = (_currentPercent - 1) * _nextFrameIndex;
        _currentPercent = _durationTween > 0 ? _currentFrame / _durationTween : 1.0f;
        if (_currentPercent < 1.0f)
        {
            _nextFrameIndex = _durationTween;
            postMovementEvent(_armature, START, _movementID);
        }
        break;
    case ANIMATION_TO_LOOP_TRANSITION:
        _loopType = ANIMATION_LOOP_AFTER_TRANSITION;
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        _currentFrame =
            _nextFrameIndex == 0 ? 0 : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        postMovementEvent(_armature, START, _movementID);
        break;
    default:
        // Keeps the part of a frame beyond the end, so that looping does not lose time: 21.5 in a
        // pass of 20 goes on at 1.5. The zero test keeps fmod from dividing by zero.
        _currentFrame =
            _nextFrameIndex > 0 ? std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex)) : 0;
        _toIndex = 0;
        postMovementEvent(_armature, LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::releaseTweens()
{
    _tweenList.clear();
}

void ArmatureAnimation::setMovementEventCallFunc(engine::Ref* target, SEL_MovementEventCallFunc callFunc)
{
    // The target is stored without a retain, so it must be replaced or cleared before it dies.
    // This pair and the std::function listener are independent; when both are set, both are
    // called.
    _movementEventTarget = target;
    _movementEventCallFunc = callFunc;
}

void ArmatureAnimation::setFrameEventCallFunc(engine::Ref* target, SEL_FrameEventCallFunc callFunc)
{
    _frameEventTarget = target;
    _frameEventCallFunc = callFunc;
}

void ArmatureAnimation::setMovementEventCallFunc(
    std::function<void(Armature*, MovementEventType, const std::string&)> listener)
{
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(
    std::function<void(Bone*, const std::string&, int, int)> listener)
{
    _frameEventListener = std::move(listener);
}

void ArmatureAnimation::postFrameEvent(Bone* bone, const std::string& eventName, int originFrameIndex,
                                       int currentFrameIndex)
{
    // Nothing is queued when nobody listens, so a listener set later does not receive earlier
    // events.
    if ((_frameEventTarget != nullptr && _frameEventCallFunc != nullptr) || _frameEventListener)
    {
        _frameEventQueue.push_back({bone, eventName, originFrameIndex, currentFrameIndex});
    }
}

void ArmatureAnimation::postMovementEvent(Armature* armature, MovementEventType type,
                                          const std::string& movementName)
{
    if ((_movementEventTarget != nullptr && _movementEventCallFunc != nullptr) || _movementEventListener)
    {
        _movementEventQueue.push_back({armature, type, movementName});
    }
}

} // namespace studio
