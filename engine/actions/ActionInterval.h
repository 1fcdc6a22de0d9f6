#pragma once

#include <cstdarg>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace engine
{

// Base of the timed actions. The first step of a run delivers progress 0 whatever its time step and does not
// count that time; later steps accumulate and the run ends in the frame whose total reaches the duration.
class ActionInterval : public FiniteTimeAction
{
public:
    // A duration of exactly 0 is stored as FLT_EPSILON, so progress is always defined.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }
    bool isFirstTick() const { return _firstTick; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// The do-nothing action that completes a composite built from a single action. Its duration is exactly 0.
class ExtraAction : public FiniteTimeAction
{
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void update(float t) override;
    void step(float dt) override;

protected:
    ExtraAction() = default;
};

// Runs two actions one after the other; longer lists are folded from the left into nested pairs.
class Sequence : public ActionInterval
{
public:
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // Null-terminated list; null when the first action is null. One action is paired with an ExtraAction.
    static Sequence* create(FiniteTimeAction* first, ...);
    static Sequence* createWithVariableList(FiniteTimeAction* first, va_list args);
    // Null for an empty list.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);

    ~Sequence() override;

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

// Runs one action a number of times. Instant actions are run exactly `times` times.
class Repeat : public ActionInterval
{
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    ~Repeat() override;

    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    unsigned int getTimes() const { return _times; }

protected:
    Repeat() = default;

    unsigned int _times = 0;
    unsigned int _total = 0;
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Restarts an interval action whenever it finishes, carrying the overshoot into the next run. Never done:
// only a removal through the node ends it. Inside another composite it counts as lasting 0 s.
class RepeatForever : public ActionInterval
{
public:
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    bool initWithAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;

    ActionInterval* getInnerAction() const { return _innerAction; }

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;
};

// Runs two actions at the same time; the shorter side is padded with a delay so both last the whole spawn.
class Spawn : public ActionInterval
{
public:
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    static Spawn* create(FiniteTimeAction* first, ...);
    static Spawn* createWithVariableList(FiniteTimeAction* first, va_list args);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);

    ~Spawn() override;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Turns to an absolute angle the shortest way round.
class RotateTo : public ActionInterval
{
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, float angleX, float angleY);
    static RotateTo* create(float duration, const Vec3& angles);

    RotateTo* clone() const override;
    // No reverse: null.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

class RotateBy : public ActionInterval
{
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Moves add to whatever else moves the node meanwhile instead of overwriting it.
class MoveBy : public ActionInterval
{
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec2 _positionDelta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class MoveTo : public MoveBy
{
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec2 _endPosition;
};

class SkewTo : public ActionInterval
{
public:
    static SkewTo* create(float duration, float skewX, float skewY);

    SkewTo* clone() const override;
    // No reverse: null.
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SkewTo() = default;

    float _startSkewX = 0.0f;
    float _startSkewY = 0.0f;
    float _endSkewX = 0.0f;
    float _endSkewY = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

// A move by `delta` in `jumps` parabolic hops of `height`. A negative count is taken as 0 (a plain move).
class JumpBy : public ActionInterval
{
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPosition;
};

class JumpTo : public JumpBy
{
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    // No reverse: null.
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    Vec2 _endPosition;
};

struct BezierConfig
{
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

// A cubic Bezier path; the configuration is relative to the start position.
class BezierBy : public ActionInterval
{
public:
    static BezierBy* create(float duration, const BezierConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

// A cubic Bezier path through absolute points.
class BezierTo : public BezierBy
{
public:
    static BezierTo* create(float duration, const BezierConfig& config);

    BezierTo* clone() const override;
    // No reverse: null.
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    BezierTo() = default;

    BezierConfig _toConfig;
};

class ScaleTo : public ActionInterval
{
public:
    static ScaleTo* create(float duration, float scale);
    // The z scale goes to 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    // No reverse: null.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;
    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    float _scaleX = 0.0f;
    float _scaleY = 0.0f;
    float _scaleZ = 0.0f;
    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

// Scales by factors of the start scale.
class ScaleBy : public ScaleTo
{
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);
    static ScaleBy* create(float duration, float factorX, float factorY, float factorZ);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

class FadeTo : public ActionInterval
{
public:
    static FadeTo* create(float duration, GLubyte opacity);

    FadeTo* clone() const override;
    // No reverse: null.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    GLubyte getFromOpacity() const { return _fromOpacity; }
    GLubyte getToOpacity() const { return _toOpacity; }

protected:
    FadeTo() = default;

    GLubyte _toOpacity = 0;
    GLubyte _fromOpacity = 0;
};

// The reverse of a fade-in is a fade-out back to where the fade-in started; it holds a reference to the
// fade-in for that, so the forward fade may go away first.
class FadeIn : public FadeTo
{
public:
    static FadeIn* create(float duration);

    ~FadeIn() override;

    FadeIn* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Retained; null clears it.
    void setReverseAction(FadeTo* partner);

protected:
    FadeIn() = default;

    FadeTo* _reverseAction = nullptr;
};

class FadeOut : public FadeTo
{
public:
    static FadeOut* create(float duration);

    ~FadeOut() override;

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Retained; null clears it.
    void setReverseAction(FadeTo* partner);

protected:
    FadeOut() = default;

    FadeTo* _reverseAction = nullptr;
};

class TintTo : public ActionInterval
{
public:
    static TintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);

    TintTo* clone() const override;
    // No reverse: null.
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;

    Color3B _to;
    Color3B _from;
};

class DelayTime : public ActionInterval
{
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

} // namespace engine
