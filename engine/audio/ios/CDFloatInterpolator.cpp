/*
 * Evaluates one of three curves between two stored values; t is limited at the upper end only.
 */
#include "engine/audio/ios/CDFloatInterpolator.h"

#include <cmath>

CDFloatInterpolator::CDFloatInterpolator(int type, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(type)
{
}

float CDFloatInterpolator::interpolate(float t) const
{
    if (t >= 1.0f)
        return _end;
    const float delta = _end - _start;
    switch (_interpolationType)
    {
    case kIT_Linear:
        return _start + delta * t;
    case kIT_SCurve:
    {
        const double td = t;
        // For t = 0.25 this is 0.0625 × 2.5 = 0.15625 of the way.
        return static_cast<float>(_start + delta * (td * td * (3.0 - 2.0 * td)));
    }
    case kIT_Exponential:
        if (_end > _start)
        {
            // Slow start: t = 0.5 gives 0.03125 - 0.001 = 0.03025. Zero is handled apart so the
            // curve begins exactly at _start.
            const float bracket = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            return _start + delta * bracket;
        }
        // Fast start: t = 0.5 already covers 1 - 0.03125 = 0.96875 of the way.
        return _start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}
