/*
 * Applies, builds and combines 2D affine transforms and converts them to and from 4x4 matrices. A
 * point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty, and the other formulas follow from
 * that layout. The functions that extend a transform return a new one and leave their argument
 * alone.
 */
#include "engine/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine
{

const AffineTransform AffineTransform::IDENTITY(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    // The sums are formed in double and rounded to float only once, at the end.
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform)
{
    Vec3 r;
    // z is 0 and w is 1, so the matrix's translation takes effect; the resulting z is dropped.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &r);
    return Vec2(r.x, r.y);
}

Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    // A size has no position, so tx and ty are left out. Results can be negative: 2 x 1 turned by
    // 90 degrees gives -1 x 2.
    return Size(t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height);
}

namespace
{
// Finds the upright box around the transformed corners. All four are needed, since a rotation can
// make any of them the extreme. Rect(0, 0, 2, 1) turned by 90 degrees becomes Rect(-1, 0, 1, 2).
template <typename Apply> Rect boundsOfCorners(const Rect& rect, Apply apply)
{
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    const Vec2 p1 = apply(Vec2(left, top));
    const Vec2 p2 = apply(Vec2(right, top));
    const Vec2 p3 = apply(Vec2(left, bottom));
    const Vec2 p4 = apply(Vec2(right, bottom));

    const float minX = std::min(std::min(p1.x, p2.x), std::min(p3.x, p4.x));
    const float maxX = std::max(std::max(p1.x, p2.x), std::max(p3.x, p4.x));
    const float minY = std::min(std::min(p1.y, p2.y), std::min(p3.y, p4.y));
    const float maxY = std::max(std::max(p1.y, p2.y), std::max(p3.y, p4.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}
} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    return boundsOfCorners(rect, [&t](const Vec2& p) { return PointApplyAffineTransform(p, t); });
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    return boundsOfCorners(rect, [&transform](const Vec2& p) { return PointApplyTransform(p, transform); });
}

AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform(a, b, c, d, tx, ty);
}

AffineTransform AffineTransformMakeIdentity()
{
    return AffineTransform::IDENTITY;
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The shift happens before t, so t scales and turns it: with a scale of 2, a tx of 3 moves the
    // result by 6.
    return AffineTransform(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle)
{
    // The angle is in radians. The rotation acts before t, so tx and ty stay unchanged.
    const float fSin = std::sin(anAngle);
    const float fCos = std::cos(anAngle);
    return AffineTransform(t.a * fCos + t.c * fSin, t.b * fCos + t.d * fSin, t.c * fCos - t.a * fSin,
                           t.d * fCos - t.b * fSin, t.tx, t.ty);
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy)
{
    return AffineTransform(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // Applies t1 first, then t2. A move by 5 followed by a scale of 2 gives tx = 10; the other
    // order gives 5.
    return AffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

Mat4 TransformConcat(const Mat4& t1, const Mat4& t2)
{
    return t1 * t2;
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2)
{
    // Exact comparison with no tolerance: rounding differences count, and a NaN field makes a
    // transform unequal even to itself.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // t needs a non-zero determinant. For a scale of 2 with tx = 6, det is 4 and the inverse has a
    // = 0.5 and tx = -3, which takes 6 back to 0.
    const float det = t.a * t.d - t.b * t.c;
    return AffineTransform(t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
                           (t.b * t.tx - t.a * t.ty) / det);
}

void GLToCGAffine(const float* m, AffineTransform* t)
{
    // The matrix is column-major: the axes sit at 0, 1 and 4, 5, the translation at 12, 13. The
    // other elements are ignored.
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

void CGAffineToGL(const AffineTransform& t, float* m)
{
    // Together these lines write all 16 elements, so m needs no clearing beforehand; z passes
    // through unchanged.
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t.a;
    m[4] = t.c;
    m[12] = t.tx;
    m[1] = t.b;
    m[5] = t.d;
    m[13] = t.ty;
}

} // namespace engine
