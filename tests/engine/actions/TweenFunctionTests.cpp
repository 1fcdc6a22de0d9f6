/*
 * Compares the engine's float easing curves with formulas written out here in double precision.
 * One table ties each curve to its name, its type and its formula; a parameterised test walks it,
 * calling the curve both directly and through tweenTo. Further tests cover what the table can't:
 * exact end values, elastic periods, unknown types, custom curves and the rate functions. A
 * deliberate change to a curve has to be made in its formula here too.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/TweenFunction.h"

namespace
{

namespace tf = engine::tweenfunc;

// Defined here because standard C++ doesn't promise M_PI in <cmath>.
const double kPi = 3.14159265358979323846;

// Each curve written out again from its formula, in double precision.
struct CurveCase
{
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    tf::TweenType type;
    std::function<float(float)> curve;
    std::function<double(double)> formula;
};

// Four parabolas of the same steepness, 7.5625 = 2.75 * 2.75, one for each bounce. Each later
// branch moves t to the middle of its own arc and lifts the result. The pieces meet: at t = 1 /
// 2.75 the first gives 1, and the second gives 0.25 + 0.75 = 1.
double bounceOut(double t)
{
    if (t < 1 / 2.75)
    {
        return 7.5625 * t * t;
    }
    if (t < 2 / 2.75)
    {
        // For t = 0.5 this leaves about -0.045, and the result is 0.015625 + 0.75 = 0.765625.
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75)
    {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

double elasticIn(double t, double p)
{
    // The ends are returned as they are because the formula misses the lower one: with p = 0.3 it
    // gives about -0.0005 at 0.
    if (t == 0 || t == 1)
    {
        return t;
    }
    return -std::pow(2.0, 10 * (t - 1)) * std::sin(2 * kPi * (t - 1 - p / 4) / p);
}

double elasticOut(double t, double p)
{
    // Here it is the upper end that the formula misses: with p = 0.3 it gives about 1.0005 at 1.
    if (t == 0 || t == 1)
    {
        return t;
    }
    return std::pow(2.0, -10 * t) * std::sin(2 * kPi * (t - p / 4) / p) + 1;
}

double elasticInOut(double t, double p)
{
    if (t == 0 || t == 1)
    {
        return t;
    }
    // Maps the time to -1..1, so the two halves meet at v = 0. There the second branch gives 0.5 *
    // sin(-90 degrees) + 1 = 0.5.
    const double v = 2 * t - 1;
    const double s = p / 4;
    if (v < 0)
    {
        return -0.5 * std::pow(2.0, 10 * v) * std::sin(2 * kPi * (v - s) / p);
    }
    return 0.5 * std::pow(2.0, -10 * v) * std::sin(2 * kPi * (v - s) / p) + 1;
}

// In-out curves: first half while 2t is below 1.
std::function<double(double)> inOut(std::function<double(double)> first, std::function<double(double)> second)
{
    // Both parts receive 2t, not a time starting again at 0, so the second one sees 1..2 and its
    // formulas are written around u - 2. The parts are captured by copy, so the returned function
    // stays valid after this call.
    return [first, second](double t) { return 2 * t < 1 ? first(2 * t) : second(2 * t); };
}

std::vector<CurveCase> curveCases()
{
    // With this factor backIn is negative for t between 0 and s / (s + 1), about 0.63; the in-out
    // form uses the larger s2.
    const double s = 1.70158;
    const double s2 = 1.70158 * 1.525;
    // The elastic functions take a period as well, so lambdas fix it at 0.3. That must equal the
    // default tweenTo uses when it gets no parameters, or the dispatcher check fails.
    return {
        {"linear", tf::Linear, tf::linear, [](double t) { return t; }},
        {"sineIn", tf::SineEaseIn, tf::sineEaseIn, [](double t) { return 1 - std::cos(t * kPi / 2); }},
        {"sineOut", tf::SineEaseOut, tf::sineEaseOut, [](double t) { return std::sin(t * kPi / 2); }},
        {"sineInOut", tf::SineEaseInOut, tf::sineEaseInOut,
         [](double t) { return -0.5 * (std::cos(kPi * t) - 1); }},
        {"quadIn", tf::QuadEaseIn, tf::quadEaseIn, [](double t) { return t * t; }},
        {"quadOut", tf::QuadEaseOut, tf::quadEaseOut, [](double t) { return 1 - (1 - t) * (1 - t); }},
        {"quadInOut", tf::QuadEaseInOut, tf::quadEaseInOut,
         inOut([](double u) { return 0.5 * u * u; }, [](double u) { return 1 - 0.5 * (2 - u) * (2 - u); })},
        {"cubicIn", tf::CubicEaseIn, tf::cubicEaseIn, [](double t) { return t * t * t; }},
        {"cubicOut", tf::CubicEaseOut, tf::cubicEaseOut, [](double t) { return std::pow(t - 1, 3) + 1; }},
        {"cubicInOut", tf::CubicEaseInOut, tf::cubicEaseInOut,
         inOut([](double u) { return 0.5 * std::pow(u, 3); },
               [](double u) { return 0.5 * (std::pow(u - 2, 3) + 2); })},
        {"quartIn", tf::QuartEaseIn, tf::quartEaseIn, [](double t) { return std::pow(t, 4); }},
        {"quartOut", tf::QuartEaseOut, tf::quartEaseOut, [](double t) { return 1 - std::pow(t - 1, 4); }},
        {"quartInOut", tf::QuartEaseInOut, tf::quartEaseInOut,
         inOut([](double u) { return 0.5 * std::pow(u, 4); },
               [](double u) { return 1 - 0.5 * std::pow(u - 2, 4); })},
        {"quintIn", tf::QuintEaseIn, tf::quintEaseIn, [](double t) { return std::pow(t, 5); }},
        {"quintOut", tf::QuintEaseOut, tf::quintEaseOut, [](double t) { return std::pow(t - 1, 5) + 1; }},
        {"quintInOut", tf::QuintEaseInOut, tf::quintEaseInOut,
         inOut([](double u) { return 0.5 * std::pow(u, 5); },
               [](double u) { return 0.5 * (std::pow(u - 2, 5) + 2); })},
        {"expoIn", tf::ExpoEaseIn, tf::expoEaseIn,
         [](double t) { return t == 0 ? 0 : std::pow(2.0, 10 * (t - 1)) - 0.001; }},
        {"expoOut", tf::ExpoEaseOut, tf::expoEaseOut,
         [](double t) { return t == 1 ? 1 : 1 - std::pow(2.0, -10 * t); }},
        {"expoInOut", tf::ExpoEaseInOut, tf::expoEaseInOut,
         inOut([](double u) { return 0.5 * std::pow(2.0, 10 * (u - 1)); },
               [](double u) { return 0.5 * (2 - std::pow(2.0, -10 * (u - 1))); })},
        {"circIn", tf::CircEaseIn, tf::circEaseIn, [](double t) { return 1 - std::sqrt(1 - t * t); }},
        {"circOut", tf::CircEaseOut, tf::circEaseOut,
         [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {"circInOut", tf::CircEaseInOut, tf::circEaseInOut,
         inOut([](double u) { return -0.5 * (std::sqrt(1 - u * u) - 1); },
               [](double u) { return 0.5 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1); })},
        {"elasticIn", tf::ElasticEaseIn, [](float t) { return tf::elasticEaseIn(t, 0.3f); },
         [](double t) { return elasticIn(t, 0.3); }},
        {"elasticOut", tf::ElasticEaseOut, [](float t) { return tf::elasticEaseOut(t, 0.3f); },
         [](double t) { return elasticOut(t, 0.3); }},
        {"elasticInOut", tf::ElasticEaseInOut, [](float t) { return tf::elasticEaseInOut(t, 0.3f); },
         [](double t) { return elasticInOut(t, 0.3); }},
        {"backIn", tf::BackEaseIn, tf::backEaseIn, [s](double t) { return t * t * ((s + 1) * t - s); }},
        {"backOut", tf::BackEaseOut, tf::backEaseOut,
         [s](double t) { return (t - 1) * (t - 1) * ((s + 1) * (t - 1) + s) + 1; }},
        {"backInOut", tf::BackEaseInOut, tf::backEaseInOut,
         inOut([s2](double u) { return 0.5 * u * u * ((s2 + 1) * u - s2); },
               [s2](double u) { return 1 + 0.5 * (u - 2) * (u - 2) * ((s2 + 1) * (u - 2) + s2); })},
        {"bounceIn", tf::BounceEaseIn, tf::bounceEaseIn, [](double t) { return 1 - bounceOut(1 - t); }},
        {"bounceOut", tf::BounceEaseOut, tf::bounceEaseOut, bounceOut},
        {"bounceInOut", tf::BounceEaseInOut, tf::bounceEaseInOut,
         [](double t)
         { return t < 0.5 ? 0.5 * (1 - bounceOut(1 - 2 * t)) : 0.5 * bounceOut(2 * t - 1) + 0.5; }},
    };
}

class CurveFormula : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(CurveFormula, MatchesItsFormulaAtQuarterStepsAndThroughTheDispatcher)
{
    const CurveCase& c = GetParam();
    // Quarter steps are exact in binary, so the float curve and the double formula get the same
    // time and differ only by their own rounding.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        const double expected = c.formula(t);
        EXPECT_NEAR(c.curve(t), expected, 2e-6) << c.name << " at " << t;
        // Compared exactly, since the dispatcher should reach the very same function; null asks
        // for its defaults.
        EXPECT_EQ(tf::tweenTo(t, c.type, nullptr), c.curve(t)) << c.name << " dispatched at " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCurve, CurveFormula, ::testing::ValuesIn(curveCases()),
                         [](const ::testing::TestParamInfo<CurveCase>& info) { return info.param.name; });

TEST(TweenFunction, EndsAreExactExceptWhereTheExponentialCurvesMissThem)
{
    for (const CurveCase& c : curveCases())
    {
        // These two don't hit both ends exactly, so their real end values are pinned below.
        // ExpoEaseOut isn't skipped: it gives 1 - 1 = 0 at the start and returns 1 at the end.
        if (c.type == tf::ExpoEaseIn || c.type == tf::ExpoEaseInOut)
        {
            continue;
        }
        EXPECT_EQ(c.curve(0.0f), 0.0f) << c.name;
        EXPECT_EQ(c.curve(1.0f), 1.0f) << c.name;
    }
    EXPECT_EQ(tf::expoEaseIn(0.0f), 0.0f);
    // The curve takes off 0.001 and has no special case at 1, so it ends at 1 - 0.001.
    EXPECT_FLOAT_EQ(tf::expoEaseIn(1.0f), 0.999f);
    // Half of 2^-10, and below it 1 minus the same amount. Both are exact in a float, so plain
    // equality works.
    EXPECT_EQ(tf::expoEaseInOut(0.0f), 0.00048828125f);
    EXPECT_EQ(tf::expoEaseInOut(1.0f), 0.99951171875f);
}

TEST(TweenFunction, InOutCurvesTakeTheSecondBranchAtTheMiddle)
{
    for (auto curve : {tf::quadEaseInOut, tf::cubicEaseInOut, tf::quartEaseInOut, tf::quintEaseInOut})
    {
        // 2t is exactly 1 here, so it isn't below 1 and the second half applies; for the quadratic
        // curve that is 1 - 0.5 * 1 = 0.5.
        EXPECT_EQ(curve(0.5f), 0.5f);
    }
}

TEST(TweenFunction, ElasticPeriodDefaultsAndTheZeroPeriodOfInOut)
{
    for (tf::TweenType type : {tf::ElasticEaseIn, tf::ElasticEaseOut, tf::ElasticEaseInOut})
    {
        // No parameters must equal an explicit 0.3. The temporary vector lives until the end of
        // the full expression, so its data stays valid during the call.
        EXPECT_EQ(tf::tweenTo(0.3f, type, nullptr), tf::tweenTo(0.3f, type, std::vector<float>{0.3f}.data()));
        const float period = 0.7f;
        EXPECT_EQ(tf::tweenTo(0.3f, type, &period),
                  type == tf::ElasticEaseIn    ? tf::elasticEaseIn(0.3f, period)
                  : type == tf::ElasticEaseOut ? tf::elasticEaseOut(0.3f, period)
                                               : tf::elasticEaseInOut(0.3f, period));
    }
    // A period of 0 can't be divided by, so the in-out curve replaces it with 0.45, not with the
    // 0.3 used for missing parameters.
    EXPECT_NEAR(tf::elasticEaseInOut(0.3f, 0.0f), elasticInOut(0.3, 0.45), 2e-6);
    for (float period : {0.1f, 0.3f, 0.45f, 1.0f})
    {
        // The ends stay exact whatever the period, as they are returned before it is used.
        EXPECT_EQ(tf::elasticEaseIn(0.0f, period), 0.0f);
        EXPECT_EQ(tf::elasticEaseOut(1.0f, period), 1.0f);
        EXPECT_EQ(tf::elasticEaseInOut(1.0f, period), 1.0f);
    }
}

TEST(TweenFunction, UnknownTypesEaseSineInOut)
{
    for (int type : {31, 100, -2})
    {
        // Type numbers that match no curve fall back to sine in-out instead of failing; at 0.5
        // that is -0.5 * (0 - 1) = 0.5.
        EXPECT_EQ(tf::tweenTo(0.5f, static_cast<tf::TweenType>(type), nullptr), 0.5f);
        EXPECT_EQ(tf::tweenTo(0.3f, static_cast<tf::TweenType>(type), nullptr), tf::sineEaseInOut(0.3f));
    }
}

TEST(TweenFunction, CustomEasingReadsTheYValuesOnly)
{
    // Without control points the time comes back unchanged.
    EXPECT_EQ(tf::tweenTo(0.37f, tf::CustomEasing, nullptr), 0.37f);

    // x values are nonsense on purpose: they must not be read.
    const float sCurve[8] = {99, 0, 99, 0, 99, 1, 99, 1};
    // The y values sit at the odd indices: 0, 0, 1, 1. At 0.5 they give 0.375 + 0.125 = 0.5.
    EXPECT_NEAR(tf::tweenTo(0.5f, tf::CustomEasing, sCurve), 0.5f, 1e-6);
    EXPECT_EQ(tf::customEase(0.0f, sCurve), 0.0f);
    EXPECT_EQ(tf::customEase(1.0f, sCurve), 1.0f);
    const float hump[8] = {0, 0, 0, 1, 0, 1, 0, 0};
    // A custom curve ends at its last y value, which need not be 1. Halfway, the two middle values
    // of 1 weigh 0.375 each, which gives 0.75.
    EXPECT_EQ(tf::customEase(1.0f, hump), 0.0f);
    EXPECT_NEAR(tf::customEase(0.5f, hump), 0.75f, 1e-6);

    // At times 0 and 1 the inner control values 5 and -3 have no weight, so the outer ones come
    // back exactly.
    EXPECT_EQ(tf::bezierValue(0.2f, 5.0f, -3.0f, 0.9f, 0.0f), 0.2f);
    EXPECT_EQ(tf::bezierValue(0.2f, 5.0f, -3.0f, 0.9f, 1.0f), 0.9f);
}

TEST(TweenFunction, RateCurvesArePowersOfTheRate)
{
    // easeIn raises the time to the rate, 0.5^2 = 0.25, and easeOut to its reciprocal, 0.25^(1/2)
    // = 0.5.
    EXPECT_NEAR(tf::easeIn(0.5f, 2.0f), 0.25f, 1e-7);
    EXPECT_NEAR(tf::easeOut(0.25f, 2.0f), 0.5f, 1e-7);
    // Each half works on the doubled time: 0.5 * 0.5^2 = 0.125, then 1 - 0.5 * (2 - 1.5)^2 =
    // 0.875.
    EXPECT_NEAR(tf::easeInOut(0.25f, 2.0f), 0.125f, 1e-7);
    EXPECT_NEAR(tf::easeInOut(0.75f, 2.0f), 0.875f, 1e-7);
    EXPECT_EQ(tf::easeIn(0.3f, 1.0f), 0.3f);
}

} // namespace
