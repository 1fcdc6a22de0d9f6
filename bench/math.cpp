// The matrix and transform routines every node visit and sprite update goes through.
#include "engine/math/Math.h"

#include <benchmark/benchmark.h>

using namespace engine;

static void BM_Mat4Multiply(benchmark::State& state)
{
    Mat4 a;
    Mat4::createRotationX(0.3f, &a);
    a.translate(10, 20, 30);
    Mat4 b;
    Mat4::createRotationY(0.7f, &b);
    for (auto _ : state)
    {
        Mat4 r;
        Mat4::multiply(a, b, &r);
        benchmark::DoNotOptimize(r);
        // Feeding the result into the next input makes each multiply depend on the last, so the
        // compiler cannot move it out of the loop. Halving keeps the value from growing.
        a.m[12] = r.m[12] * 0.5f;
    }
}
BENCHMARK(BM_Mat4Multiply);

static void BM_Mat4TransformVector(benchmark::State& state)
{
    Mat4 m;
    Mat4::createOrthographicOffCenter(0, 640, 0, 960, -1024, 1024, &m);
    Vec4 v(320, 480, 0, 1);
    for (auto _ : state)
    {
        Vec4 r;
        m.transformVector(v, &r);
        benchmark::DoNotOptimize(r);
        // The projection takes x to x / 320 - 1, so 320 gives 0 and the next input is 1. The input
        // changes but stays small.
        v.x = r.x + 1.0f;
    }
}
BENCHMARK(BM_Mat4TransformVector);

static void BM_Mat4Inverse(benchmark::State& state)
{
    Mat4 m;
    Mat4::createRotationY(0.4f, &m);
    m.translate(5, 6, 7);
    for (auto _ : state)
    {
        // A fresh copy per pass, so the inversion starts from the same m; the copy is part of the
        // time.
        Mat4 r = m;
        benchmark::DoNotOptimize(r.inverse());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Mat4Inverse);

static void BM_RectApplyAffineTransform(benchmark::State& state)
{
    const AffineTransform t =
        AffineTransformRotate(AffineTransformTranslate(AffineTransform::IDENTITY, 5, 5), 0.3f);
    Rect r(0, 0, 64, 32);
    for (auto _ : state)
    {
        const Rect out = RectApplyAffineTransform(r, t);
        benchmark::DoNotOptimize(out);
        // Only the origin is fed back. The size stays 64 x 32, so the growth of a rotated
        // rectangle's bounding box does not build up from pass to pass.
        r.origin.x = out.origin.x * 0.5f;
    }
}
BENCHMARK(BM_RectApplyAffineTransform);
