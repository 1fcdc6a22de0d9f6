/*
 * Computes easing curves that map a normalised time to a progress value. tweenTo picks the curve
 * by type and passes extra parameters only to the elastic and custom types; the rate-based
 * functions are called directly. The functions keep no state and do not clamp time, so callers are
 * responsible for its range. Most in-out curves double the time to u and join two half-height
 * pieces at 0.5. Back and elastic curves leave the range 0 to 1 on purpose, so results must not be
 * assumed to lie within it.
 */
#include "engine/actions/TweenFunction.h"

#include <cmath>

namespace engine
{
namespace tweenfunc
{

namespace
{
const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
const float kTwoPi = 6.2831855f;
// Used by tweenTo when no parameters are given, and as the base of the 0.45 that elasticEaseInOut
// puts in place of a zero period.
const float kDefaultPeriod = 0.3f;
} // namespace

float tweenTo(float time, TweenType type, const float* params)
{
    switch (type)
    {
    case CustomEasing:
        return customEase(time, params);
    case Linear:
        return linear(time);
    case SineEaseIn:
        return sineEaseIn(time);
    case SineEaseOut:
        return sineEaseOut(time);
    case SineEaseInOut:
        return sineEaseInOut(time);
    case QuadEaseIn:
        return quadEaseIn(time);
    case QuadEaseOut:
        return quadEaseOut(time);
    case QuadEaseInOut:
        return quadEaseInOut(time);
    case CubicEaseIn:
        return cubicEaseIn(time);
    case CubicEaseOut:
        return cubicEaseOut(time);
    case CubicEaseInOut:
        return cubicEaseInOut(time);
    case QuartEaseIn:
        return quartEaseIn(time);
    case QuartEaseOut:
        return quartEaseOut(time);
    case QuartEaseInOut:
        return quartEaseInOut(time);
    case QuintEaseIn:
        return quintEaseIn(time);
    case QuintEaseOut:
        return quintEaseOut(time);
    case QuintEaseInOut:
        return quintEaseInOut(time);
    case ExpoEaseIn:
        return expoEaseIn(time);
    case ExpoEaseOut:
        return expoEaseOut(time);
    case ExpoEaseInOut:
        return expoEaseInOut(time);
    case CircEaseIn:
        return circEaseIn(time);
    case CircEaseOut:
        return circEaseOut(time);
    case CircEaseInOut:
        return circEaseInOut(time);
    case ElasticEaseIn:
        // A non-null params must hold at least one float for the elastic types, as element 0 is
        // read without any further check.
        return elasticEaseIn(time, params != nullptr ? params[0] : kDefaultPeriod);
    case ElasticEaseOut:
        return elasticEaseOut(time, params != nullptr ? params[0] : kDefaultPeriod);
    case ElasticEaseInOut:
        return elasticEaseInOut(time, params != nullptr ? params[0] : kDefaultPeriod);
    case BackEaseIn:
        return backEaseIn(time);
    case BackEaseOut:
        return backEaseOut(time);
    case BackEaseInOut:
        return backEaseInOut(time);
    case BounceEaseIn:
        return bounceEaseIn(time);
    case BounceEaseOut:
        return bounceEaseOut(time);
    case BounceEaseInOut:
        return bounceEaseInOut(time);
    }
    // The switch has no default, so a value cast from outside the enum ends up here.
    return sineEaseInOut(time);
}

float linear(float time)
{
    return time;
}

float sineEaseIn(float time)
{
    return 1.0f - cosf(time * kHalfPi);
}

float sineEaseOut(float time)
{
    return sinf(time * kHalfPi);
}

// Half a cosine wave, flipped and scaled: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with no slope at
// either end.
float sineEaseInOut(float time)
{
    return -0.5f * (cosf(kPi * time) - 1.0f);
}

float quadEaseIn(float time)
{
    return time * time;
}

float quadEaseOut(float time)
{
    return -time * (time - 2.0f);
}

float quadEaseInOut(float time)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * u * u;
    }
    // The second half is a downward parabola continuing from 0.5. For time 0.75, u is 1.5 and v is
    // 0.5, giving 0.875, which mirrors the 0.125 at time 0.25.
    const float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float cubicEaseIn(float time)
{
    return time * time * time;
}

float cubicEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * v + 1.0f;
}

float cubicEaseInOut(float time)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * u * u * u;
    }
    // v runs from -1 to 0 here, so the cube climbs from -1 to 0 and the result from 0.5 to 1. Time
    // 0.75 gives v = -0.5 and 0.9375.
    const float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float quartEaseIn(float time)
{
    return time * time * time * time;
}

float quartEaseOut(float time)
{
    const float v = time - 1.0f;
    return -(v * v * v * v - 1.0f);
}

float quartEaseInOut(float time)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * u * u * u * u;
    }
    const float v = u - 2.0f;
    // An even power loses the sign of v, so the term is negated here, unlike in the cubic and
    // quintic versions. Time 0.75 gives 0.96875.
    return -0.5f * (v * v * v * v - 2.0f);
}

float quintEaseIn(float time)
{
    return time * time * time * time * time;
}

float quintEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quintEaseInOut(float time)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * u * u * u * u * u;
    }
    const float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

float expoEaseIn(float time)
{
    // Time 0 is handled apart because the formula would give 2^-10 - 0.001, slightly below zero.
    return time == 0.0f ? 0.0f : exp2f(10.0f * (time - 1.0f)) - 0.001f;
}

float expoEaseOut(float time)
{
    // Without the special case, time 1 would give 1 - 2^-10, about 0.999, and the motion would
    // stop short of its end.
    return time == 1.0f ? 1.0f : 1.0f - exp2f(-10.0f * time);
}

float expoEaseInOut(float time)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        // At time 0 this gives 2^-11, about 0.0005, and the other branch ends the same distance
        // below 1.
        return 0.5f * exp2f(10.0f * (u - 1.0f));
    }
    return 0.5f * (2.0f - exp2f(-10.0f * (u - 1.0f)));
}

float circEaseIn(float time)
{
    // Time must stay within -1 to 1, or the root of a negative number gives NaN. For 0.6, the root
    // of 0.64 is 0.8 and the result 0.2.
    const float inside = 1.0f - time * time;
    return -static_cast<float>(std::sqrt(static_cast<double>(inside)) - 1.0);
}

float circEaseOut(float time)
{
    const float v = time - 1.0f;
    return sqrtf(1.0f - v * v);
}

float circEaseInOut(float time)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        const float inside = 1.0f - u * u;
        return static_cast<float>(-0.5 * (std::sqrt(static_cast<double>(inside)) - 1.0));
    }
    const float v = u - 2.0f;
    const float inside = 1.0f - v * v;
    return static_cast<float>(0.5 * (std::sqrt(static_cast<double>(inside)) + 1.0));
}

float elasticEaseIn(float time, float period)
{
    // The ends are returned exactly, because the decaying wave is not quite zero at its far end.
    if (time == 0.0f || time == 1.0f)
    {
        return time;
    }
    const float v = time - 1.0f;
    // A quarter-period shift puts the wave at its peak when v is 0, so the curve arrives at 1 as
    // time reaches 1.
    const float s = -0.25f * period;
    return exp2f(10.0f * v) * sinf(2.0f * ((v + s) * -kPi) / period);
}

float elasticEaseOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
    {
        return time;
    }
    return exp2f(-10.0f * time) * sinf(2.0f * ((time - 0.25f * period) * kPi) / period) + 1.0f;
}

float elasticEaseInOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
    {
        return time;
    }
    const float q = period == 0.0f ? kDefaultPeriod * 1.5f : period;
    const float v = time * 2.0f - 1.0f;
    // With the quarter-period shift the sine is -1 at v = 0, so both branches give 0.5 there and
    // join without a jump.
    const float s = q / 4.0f;
    if (v < 0.0f)
    {
        return -0.5f * exp2f(10.0f * v) * sinf((v - s) * kTwoPi / q);
    }
    return exp2f(-10.0f * v) * sinf((v - s) * kTwoPi / q) * 0.5f + 1.0f;
}

float backEaseIn(float time)
{
    const float overshoot = 1.70158f;
    // The negative term wins early on, so the curve first pulls back to about -0.1 near time 0.42
    // before it rises to 1.
    return time * time * ((overshoot + 1.0f) * time - overshoot);
}

float backEaseOut(float time)
{
    const float overshoot = 1.70158f;
    const float v = time - 1.0f;
    return v * v * ((overshoot + 1.0f) * v + overshoot) + 1.0f;
}

float backEaseInOut(float time)
{
    // Each half is scaled down by 2, which would also halve the pull-back; the larger constant
    // keeps it at about 0.1.
    const float overshoot = 1.70158f * 1.525f;
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        return (u * u * ((overshoot + 1.0f) * u - overshoot)) / 2.0f;
    }
    const float v = u - 2.0f;
    return (v * v * ((overshoot + 1.0f) * v + overshoot)) / 2.0f + 1.0f;
}

// Four parabolas of equal steepness form the bounces. 7.5625 is 2.75 squared, so the first reaches
// 1 exactly at 1 / 2.75; the later ones dip to 0.75, 0.9375 and 0.984375. Time 0.5 falls in the
// second and gives 0.765625.
float bounceEaseOut(float time)
{
    const double wide = time;
    if (wide < 1.0 / 2.75)
    {
        return 7.5625f * time * time;
    }
    if (wide < 2.0 / 2.75)
    {
        const float v = time - 1.5f / 2.75f;
        return 7.5625f * v * v + 0.75f;
    }
    if (wide < 2.5 / 2.75)
    {
        const float v = time - 2.25f / 2.75f;
        return 7.5625f * v * v + 0.9375f;
    }
    const float v = time - 2.625f / 2.75f;
    return 7.5625f * v * v + 0.984375f;
}

float bounceEaseIn(float time)
{
    // Ease-out run backwards and upside down, so the small bounces come first.
    return 1.0f - bounceEaseOut(1.0f - time);
}

float bounceEaseInOut(float time)
{
    if (time < 0.5f)
    {
        return (1.0f - bounceEaseOut(1.0f - time * 2.0f)) * 0.5f;
    }
    return bounceEaseOut(time * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float easeIn(float time, float rate)
{
    return powf(time, rate);
}

// The inverse of easeIn at the same rate: with rate 2, easeIn turns 0.5 into 0.25 and this turns
// 0.25 back into 0.5. The rate must not be 0.
float easeOut(float time, float rate)
{
    return powf(time, 1.0f / rate);
}

float easeInOut(float time, float rate)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * powf(u, rate);
    }
    // Mirrors the first half around the middle: with rate 2, time 0.25 gives 0.125 and 0.75 gives
    // 0.875.
    return 1.0f - 0.5f * powf(2.0f - u, rate);
}

float bezierValue(float p0, float p1, float p2, float p3, float t)
{
    const float u = 1.0f - t;
    // The four weights add up to 1; t = 0 gives p0 and t = 1 gives p3.
    return powf(u, 3.0f) * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + powf(t, 3.0f) * p3;
}

float customEase(float time, const float* params)
{
    if (params == nullptr)
    {
        return time;
    }
    // Reads up to element 7, so params must hold eight floats. The result starts at params[1] and
    // ends at params[7], whatever those are.
    return bezierValue(params[1], params[3], params[5], params[7], time);
}

} // namespace tweenfunc
} // namespace engine
