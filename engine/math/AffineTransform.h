#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"

namespace engine
{

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform
{
    float a, b, c, d;
    float tx, ty;

    constexpr AffineTransform() : a(0), b(0), c(0), d(0), tx(0), ty(0) {}
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float x, float y)
        : a(aa), b(bb), c(cc), d(dd), tx(x), ty(y)
    {
    }

    static const AffineTransform IDENTITY;
};

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// (x, y, 0, 1) through the matrix; x and y of the result.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t);
// Axis-aligned bounds of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty);
AffineTransform AffineTransformMakeIdentity();
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// anAngle in radians.
AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
Mat4 TransformConcat(const Mat4& t1, const Mat4& t2);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// No singularity test: a singular transform yields infinite or NaN components.
AffineTransform AffineTransformInvert(const AffineTransform& t);

void GLToCGAffine(const float* m, AffineTransform* t);
void CGAffineToGL(const AffineTransform& t, float* m);

} // namespace engine
