/*
 * Implements eases as wrappers around an interval action: update bends the progress t with a curve
 * from tweenfunc and passes the result to the inner action, while start and stop are forwarded.
 * Each create goes through wrap, which initialises the ease, takes a reference on the inner action
 * and autoreleases the result. clone and reverse build a new ease around a copied or reversed
 * inner action. When reversed, the elastic, exponential, sine, bounce and back eases swap In for
 * Out; the quadratic, quartic, quintic, circle and cubic ones keep their class.
 */
#include "engine/actions/ActionEase.h"

#include <new>

#include "engine/actions/TweenFunction.h"

namespace engine
{

namespace
{
// Wraps `action` in a new ease of the object's class; null (the object deleted) when that fails.
template <typename T> T* wrap(T* ease, ActionInterval* action)
{
    // The callers pass the result of a nothrow new, which is null when memory runs out; that null
    // goes straight back to whoever called create.
    if (ease == nullptr)
    {
        return nullptr;
    }
    if (!ease->initWithAction(action))
    {
        // The object is not in the autorelease pool yet, so it can be deleted directly. After
        // autorelease the pool would still hold a pointer to it.
        delete ease;
        return nullptr;
    }
    // The caller gets an object it does not own and must retain it to keep it beyond the next
    // clearing of the pool.
    ease->autorelease();
    return ease;
}

// Lets a null inner action pass through. If there is no inner action, or its clone() gives null,
// create receives null, wrap deletes the new ease, and the outer clone() returns null instead of a
// half-built object.
ActionInterval* cloneOf(ActionInterval* action)
{
    return action != nullptr ? action->clone() : nullptr;
}

// Works like cloneOf: an inner action whose reverse() gives null makes the reverse() of the whole
// ease null, so callers have to test the result.
ActionInterval* reverseOf(ActionInterval* action)
{
    return action != nullptr ? action->reverse() : nullptr;
}
} // namespace

// ActionEase

ActionEase::~ActionEase()
{
    // Null here when initWithAction failed or never ran, as for an ease that wrap deletes.
    if (_inner != nullptr)
    {
        _inner->release();
    }
}

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (action == nullptr)
    {
        return false;
    }
    // The ease runs exactly as long as its inner action: a 2 s move gives a 2 s ease. The length
    // is read once, so a later setDuration on the inner action does not reach the ease.
    if (!ActionInterval::initWithDuration(action->getDuration()))
    {
        return false;
    }
    // Retaining before releasing matters when the same action is passed in again: releasing first
    // could destroy it while it is still about to be stored.
    action->retain();
    // Only a repeated initialisation finds an older inner action here; its reference is given back
    // before the pointer is overwritten.
    if (_inner != nullptr)
    {
        _inner->release();
    }
    _inner = action;
    return true;
}

// The base class has no factory to copy itself with, so it answers null; the concrete eases
// override both this and reverse().
ActionEase* ActionEase::clone() const
{
    return nullptr;
}

ActionEase* ActionEase::reverse() const
{
    return nullptr;
}

void ActionEase::startWithTarget(Node* target)
{
    // The base start comes first because the inner action is given the member _target, which
    // Action::startWithTarget sets, and not the argument.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_target);
}

void ActionEase::stop()
{
    // Undoes the start in the opposite order: the inner action is stopped first, then the ease
    // gives up its own target.
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    // Without a curve the progress goes through unchanged, so a plain ActionEase would run its
    // inner action linearly.
    _inner->update(t);
}

ActionInterval* ActionEase::getInnerAction()
{
    // The ease keeps its reference; a caller that wants the action to outlive the ease must retain
    // it.
    return _inner;
}

// Rate eases

#define QX_EASE_RATE_IMPL(NAME, CURVE, REVERSE_RATE)                                                         \
    NAME* NAME::create(ActionInterval* action, float rate)                                                   \
    {                                                                                                        \
        NAME* ease = wrap(new (std::nothrow) NAME(), action);                                                \
        if (ease != nullptr)                                                                                 \
        {                                                                                                    \
            ease->_rate = rate;                                                                              \
        }                                                                                                    \
        return ease;                                                                                         \
    }                                                                                                        \
    NAME* NAME::clone() const                                                                                \
    {                                                                                                        \
        return NAME::create(cloneOf(_inner), _rate);                                                         \
    }                                                                                                        \
    NAME* NAME::reverse() const                                                                              \
    {                                                                                                        \
        return NAME::create(reverseOf(_inner), REVERSE_RATE);                                                \
    }                                                                                                        \
    void NAME::update(float t)                                                                               \
    {                                                                                                        \
        _inner->update(tweenfunc::CURVE(t, _rate));                                                          \
    }

// The third argument is pasted in as an expression and reads _rate of the ease being reversed. An
// EaseIn or EaseOut of rate 2 therefore reverses to the same class with rate 0.5, and reversing
// that gives 2 again, while EaseInOut keeps its rate. create stores the rate only after wrap
// succeeds, because initWithAction knows nothing of it.
QX_EASE_RATE_IMPL(EaseIn, easeIn, 1.0f / _rate)
QX_EASE_RATE_IMPL(EaseOut, easeOut, 1.0f / _rate)
QX_EASE_RATE_IMPL(EaseInOut, easeInOut, _rate)
#undef QX_EASE_RATE_IMPL

// Elastic eases

#define QX_EASE_ELASTIC_IMPL(NAME, CURVE, REVERSE)                                                           \
    NAME* NAME::create(ActionInterval* action)                                                               \
    {                                                                                                        \
        return NAME::create(action, 0.3f);                                                                   \
    }                                                                                                        \
    NAME* NAME::create(ActionInterval* action, float period)                                                 \
    {                                                                                                        \
        NAME* ease = wrap(new (std::nothrow) NAME(), action);                                                \
        if (ease != nullptr)                                                                                 \
        {                                                                                                    \
            ease->_period = period;                                                                          \
        }                                                                                                    \
        return ease;                                                                                         \
    }                                                                                                        \
    NAME* NAME::clone() const                                                                                \
    {                                                                                                        \
        return NAME::create(cloneOf(_inner), _period);                                                       \
    }                                                                                                        \
    EaseElastic* NAME::reverse() const                                                                       \
    {                                                                                                        \
        return REVERSE::create(reverseOf(_inner), _period);                                                  \
    }                                                                                                        \
    void NAME::update(float t)                                                                               \
    {                                                                                                        \
        _inner->update(tweenfunc::CURVE(t, _period));                                                        \
    }

QX_EASE_ELASTIC_IMPL(EaseElasticIn, elasticEaseIn, EaseElasticOut)
QX_EASE_ELASTIC_IMPL(EaseElasticOut, elasticEaseOut, EaseElasticIn)
QX_EASE_ELASTIC_IMPL(EaseElasticInOut, elasticEaseInOut, EaseElasticInOut)
#undef QX_EASE_ELASTIC_IMPL

// Plain eases

#define QX_EASE_IMPL(NAME, CURVE, REVERSE)                                                                   \
    NAME* NAME::create(ActionInterval* action)                                                               \
    {                                                                                                        \
        return wrap(new (std::nothrow) NAME(), action);                                                      \
    }                                                                                                        \
    NAME* NAME::clone() const                                                                                \
    {                                                                                                        \
        return NAME::create(cloneOf(_inner));                                                                \
    }                                                                                                        \
    ActionEase* NAME::reverse() const                                                                        \
    {                                                                                                        \
        return REVERSE::create(reverseOf(_inner));                                                           \
    }                                                                                                        \
    void NAME::update(float t)                                                                               \
    {                                                                                                        \
        _inner->update(tweenfunc::CURVE(t));                                                                 \
    }

QX_EASE_IMPL(EaseExponentialIn, expoEaseIn, EaseExponentialOut)
QX_EASE_IMPL(EaseExponentialOut, expoEaseOut, EaseExponentialIn)
QX_EASE_IMPL(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut)
QX_EASE_IMPL(EaseSineIn, sineEaseIn, EaseSineOut)
QX_EASE_IMPL(EaseSineOut, sineEaseOut, EaseSineIn)
QX_EASE_IMPL(EaseSineInOut, sineEaseInOut, EaseSineInOut)
QX_EASE_IMPL(EaseBounceIn, bounceEaseIn, EaseBounceOut)
QX_EASE_IMPL(EaseBounceOut, bounceEaseOut, EaseBounceIn)
QX_EASE_IMPL(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut)
QX_EASE_IMPL(EaseBackIn, backEaseIn, EaseBackOut)
QX_EASE_IMPL(EaseBackOut, backEaseOut, EaseBackIn)
QX_EASE_IMPL(EaseBackInOut, backEaseInOut, EaseBackInOut)
QX_EASE_IMPL(EaseQuadraticActionIn, quadEaseIn, EaseQuadraticActionIn)
QX_EASE_IMPL(EaseQuadraticActionOut, quadEaseOut, EaseQuadraticActionOut)
QX_EASE_IMPL(EaseQuadraticActionInOut, quadEaseInOut, EaseQuadraticActionInOut)
QX_EASE_IMPL(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn)
QX_EASE_IMPL(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut)
QX_EASE_IMPL(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn)
QX_EASE_IMPL(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut)
QX_EASE_IMPL(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut)
QX_EASE_IMPL(EaseCircleActionIn, circEaseIn, EaseCircleActionIn)
QX_EASE_IMPL(EaseCircleActionOut, circEaseOut, EaseCircleActionOut)
QX_EASE_IMPL(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut)
QX_EASE_IMPL(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn)
QX_EASE_IMPL(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut)
QX_EASE_IMPL(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut)
#undef QX_EASE_IMPL

// Bezier ease

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    // The four control values are still 0 in the returned ease, so they must be set before its
    // first update.
    return wrap(new (std::nothrow) EaseBezierAction(), action);
}

// Values are stored as given, with no range check. In a cubic Bezier p0 is the value at t = 0 and
// p3 the value at t = 1, so 0 and 1 there take the inner action from its start to its end.
void EaseBezierAction::setBezierParameters(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const
{
    EaseBezierAction* ease = EaseBezierAction::create(cloneOf(_inner));
    // create does not know the control values, so they are carried over by hand; without this the
    // copy would run with four zeros.
    if (ease != nullptr)
    {
        ease->setBezierParameters(_p0, _p1, _p2, _p3);
    }
    return ease;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    EaseBezierAction* ease = EaseBezierAction::create(reverseOf(_inner));
    // Null when the inner action is missing or cannot be reversed.
    if (ease != nullptr)
    {
        ease->setBezierParameters(_p3, _p2, _p1, _p0);
    }
    return ease;
}

void EaseBezierAction::update(float t)
{
    // t is the curve parameter itself; no time coordinate is solved for. With control values 0, 0,
    // 1, 1 and t = 0.25 the cubic gives 3 * 0.75 * 0.0625 + 0.015625 = 0.15625, and that is the
    // progress the inner action sees.
    _inner->update(tweenfunc::bezierValue(_p0, _p1, _p2, _p3, t));
}

} // namespace engine
