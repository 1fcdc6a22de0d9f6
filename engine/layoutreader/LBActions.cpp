/*
 * Actions that turn a node to an angle, swap a sprite frame, play a sound or jump to an end value.
 * The create functions hand out autoreleased objects. The X and Y rotations reuse the
 * interpolation of LBRotateTo and replace only how the angle is read and written and which empty
 * object a copy starts from. A rotation must be started before it is updated, because the start
 * angle is read from the node at that moment.
 */
#include "engine/layoutreader/LBActions.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace layoutreader
{

namespace
{
// Deletes on failure, so it must be given a newly made action that nobody else holds. On success
// the autorelease pool takes over the creator's reference.
template <class T> T* finish(T* action, bool ok)
{
    if (!ok)
    {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}
} // namespace

LBRotateTo* LBRotateTo::create(float duration, float angle)
{
    auto* action = new LBRotateTo();
    return finish(action, action->initWithDuration(duration, angle));
}

bool LBRotateTo::initWithDuration(float duration, float angle)
{
    if (!ActionInterval::initWithDuration(duration))
    {
        return false;
    }
    _dstAngle = angle;
    return true;
}

void LBRotateTo::startWithTarget(engine::Node* target)
{
    // The base call comes first because readAngle looks at _target. From 350 to 10 the difference
    // is -340, so update(0.5) writes 350 - 170 = 180.
    ActionInterval::startWithTarget(target);
    _startAngle = readAngle();
    _diffAngle = _dstAngle - _startAngle;
}

void LBRotateTo::update(float t)
{
    writeAngle(_startAngle + _diffAngle * t);
}

float LBRotateTo::readAngle() const
{
    return _target != nullptr ? _target->getRotation() : 0.0f;
}

void LBRotateTo::writeAngle(float angle)
{
    if (_target != nullptr)
    {
        _target->setRotation(angle);
    }
}

LBRotateTo* LBRotateTo::clone() const
{
    // makeEmpty is virtual, so the copy has the type of the cloned object; the casts in the X and
    // Y clones rely on that. The start angle is not copied but read again when the copy starts.
    LBRotateTo* copy = makeEmpty();
    return finish(copy, copy->initWithDuration(_duration, _dstAngle));
}

LBRotateTo* LBRotateTo::reverse() const
{
    // No reversed action is offered, so callers must expect null.
    return nullptr;
}

LBRotateXTo* LBRotateXTo::create(float duration, float angle)
{
    auto* action = new LBRotateXTo();
    return finish(action, action->initWithDuration(duration, angle));
}

LBRotateXTo* LBRotateXTo::clone() const
{
    return static_cast<LBRotateXTo*>(LBRotateTo::clone());
}

float LBRotateXTo::readAngle() const
{
    return _target != nullptr ? _target->getRotationSkewX() : 0.0f;
}

void LBRotateXTo::writeAngle(float angle)
{
    if (_target != nullptr)
    {
        _target->setRotationSkewX(angle);
    }
}

LBRotateYTo* LBRotateYTo::create(float duration, float angle)
{
    auto* action = new LBRotateYTo();
    return finish(action, action->initWithDuration(duration, angle));
}

LBRotateYTo* LBRotateYTo::clone() const
{
    return static_cast<LBRotateYTo*>(LBRotateTo::clone());
}

float LBRotateYTo::readAngle() const
{
    return _target != nullptr ? _target->getRotationSkewY() : 0.0f;
}

void LBRotateYTo::writeAngle(float angle)
{
    if (_target != nullptr)
    {
        _target->setRotationSkewY(angle);
    }
}

LBSetSpriteFrame* LBSetSpriteFrame::create(engine::SpriteFrame* spriteFrame)
{
    auto* action = new LBSetSpriteFrame();
    action->_spriteFrame = spriteFrame;
    if (spriteFrame != nullptr)
    {
        // Balanced by the release in the destructor. A null frame is allowed and makes update do
        // nothing.
        spriteFrame->retain();
    }
    action->autorelease();
    return action;
}

LBSetSpriteFrame::~LBSetSpriteFrame()
{
    if (_spriteFrame != nullptr)
    {
        _spriteFrame->release();
    }
}

void LBSetSpriteFrame::update(float /*t*/)
{
    auto* sprite = dynamic_cast<engine::Sprite*>(_target);
    if (sprite != nullptr && _spriteFrame != nullptr)
    {
        sprite->setSpriteFrame(_spriteFrame);
    }
}

LBSetSpriteFrame* LBSetSpriteFrame::clone() const
{
    return create(_spriteFrame);
}

LBSetSpriteFrame* LBSetSpriteFrame::reverse() const
{
    // The frame shown before is not recorded, so the reverse shows the same frame again.
    return clone();
}

LBSoundEffect* LBSoundEffect::create(const std::string& file, float pitch, float pan, float gain)
{
    auto* action = new LBSoundEffect();
    action->_soundFile = file;
    action->_pitch = pitch;
    action->_pan = pan;
    action->_gain = gain;
    action->autorelease();
    return action;
}

void LBSoundEffect::update(float /*t*/)
{
    audio::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

LBSoundEffect* LBSoundEffect::clone() const
{
    return create(_soundFile, _pitch, _pan, _gain);
}

LBSoundEffect* LBSoundEffect::reverse() const
{
    return clone();
}

LBEaseInstant* LBEaseInstant::create(engine::ActionInterval* action)
{
    auto* ease = new LBEaseInstant();
    return finish(ease, ease->initWithAction(action));
}

void LBEaseInstant::update(float t)
{
    // Only a negative t gives the start value; update(0) already passes 1 to the inner action.
    _inner->update(t < 0.0f ? 0.0f : 1.0f);
}

LBEaseInstant* LBEaseInstant::clone() const
{
    // A copy of the inner action too: two eases driving one inner action would fight over its target.
    engine::ActionInterval* inner = _inner->clone();
    return inner != nullptr ? create(inner) : nullptr;
}

LBEaseInstant* LBEaseInstant::reverse() const
{
    engine::ActionInterval* reversed = _inner->reverse();
    // An inner action whose reverse is null, such as LBRotateTo, makes this null as well.
    return reversed != nullptr ? create(reversed) : nullptr;
}

} // namespace layoutreader
