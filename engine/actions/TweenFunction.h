#pragma once

namespace engine
{
namespace tweenfunc
{

enum TweenType : int
{
    CustomEasing = -1,
    Linear = 0,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    QuadEaseIn,
    QuadEaseOut,
    QuadEaseInOut,
    CubicEaseIn,
    CubicEaseOut,
    CubicEaseInOut,
    QuartEaseIn,
    QuartEaseOut,
    QuartEaseInOut,
    QuintEaseIn,
    QuintEaseOut,
    QuintEaseInOut,
    ExpoEaseIn,
    ExpoEaseOut,
    ExpoEaseInOut,
    CircEaseIn,
    CircEaseOut,
    CircEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut,
};

// Pure easing curves over a normalised time (0 at the start, 1 at the end), single precision throughout.
// `params` may be null: the elastic types read their period from element 0 (0.3 without one), CustomEasing
// reads the y values of four Bezier control points (x0, y0, ..., x3, y3). Unknown types ease sine in-out.
float tweenTo(float time, TweenType type, const float* params);

float linear(float time);

float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);

float quadEaseIn(float time);
float quadEaseOut(float time);
float quadEaseInOut(float time);

float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);

float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);

float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);

// expoEaseIn(1) is 0.999 and expoEaseInOut misses both ends slightly; layouts are authored against that.
float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);

float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);

float elasticEaseIn(float time, float period);
float elasticEaseOut(float time, float period);
// A period of 0 runs with 0.45.
float elasticEaseInOut(float time, float period);

float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);

float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

// The power curves of the rate eases.
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);

// One coordinate of a cubic Bezier curve at parameter t.
float bezierValue(float p0, float p1, float p2, float p3, float t);
// The y coordinate of the curve through params at parameter t (x is not solved for); null returns t.
float customEase(float time, const float* params);

} // namespace tweenfunc
} // namespace engine
