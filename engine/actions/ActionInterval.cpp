// Sections (each marked below as "// ---- name ----"):
//  the interval base; helpers; composition: sequence, repeat, spawn; rotation; movement, skew and jumps;
//  Bezier curves; scale; opacity and tint; delay.
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "engine/actions/ActionInstant.h"
#include "engine/scene/Node.h"

namespace engine
{

// ---- the interval base ----

bool ActionInterval::initWithDuration(float duration)
{
    // Zero is replaced because the duration is a divisor, in step and in the shares worked out by
    // Sequence and Repeat. An action of zero length then gets t = 0 on its first step and t = 1 on
    // the next ordinary frame.
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    // _elapsed is not capped at _duration; RepeatForever reads the excess to carry it into the
    // next round.
    return _elapsed >= _duration;
}

// Rewinds the clock, so one object can be run many times, as Repeat and RepeatForever do with
// their inner action. Subclasses call this first and then record the target's starting state.
void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt)
{
    // The first step after a start drops its dt and shows t = 0, so time that passed before the
    // action began is not charged to it.
    if (_firstTick)
    {
        _firstTick = false;
        _elapsed = 0.0f;
    }
    else
    {
        _elapsed += dt;
    }

    // The lower bound covers durations that are tiny or negative, which initWithDuration lets
    // through since it replaces only an exact zero.
    float t = _elapsed / (_duration < FLT_EPSILON ? FLT_EPSILON : _duration);
    // NaN counts as finished, so update is handed a number from 0 to 1 whatever dt was.
    if (std::isnan(t) || t >= 1.0f)
    {
        t = 1.0f;
    }
    else if (!(t > 0.0f))
    {
        t = 0.0f;
    }
    update(t);
}

} // namespace engine

// ---------------------------------------------------------------------------------------------------------
// Composite, transform, colour and timing actions

namespace engine
{

namespace
{
// ---- helpers ----

template <typename T> T* autoreleased(T* object)
{
    if (object != nullptr)
    {
        object->autorelease();
    }
    return object;
}

// Runs `init` on a new object and autoreleases it; null when the allocation or `init` fails.
template <typename T, typename Init> T* make(T* object, Init init)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    if (!init(object))
    {
        // The object has not been autoreleased yet, so it is deleted directly. Destructors must
        // therefore cope with members that init never set.
        delete object;
        return nullptr;
    }
    return autoreleased(object);
}

void retainIfSet(Ref* object)
{
    if (object != nullptr)
    {
        object->retain();
    }
}

void releaseIfSet(Ref* object)
{
    if (object != nullptr)
    {
        object->release();
    }
}

// Turns an angle difference into the shorter way round: from 10 to 350 the difference is 340,
// which becomes -20. At most one turn is added or taken off, and exactly 180 or -180 is left
// alone.
float wrapDelta(float delta)
{
    if (delta > 180.0f)
    {
        delta -= 360.0f;
    }
    if (delta < -180.0f)
    {
        delta += 360.0f;
    }
    return delta;
}

// fmodf takes its sign from the first argument, so the angle keeps its direction: 370 with a
// period of 360 gives 10, and -370 gives -10.
float reduceAngle(float angle, float period)
{
    return angle > 0.0f ? fmodf(angle, period) : fmodf(angle, -period);
}

// from + (to - from) * t, truncated toward zero. Overshooting eases would leave the byte range; they stop at
// its ends rather than wrap round.
GLubyte lerpByte(GLubyte from, GLubyte to, float t)
{
    const float value =
        static_cast<float>(from) + static_cast<float>(static_cast<int>(to) - static_cast<int>(from)) * t;
    // Written as a negation so that NaN also ends up here instead of reaching the integer cast.
    if (!(value > 0.0f))
    {
        return 0;
    }
    if (value >= 255.0f)
    {
        return 255;
    }
    return static_cast<GLubyte>(static_cast<int>(value));
}

// Fold a list from the left into nested pairs made by `pair`.
template <typename T, typename Pair> T* foldList(FiniteTimeAction* first, va_list args, Pair pair)
{
    if (first == nullptr)
    {
        return nullptr;
    }
    // For a, b, c the result is pair(pair(a, b), c). The null that ends the list is also what
    // stops the reading, so callers must supply it.
    FiniteTimeAction* now = first;
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    if (next == nullptr)
    {
        // A single action still needs a partner to make a T, so an action that does nothing fills
        // the second place.
        return pair(now, ExtraAction::create());
    }
    T* result = nullptr;
    while (next != nullptr)
    {
        result = pair(now, next);
        // The pairs built so far are autoreleased, so giving up here leaks nothing.
        if (result == nullptr)
        {
            return nullptr;
        }
        now = result;
        next = va_arg(args, FiniteTimeAction*);
    }
    return result;
}

// Same folding as foldList, but the length is known. A null entry therefore does not end the list
// early: pair rejects it and the whole result is null.
template <typename T, typename Pair> T* foldVector(const std::vector<FiniteTimeAction*>& actions, Pair pair)
{
    if (actions.empty() || actions[0] == nullptr)
    {
        return nullptr;
    }
    if (actions.size() == 1)
    {
        return pair(actions[0], ExtraAction::create());
    }
    FiniteTimeAction* now = actions[0];
    T* result = nullptr;
    for (size_t i = 1; i < actions.size(); ++i)
    {
        result = pair(now, actions[i]);
        if (result == nullptr)
        {
            return nullptr;
        }
        now = result;
    }
    return result;
}
} // namespace

// ExtraAction

// ---- composition: sequence, repeat, spawn ----

ExtraAction* ExtraAction::create()
{
    return autoreleased(new (std::nothrow) ExtraAction());
}

ExtraAction* ExtraAction::clone() const
{
    return ExtraAction::create();
}

ExtraAction* ExtraAction::reverse() const
{
    return ExtraAction::create();
}

// Both update and step are empty because this action only fills the second place when a composite
// is built from one action.
void ExtraAction::update(float /*t*/) {}

void ExtraAction::step(float /*dt*/) {}

// Sequence

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    return make(new (std::nothrow) Sequence(),
                [&](Sequence* s) { return s->initWithTwoActions(first, second); });
}

// The arguments must be FiniteTimeAction pointers followed by a null one; without it va_arg would
// read past the end of the list.
Sequence* Sequence::create(FiniteTimeAction* first, ...)
{
    va_list args;
    va_start(args, first);
    Sequence* result = createWithVariableList(first, args);
    va_end(args);
    return result;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* first, va_list args)
{
    return foldList<Sequence>(first, args, &Sequence::createWithTwoActions);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions)
{
    return foldVector<Sequence>(actions, &Sequence::createWithTwoActions);
}

Sequence::~Sequence()
{
    // Either child can still be null when initWithTwoActions refused its arguments and make
    // deletes the object.
    releaseIfSet(_actions[0]);
    releaseIfSet(_actions[1]);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    // Null children are refused here, which is how a failed clone or a missing reverse of a child
    // turns into a null composite.
    if (first == nullptr || second == nullptr)
    {
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    // The new children are retained before the old ones are released, so initialising again with
    // the same actions does not destroy them.
    first->retain();
    second->retain();
    releaseIfSet(_actions[0]);
    releaseIfSet(_actions[1]);
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence* Sequence::clone() const
{
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

// Both the order and the children are reversed: A then B becomes reversed B then reversed A. If a
// child has no reverse, as with RotateTo, the result is null.
Sequence* Sequence::reverse() const
{
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    return createWithTwoActions(second, first);
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Share of the total time that belongs to the first action: 1 second followed by 3 seconds
    // gives 0.25.
    _split = _actions[0]->getDuration() / _duration;
    // -1 means that neither child has been started in this run; otherwise _last is the index of
    // the child updated most recently.
    _last = -1;
}

void Sequence::stop()
{
    // Only the current child needs stopping, because update stops the other one when it switches.
    if (_last != -1)
    {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

// Picks the child that t falls in and rescales t to that child's own 0 to 1. With a split of 0.25,
// t = 0.1 gives the first child 0.4 and t = 0.625 gives the second child 0.5. Switching finishes
// and stops the child being left before the other one starts.
void Sequence::update(float t)
{
    int found = 0;
    float newT = 0.0f;

    if (t < _split)
    {
        found = 0;
        newT = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1)
        {
            // Time went back into the first action.
            _actions[1]->update(0.0f);
            _actions[1]->stop();
        }
    }
    else
    {
        found = 1;
        // A split of 1 means the second action takes no time, so it goes straight to its end; this
        // also avoids dividing by zero.
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        // Happens when the first action has zero length, or when a jump in t passes over it.
        if (_last == -1)
        {
            // The first action was skipped entirely: it still gets its end state.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
        else if (_last == 0)
        {
            // The last frame seldom lands exactly on the split, so the first action is brought to
            // its end state before the second one reads the target.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }

    // Children are driven by update, so an interval's own clock stays at zero and it is not
    // normally done here. The check matters for instant actions, which must not fire again, and
    // for a Repeat that has used up its count.
    if (found == _last && _actions[found]->isDone())
    {
        return;
    }
    // Starting the child only on a switch matters, because a start records the target's current
    // state.
    if (found != _last)
    {
        _actions[found]->startWithTarget(_target);
    }
    _actions[found]->update(newT);
    _last = found;
}

// Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return make(new (std::nothrow) Repeat(), [&](Repeat* r) { return r->initWithAction(action, times); });
}

Repeat::~Repeat()
{
    releaseIfSet(_innerAction);
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (action == nullptr)
    {
        return false;
    }
    // A zero product becomes FLT_EPSILON in initWithDuration, so the divisions by _duration below
    // stay defined.
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    action->retain();
    releaseIfSet(_innerAction);
    _innerAction = action;
    // Remembered so that update can leave out the partial progress that an instant action does not
    // have.
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _total = 0;
    return true;
}

Repeat* Repeat::clone() const
{
    return Repeat::create(_innerAction->clone(), _times);
}

Repeat* Repeat::reverse() const
{
    return Repeat::create(_innerAction->reverse(), _times);
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    // End of the first repetition as a share of the whole: 0.25 for four repetitions.
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

// Splits t into repetitions, where _total counts the finished ones and _nextDt is the end of the
// current one.
void Repeat::update(float t)
{
    if (!(t >= _nextDt))
    {
        // Still inside the current repetition, so the fraction left after scaling is the inner
        // progress: with four repetitions t = 0.1 gives 0.4.
        _innerAction->update(fmodf(t * static_cast<float>(_times), 1.0f));
        return;
    }

    const float slice = _innerAction->getDuration() / _duration;
    // A long frame can pass several repetitions. With four of them, a jump from 0.1 to 0.6
    // finishes the ones ending at 0.25 and 0.5, leaving _total at 2 and _nextDt at 0.75.
    while (t > _nextDt && _total < _times)
    {
        _innerAction->update(1.0f);
        ++_total;
        // Stopping and starting again makes the inner action record the target's new state, so
        // relative actions add up from one repetition to the next.
        _innerAction->stop();
        _innerAction->startWithTarget(_target);
        _nextDt = slice * static_cast<float>(_total + 1);
    }

    // The last repetition counts once the end is reached.
    if (t >= 1.0f && _total < _times)
    {
        ++_total;
    }

    if (!_actionInstant)
    {
        if (_total == _times)
        {
            _innerAction->update(1.0f);
            _innerAction->stop();
        }
        else
        {
            // Progress since the current repetition began: t = 0.6 with _nextDt at 0.75 and a
            // slice of 0.25 gives (0.6 - 0.5) / 0.25 = 0.4.
            _innerAction->update((t - (_nextDt - slice)) / slice);
        }
    }
}

// Completion is judged by the number of repetitions counted in update, not by elapsed time as in
// the base class.
bool Repeat::isDone() const
{
    return _total == _times;
}

// RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return make(new (std::nothrow) RepeatForever(),
                [&](RepeatForever* r) { return r->initWithAction(action); });
}

RepeatForever::~RepeatForever()
{
    releaseIfSet(_innerAction);
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (action == nullptr)
    {
        return false;
    }
    // No duration is set on this object; the inner action's own clock does the timing.
    action->retain();
    releaseIfSet(_innerAction);
    _innerAction = action;
    return true;
}

RepeatForever* RepeatForever::clone() const
{
    return RepeatForever::create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    return RepeatForever::create(_innerAction->reverse());
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

// Passes dt straight to the inner action and restarts it when it is done, so this object's own
// _elapsed is not advanced.
void RepeatForever::step(float dt)
{
    _innerAction->step(dt);
    if (_innerAction->isDone())
    {
        const float innerDuration = _innerAction->getDuration();
        // Time by which the inner action ran past its end. Feeding it into the next round keeps
        // the loop from drifting: a 1 second action that has reached 1.25 begins again 0.25 in.
        float overshoot = _innerAction->getElapsed() - innerDuration;
        // After a very long frame the whole rounds are dropped and only the remainder is kept.
        if (overshoot > innerDuration)
        {
            overshoot = fmodf(overshoot, innerDuration);
        }
        _innerAction->startWithTarget(_target);
        // The first step after a start ignores its dt, so an empty step is spent on it; otherwise
        // the overshoot would be lost.
        _innerAction->step(0.0f);
        _innerAction->step(overshoot);
    }
}

bool RepeatForever::isDone() const
{
    return false;
}

// Spawn

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return make(new (std::nothrow) Spawn(), [&](Spawn* s) { return s->initWithTwoActions(one, two); });
}

Spawn* Spawn::create(FiniteTimeAction* first, ...)
{
    va_list args;
    va_start(args, first);
    Spawn* result = createWithVariableList(first, args);
    va_end(args);
    return result;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* first, va_list args)
{
    return foldList<Spawn>(first, args, &Spawn::createWithTwoActions);
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions)
{
    return foldVector<Spawn>(actions, &Spawn::createWithTwoActions);
}

Spawn::~Spawn()
{
    releaseIfSet(_one);
    releaseIfSet(_two);
}

// Makes both sides equally long by following the shorter one with a delay, so that one t can drive
// both in update. Sides of 1 and 3 seconds become a sequence of the first plus a 2 second delay,
// next to the untouched second.
bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (one == nullptr || two == nullptr)
    {
        return false;
    }
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    initWithDuration(std::max(d1, d2));

    FiniteTimeAction* first = one;
    FiniteTimeAction* second = two;
    if (d1 > d2)
    {
        second = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    }
    else if (d1 < d2)
    {
        first = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // Building the padding can fail, which yields null. This is checked before the members are
    // touched, so they keep their old values.
    if (first == nullptr || second == nullptr)
    {
        return false;
    }
    first->retain();
    second->retain();
    releaseIfSet(_one);
    releaseIfSet(_two);
    _one = first;
    _two = second;
    return true;
}

Spawn* Spawn::clone() const
{
    return createWithTwoActions(_one->clone(), _two->clone());
}

// The padded sides are reversed, so the delay comes first: a side that ended early going forward
// starts late going back.
Spawn* Spawn::reverse() const
{
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target)
{
    // Both sides start at once and run in step; when they change the same property, the second one
    // writes last in each update.
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    if (_one != nullptr)
    {
        _one->update(t);
    }
    if (_two != nullptr)
    {
        _two->update(t);
    }
}

// RotateTo

// ---- rotation ----

RotateTo* RotateTo::create(float duration, float angle)
{
    // The plain rotation is held as two equal angles, which update recognises and applies with a
    // single setRotation.
    return create(duration, angle, angle);
}

RotateTo* RotateTo::create(float duration, float angleX, float angleY)
{
    return make(new (std::nothrow) RotateTo(),
                [&](RotateTo* a)
                {
                    a->initWithDuration(duration);
                    a->_dstAngle = Vec3(angleX, angleY, 0.0f);
                    a->_is3D = false;
                    return true;
                });
}

RotateTo* RotateTo::create(float duration, const Vec3& angles)
{
    return make(new (std::nothrow) RotateTo(),
                [&](RotateTo* a)
                {
                    a->initWithDuration(duration);
                    a->_dstAngle = angles;
                    a->_is3D = true;
                    return true;
                });
}

RotateTo* RotateTo::clone() const
{
    // The 2D and 3D forms must go through different overloads, since _is3D decides which rotation
    // of the node is read and written.
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

RotateTo* RotateTo::reverse() const
{
    // The starting angle is known only once the action runs, so there is nothing to reverse to.
    // Callers must expect null; Sequence, Spawn and Repeat then return null from their own
    // reverse.
    return nullptr;
}

// Works out the shorter way from the target's current angles, so target must not be null. A node
// at 350 sent to 10 has a difference of -340, which wraps to 20, and it turns through 360 instead
// of going back.
void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_is3D)
    {
        _startAngle = target->getRotation3D();
    }
    else
    {
        // In 2D the two rotation skews stand for the rotation on each axis; z is zero on both
        // sides and has no effect.
        _startAngle = Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
    }

    _startAngle.x = reduceAngle(_startAngle.x, 360.0f);
    _diffAngle.x = wrapDelta(_dstAngle.x - _startAngle.x);
    _startAngle.y = reduceAngle(_startAngle.y, 360.0f);
    _diffAngle.y = wrapDelta(_dstAngle.y - _startAngle.y);
    _startAngle.z = reduceAngle(_startAngle.z, 360.0f);
    _diffAngle.z = wrapDelta(_dstAngle.z - _startAngle.z);
}

void RotateTo::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    if (_is3D)
    {
        _target->setRotation3D(Vec3(_startAngle.x + _diffAngle.x * t, _startAngle.y + _diffAngle.y * t,
                                    _startAngle.z + _diffAngle.z * t));
    }
    else if (_startAngle.x == _startAngle.y && _diffAngle.x == _diffAngle.y)
    {
        // With equal start and change on both axes this is a plain rotation, so it is set in one
        // call; otherwise each axis is set by itself.
        _target->setRotation(_startAngle.x + _diffAngle.x * t);
    }
    else
    {
        _target->setRotationSkewX(_startAngle.x + _diffAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _diffAngle.y * t);
    }
}

// RotateBy

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY)
{
    return make(new (std::nothrow) RotateBy(),
                [&](RotateBy* a)
                {
                    a->initWithDuration(duration);
                    a->_deltaAngle = Vec3(deltaAngleX, deltaAngleY, 0.0f);
                    a->_is3D = false;
                    return true;
                });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return make(new (std::nothrow) RotateBy(),
                [&](RotateBy* a)
                {
                    a->initWithDuration(duration);
                    a->_deltaAngle = deltaAngle3D;
                    a->_is3D = true;
                    return true;
                });
}

RotateBy* RotateBy::clone() const
{
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    if (_is3D)
    {
        return create(_duration, Vec3(-_deltaAngle.x, -_deltaAngle.y, -_deltaAngle.z));
    }
    return create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

// Unlike RotateTo, the start angle is not reduced and the change is not wrapped, so a change of
// 720 really makes two turns.
void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_is3D)
    {
        _startAngle = target->getRotation3D();
    }
    else
    {
        _startAngle = Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
    }
}

void RotateBy::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    if (_is3D)
    {
        _target->setRotation3D(Vec3(_startAngle.x + _deltaAngle.x * t, _startAngle.y + _deltaAngle.y * t,
                                    _startAngle.z + _deltaAngle.z * t));
    }
    else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y)
    {
        _target->setRotation(_startAngle.x + _deltaAngle.x * t);
    }
    else
    {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * t);
    }
}

// MoveBy / MoveTo

// ---- movement, skew and jumps ----

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    return make(new (std::nothrow) MoveBy(),
                [&](MoveBy* a)
                {
                    a->initWithDuration(duration);
                    a->_positionDelta = deltaPosition;
                    return true;
                });
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y));
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // _startPosition is the base the movement is measured from; _previousPosition is what this
    // action last wrote, which lets update notice moves made by others.
    _previousPosition = _startPosition = target->getPosition();
}

void MoveBy::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    const Vec2& current = _target->getPosition();
    // Whatever else moved the node since the last update is added to the base, so several
    // movements can run together. If this action wrote 125 and the node is now at 130, the base
    // moves by 5 and the final position does too.
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    const Vec2 position(_startPosition.x + _positionDelta.x * t, _startPosition.y + _positionDelta.y * t);
    _target->setPosition(position);
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    return make(new (std::nothrow) MoveTo(),
                [&](MoveTo* a)
                {
                    a->initWithDuration(duration);
                    a->_endPosition = position;
                    return true;
                });
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

// The inherited update needs a relative move, so the distance is worked out at each start. clone
// copies _endPosition, not this derived value.
void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    const Vec2& position = target->getPosition();
    _positionDelta = Vec2(_endPosition.x - position.x, _endPosition.y - position.y);
}

// SkewTo

SkewTo* SkewTo::create(float duration, float skewX, float skewY)
{
    return make(new (std::nothrow) SkewTo(),
                [&](SkewTo* a)
                {
                    a->initWithDuration(duration);
                    a->_endSkewX = skewX;
                    a->_endSkewY = skewY;
                    return true;
                });
}

SkewTo* SkewTo::clone() const
{
    return create(_duration, _endSkewX, _endSkewY);
}

SkewTo* SkewTo::reverse() const
{
    return nullptr;
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The x skew is reduced by half a turn, the y skew by a whole one.
    _startSkewX = reduceAngle(target->getSkewX(), 180.0f);
    // Wrapped like a rotation, so the skew takes the shorter way to its end value.
    _deltaX = wrapDelta(_endSkewX - _startSkewX);
    _startSkewY = reduceAngle(target->getSkewY(), 360.0f);
    _deltaY = wrapDelta(_endSkewY - _startSkewY);
}

void SkewTo::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

// JumpBy / JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps)
{
    return make(new (std::nothrow) JumpBy(),
                [&](JumpBy* a)
                {
                    a->initWithDuration(duration);
                    a->_delta = delta;
                    a->_height = height;
                    // Negative counts are raised to zero; with zero jumps the hop term vanishes
                    // and the node slides in a straight line.
                    a->_jumps = std::max(jumps, 0);
                    return true;
                });
}

JumpBy* JumpBy::clone() const
{
    return create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const
{
    // The height keeps its sign because the hops still go the same way on the return trip.
    return create(_duration, Vec2(-_delta.x, -_delta.y), _height, _jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    // Progress within the current jump: with two jumps, t = 0.75 gives 1.5 and so 0.5. At t = 1
    // the product is a whole number, f is 0 and the node lands exactly on the delta.
    const float f = fmodf(t * static_cast<float>(_jumps), 1.0f);
    // The parabola 4h * f * (1 - f) is zero at both ends of a jump and reaches h at f = 0.5; the
    // straight climb of the delta is added to it.
    const float y = (1.0f - f) * (f * (_height * 4.0f)) + _delta.y * t;
    const float x = _delta.x * t;

    const Vec2& current = _target->getPosition();
    // Same handling of outside moves as in MoveBy::update.
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    const Vec2 position(_startPosition.x + x, _startPosition.y + y);
    _target->setPosition(position);
    _previousPosition = position;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return make(new (std::nothrow) JumpTo(),
                [&](JumpTo* a)
                {
                    a->initWithDuration(duration);
                    a->_endPosition = position;
                    a->_height = height;
                    a->_jumps = std::max(jumps, 0);
                    return true;
                });
}

JumpTo* JumpTo::clone() const
{
    return create(_duration, _endPosition, _height, _jumps);
}

JumpTo* JumpTo::reverse() const
{
    return nullptr;
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    // JumpBy::startWithTarget has to run first, since it fills _startPosition.
    _delta = Vec2(_endPosition.x - _startPosition.x, _endPosition.y - _startPosition.y);
}

// BezierBy / BezierTo

namespace
{
// ---- Bezier curves ----

float bezierAt(float a, float b, float c, float d, float t)
{
    // Cubic Bezier on one axis, where a and d are the end values and b and c the control values.
    // The four weights add up to 1, so t = 0 gives a and t = 1 gives d.
    const float u = 1.0f - t;
    return powf(u, 3.0f) * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + powf(t, 3.0f) * d;
}
} // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config)
{
    return make(new (std::nothrow) BezierBy(),
                [&](BezierBy* a)
                {
                    a->initWithDuration(duration);
                    a->_config = config;
                    return true;
                });
}

BezierBy* BezierBy::clone() const
{
    return create(_duration, _config);
}

// Runs the same curve backwards. The points are relative to the start, which is now the old end,
// so the end is subtracted and the control points swap places. An end of (100, 0) with controls
// (20, 50) and (80, 50) becomes (-100, 0) with (-20, 50) and (-80, 50).
BezierBy* BezierBy::reverse() const
{
    const Vec2& e = _config.endPosition;
    const Vec2& c1 = _config.controlPoint_1;
    const Vec2& c2 = _config.controlPoint_2;
    BezierConfig r;
    r.endPosition = Vec2(-e.x, -e.y);
    r.controlPoint_1 = Vec2(c2.x - e.x, c2.y - e.y);
    r.controlPoint_2 = Vec2(c1.x - e.x, c1.y - e.y);
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    // The curve starts at zero because the configured points are offsets from the start position.
    const float x =
        bezierAt(0.0f, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, t);
    const float y =
        bezierAt(0.0f, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, t);

    const Vec2& current = _target->getPosition();
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    const Vec2 position(_startPosition.x + x, _startPosition.y + y);
    _target->setPosition(position);
    _previousPosition = position;
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config)
{
    return make(new (std::nothrow) BezierTo(),
                [&](BezierTo* a)
                {
                    a->initWithDuration(duration);
                    a->_toConfig = config;
                    return true;
                });
}

BezierTo* BezierTo::clone() const
{
    return create(_duration, _toConfig);
}

BezierTo* BezierTo::reverse() const
{
    return nullptr;
}

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    const Vec2& s = _startPosition;
    // The absolute points stay in _toConfig and are turned into offsets afresh at each start, so
    // the action can be restarted from another position or cloned.
    _config.controlPoint_1 = Vec2(_toConfig.controlPoint_1.x - s.x, _toConfig.controlPoint_1.y - s.y);
    _config.controlPoint_2 = Vec2(_toConfig.controlPoint_2.x - s.x, _toConfig.controlPoint_2.y - s.y);
    _config.endPosition = Vec2(_toConfig.endPosition.x - s.x, _toConfig.endPosition.y - s.y);
}

// ScaleTo / ScaleBy

// ---- scale ----

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

ScaleTo* ScaleTo::create(float duration, float scale)
{
    return create(duration, scale, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    // With two factors the z scale is driven to 1, whatever it was before.
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ)
{
    return make(new (std::nothrow) ScaleTo(),
                [&](ScaleTo* a) { return a->initWithDuration(duration, scaleX, scaleY, scaleZ); });
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleTo* ScaleTo::reverse() const
{
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Absolute targets: a node at scale 2 sent to 3 gets a delta of 1. ScaleBy replaces these
    // deltas with its own.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t)
{
    if (_target == nullptr)
    {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleBy* ScaleBy::create(float duration, float factor)
{
    return create(duration, factor, factor, factor);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY)
{
    return create(duration, factorX, factorY, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY, float factorZ)
{
    return make(new (std::nothrow) ScaleBy(),
                [&](ScaleBy* a) { return a->initWithDuration(duration, factorX, factorY, factorZ); });
}

ScaleBy* ScaleBy::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const
{
    // The inverse factors undo the change: a factor of 4 is answered by 0.25. Each factor must be
    // non-zero for its inverse to be finite.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // The stored end values are factors here. A scale of 2 with a factor of 3 gives a delta of 2 *
    // 3 - 2 = 4 and ends at 6. This has to follow ScaleTo::startWithTarget, which reads the start
    // scales and writes absolute deltas.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// FadeTo / FadeIn / FadeOut

// ---- opacity and tint ----

FadeTo* FadeTo::create(float duration, GLubyte opacity)
{
    return make(new (std::nothrow) FadeTo(),
                [&](FadeTo* a)
                {
                    a->initWithDuration(duration);
                    a->_toOpacity = opacity;
                    return true;
                });
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const
{
    // The starting opacity belongs to a particular run, so no reverse can be built in advance.
    return nullptr;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr)
    {
        // Read at each start, so a fade begins at whatever opacity the node has then. FadeIn and
        // FadeOut partners also read this value later.
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float t)
{
    if (_target != nullptr)
    {
        _target->setOpacity(lerpByte(_fromOpacity, _toOpacity, t));
    }
}

FadeIn* FadeIn::create(float duration)
{
    return make(new (std::nothrow) FadeIn(),
                [&](FadeIn* a)
                {
                    a->initWithDuration(duration);
                    a->_toOpacity = 255;
                    return true;
                });
}

FadeIn::~FadeIn()
{
    releaseIfSet(_reverseAction);
}

void FadeIn::setReverseAction(FadeTo* partner)
{
    // Retained before the old partner is released, so setting the same partner twice does not
    // destroy it.
    retainIfSet(partner);
    releaseIfSet(_reverseAction);
    _reverseAction = partner;
}

FadeIn* FadeIn::clone() const
{
    // The partner is not copied, so a clone of a reversed fade goes to full opacity rather than to
    // the remembered value.
    return create(_duration);
}

// The fade-out keeps this action as its partner so that it can return to the opacity this one
// started from. The reference goes one way only, which avoids a retain cycle; const_cast is needed
// because retaining changes the object.
FadeTo* FadeIn::reverse() const
{
    FadeOut* action = FadeOut::create(_duration);
    if (action != nullptr)
    {
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

void FadeIn::startWithTarget(Node* target)
{
    // When made by FadeOut::reverse, the goal is the opacity at which that fade-out began: one
    // that started at 80 is undone back to 80, not 255. The partner must have been started before,
    // since its start records the value.
    _toOpacity = _reverseAction != nullptr ? _reverseAction->getFromOpacity() : 255;
    FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::create(float duration)
{
    return make(new (std::nothrow) FadeOut(),
                [&](FadeOut* a)
                {
                    a->initWithDuration(duration);
                    a->_toOpacity = 0;
                    return true;
                });
}

FadeOut::~FadeOut()
{
    releaseIfSet(_reverseAction);
}

void FadeOut::setReverseAction(FadeTo* partner)
{
    retainIfSet(partner);
    releaseIfSet(_reverseAction);
    _reverseAction = partner;
}

FadeOut* FadeOut::clone() const
{
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    FadeIn* action = FadeIn::create(_duration);
    if (action != nullptr)
    {
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

void FadeOut::startWithTarget(Node* target)
{
    // Mirrors FadeIn: a partner's starting opacity is the goal, and zero is used without one.
    _toOpacity = _reverseAction != nullptr ? _reverseAction->getFromOpacity() : 0;
    FadeTo::startWithTarget(target);
}

// TintTo

TintTo* TintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    return make(new (std::nothrow) TintTo(),
                [&](TintTo* a)
                {
                    a->initWithDuration(duration);
                    a->_to = Color3B(red, green, blue);
                    return true;
                });
}

TintTo* TintTo::clone() const
{
    return create(_duration, _to.r, _to.g, _to.b);
}

TintTo* TintTo::reverse() const
{
    return nullptr;
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr)
    {
        // The colour is taken at each start, so a tint that is run again continues from the node's
        // current colour.
        _from = target->getColor();
    }
}

void TintTo::update(float t)
{
    if (_target != nullptr)
    {
        // Each channel is interpolated by itself: red from 200 to 100 at t = 0.25 gives 175.
        _target->setColor(
            Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)));
    }
}

// DelayTime

// ---- delay ----

DelayTime* DelayTime::create(float duration)
{
    return make(new (std::nothrow) DelayTime(), [&](DelayTime* a) { return a->initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    // Waiting is the same in both directions, which lets a sequence containing delays be reversed.
    return create(_duration);
}

// Nothing to apply: the waiting comes from the duration, either on the base class clock or as a
// share of the enclosing composite's time.
void DelayTime::update(float /*t*/) {}

} // namespace engine
