/*
 * Declares interval actions that bend the time of another action. ActionEase owns the link to the
 * inner action and forwards start, stop and update; the classes between it and the concrete eases
 * add a rate or a period, or just a common type. Macros declare most concrete eases, which differ
 * in their curve and in what they reverse to. Objects come from the static create functions, since
 * the constructors are protected, and a null result has to be expected from create, clone and
 * reverse.
 */
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine
{

// Runs an inner interval action on a reshaped time line: each update passes curve(t) to the inner action.
// The curve's value is not clamped, so overshooting curves reach the inner action outside 0..1.
class ActionEase : public ActionInterval
{
public:
    // Gives back the reference on the inner action that initWithAction took.
    ~ActionEase() override;

    // Takes the inner action's duration; false (nothing stored) for a null inner action.
    bool initWithAction(ActionInterval* action);

    // Both return null in this class, so a new ease has to override them to be copied or reversed.
    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    // Start, stop and update use the inner action without testing it, so they may run only after
    // initWithAction has returned true. The create functions ensure this by returning null
    // otherwise.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    // The pointer is borrowed and stays valid only as long as the ease holds that action.
    virtual ActionInterval* getInnerAction();

protected:
    ActionEase() = default;

    // Retained while set; null until initWithAction succeeds.
    ActionInterval* _inner = nullptr;
};

// An ease with a rate (the power of its curve).
class EaseRateAction : public ActionEase
{
public:
    // update reads the rate on every call, so a change during a run takes effect at the next
    // update and can make the inner action jump.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;

    // A placeholder: the generated create functions overwrite it with their rate argument.
    float _rate = 0.0f;
};

// Common base of the elastic eases. Their reverse() returns this type because In and Out turn into
// each other, so the result is not of the caller's own class.
class EaseElastic : public ActionEase
{
public:
    float getPeriod() const { return _period; }
    // Like the rate, it is read at each update; clone and reverse pass on the value current at
    // that moment.
    void setPeriod(float period) { _period = period; }

protected:
    EaseElastic() = default;

    // Matches the period of the one-argument factory; create sets it again in either form.
    float _period = 0.3f;
};

// Adds no data or behaviour; it lets code treat the bounce eases as one kind.
class EaseBounce : public ActionEase
{
protected:
    EaseBounce() = default;
};

// Here reverse() can return the class itself, because a rate ease reverses to its own class with
// another rate. The macro ends the class with its own semicolon, so the uses below carry none.
#define QX_EASE_RATE_CLASS(NAME)                                                                             \
    class NAME : public EaseRateAction                                                                       \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* create(ActionInterval* action, float rate);                                             \
        NAME* clone() const override;                                                                        \
        NAME* reverse() const override;                                                                      \
        void update(float t) override;                                                                       \
                                                                                                             \
    protected:                                                                                               \
        NAME() = default;                                                                                    \
    };

// Each name needs a matching implementation line in the source file, which defines create, clone,
// reverse and update; a name listed only here fails at link time once it is used.
QX_EASE_RATE_CLASS(EaseIn)
QX_EASE_RATE_CLASS(EaseOut)
QX_EASE_RATE_CLASS(EaseInOut)
#undef QX_EASE_RATE_CLASS

// Elastic eases: the one-argument factory uses the period 0.3.
#define QX_EASE_ELASTIC_CLASS(NAME, REVERSE)                                                                 \
    class REVERSE;                                                                                           \
    class NAME : public EaseElastic                                                                          \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* create(ActionInterval* action);                                                         \
        static NAME* create(ActionInterval* action, float period);                                           \
        NAME* clone() const override;                                                                        \
        EaseElastic* reverse() const override;                                                               \
        void update(float t) override;                                                                       \
                                                                                                             \
    protected:                                                                                               \
        NAME() = default;                                                                                    \
    };

QX_EASE_ELASTIC_CLASS(EaseElasticIn, EaseElasticOut)
QX_EASE_ELASTIC_CLASS(EaseElasticOut, EaseElasticIn)
QX_EASE_ELASTIC_CLASS(EaseElasticInOut, EaseElasticInOut)
#undef QX_EASE_ELASTIC_CLASS

#define QX_EASE_CLASS(NAME, BASE)                                                                            \
    class NAME : public BASE                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* create(ActionInterval* action);                                                         \
        NAME* clone() const override;                                                                        \
        ActionEase* reverse() const override;                                                                \
        void update(float t) override;                                                                       \
                                                                                                             \
    protected:                                                                                               \
        NAME() = default;                                                                                    \
    };

QX_EASE_CLASS(EaseExponentialIn, ActionEase)
QX_EASE_CLASS(EaseExponentialOut, ActionEase)
QX_EASE_CLASS(EaseExponentialInOut, ActionEase)
QX_EASE_CLASS(EaseSineIn, ActionEase)
QX_EASE_CLASS(EaseSineOut, ActionEase)
QX_EASE_CLASS(EaseSineInOut, ActionEase)
QX_EASE_CLASS(EaseBounceIn, EaseBounce)
QX_EASE_CLASS(EaseBounceOut, EaseBounce)
QX_EASE_CLASS(EaseBounceInOut, EaseBounce)
QX_EASE_CLASS(EaseBackIn, ActionEase)
QX_EASE_CLASS(EaseBackOut, ActionEase)
QX_EASE_CLASS(EaseBackInOut, ActionEase)
QX_EASE_CLASS(EaseQuadraticActionIn, ActionEase)
QX_EASE_CLASS(EaseQuadraticActionOut, ActionEase)
QX_EASE_CLASS(EaseQuadraticActionInOut, ActionEase)
QX_EASE_CLASS(EaseQuarticActionIn, ActionEase)
QX_EASE_CLASS(EaseQuarticActionInOut, ActionEase)
QX_EASE_CLASS(EaseQuinticActionIn, ActionEase)
QX_EASE_CLASS(EaseQuinticActionOut, ActionEase)
QX_EASE_CLASS(EaseQuinticActionInOut, ActionEase)
QX_EASE_CLASS(EaseCircleActionIn, ActionEase)
QX_EASE_CLASS(EaseCircleActionOut, ActionEase)
QX_EASE_CLASS(EaseCircleActionInOut, ActionEase)
QX_EASE_CLASS(EaseCubicActionIn, ActionEase)
QX_EASE_CLASS(EaseCubicActionOut, ActionEase)
QX_EASE_CLASS(EaseCubicActionInOut, ActionEase)
#undef QX_EASE_CLASS

// Eases along one coordinate of a cubic Bezier curve; set the control values right after creating it.
class EaseBezierAction : public ActionEase
{
public:
    // Returns null for a null action, as the other factories do.
    static EaseBezierAction* create(ActionInterval* action);

    // May also be called during a run: the next update uses the new values. Nothing requires them
    // to lie within 0..1 or to rise.
    virtual void setBezierParameters(float p0, float p1, float p2, float p3);

    // Copies the control values as well as the inner action.
    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;
    void update(float t) override;

protected:
    EaseBezierAction() = default;

    // While all four are 0, a cubic Bezier is 0 at every t, so the inner action would be held at
    // its start for the whole run.
    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

} // namespace engine
