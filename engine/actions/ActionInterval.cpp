#include "engine/actions/ActionInterval.h"

#include <cfloat>
#include <cmath>

namespace engine
{

bool ActionInterval::initWithDuration(float duration)
{
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt)
{
    if (_firstTick)
    {
        _firstTick = false;
        _elapsed = 0.0f;
    }
    else
    {
        _elapsed += dt;
    }

    float t = _elapsed / (_duration < FLT_EPSILON ? FLT_EPSILON : _duration);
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
