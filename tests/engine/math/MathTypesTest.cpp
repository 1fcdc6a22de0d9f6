/*
 * Checks the engine's vector, rectangle, matrix, affine, colour, blend and vertex types against
 * numbers worked out by hand. Each test builds its own values, calls the operation and compares,
 * in some places exactly and in others within a tolerance where sines, roots or divisions round.
 * Much of it concerns the edges of the contract: degenerate input, destinations that are also
 * operands, and outputs that must stay untouched when an operation fails. Matrices are flat arrays
 * of 16 floats in column order, with the translation in elements 12 to 14.
 */
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>

using namespace engine;

namespace
{
// The tolerance is absolute and applies to each element by itself. The index in the failure
// message is column * 4 + row.
void expectMatNear(const Mat4& a, const Mat4& b, float tol)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
    }
}
} // namespace

TEST(Vec2Test, NormalizedCopy)
{
    // The length is 5, so the components become 3/5 and 4/5.
    const Vec2 n = Vec2(3, 4).getNormalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);

    // Already unit length or too short to scale: unchanged (no NaN from the zero vector).
    EXPECT_EQ(Vec2(0, 0).getNormalized(), Vec2(0, 0));
    EXPECT_EQ(Vec2(1, 0).getNormalized(), Vec2(1, 0));
    // The square of 1e-38 underflows to zero in float, so a length taken from it would be zero and
    // dividing by that would give infinity.
    EXPECT_EQ(Vec2(1e-38f, 0).getNormalized(), Vec2(1e-38f, 0));
}

TEST(Vec2Test, EqualityIsStrictlyWithinEpsilon)
{
    // A difference of exactly FLT_EPSILON already counts as unequal, on either axis and in either
    // direction; 0.99 of it counts as equal.
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(FLT_EPSILON, 0)));
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(0, -FLT_EPSILON)));
    EXPECT_TRUE(Vec2(0, 0).equals(Vec2(FLT_EPSILON * 0.99f, 0)));
    EXPECT_TRUE(Size(1, 2).equals(Size(1, 2.0f + FLT_EPSILON * 0.5f)));
    EXPECT_FALSE(Size(0, 0).equals(Size(FLT_EPSILON, 0)));
    // isZero() has no tolerance, unlike equals(): 1e-30 is far below FLT_EPSILON and still not
    // zero.
    EXPECT_FALSE(Vec2(1e-30f, 0).isZero());
    EXPECT_TRUE(Vec2().isZero());
}

TEST(Vec2Test, ArithmeticAndDistances)
{
    // The mutators work in place, so each step starts from the previous result: (4, 6), (3, 5),
    // (-3, -5), (-6, -10).
    Vec2 p(1, 2);
    p.add(Vec2(3, 4));
    EXPECT_EQ(p, Vec2(4, 6));
    p.subtract(Vec2(1, 1));
    EXPECT_EQ(p, Vec2(3, 5));
    p.negate();
    EXPECT_EQ(p, Vec2(-3, -5));
    p.scale(2);
    EXPECT_EQ(p, Vec2(-6, -10));
    p.setPoint(7, 8);
    EXPECT_EQ(p, Vec2(7, 8));
    EXPECT_FLOAT_EQ(Vec2(1, 2).dot(Vec2(3, 4)), 11.0f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    // The difference is (3, 4), so the distance is 5.
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5.0f);
}

TEST(Vec3Test, NormalizeCrossAndSubtract)
{
    Vec3 v(0, 3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec3 zero;
    // A zero vector has no direction; it must stay zero and not turn into NaN.
    zero.normalize();
    EXPECT_EQ(zero, Vec3());

    Vec3 c;
    // Right-handed: x cross y gives +z. Swapping the operands would flip the sign.
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &c);
    EXPECT_EQ(c, Vec3(0, 0, 1));
    // The destination may be an operand.
    Vec3 a(0, 1, 0);
    // Here y cross z gives x. Were a.x overwritten with 1 before the y component is worked out, y
    // would come out as 0 * 0 - 1 * 1 = -1 and not 0.
    Vec3::cross(a, Vec3(0, 0, 1), &a);
    EXPECT_EQ(a, Vec3(1, 0, 0));

    Vec3 d;
    // The second operand is taken from the first, and the result goes to the third argument.
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
}

TEST(RectTest, ContainsAndIntersectIncludeEdges)
{
    const Rect r(0, 0, 10, 10);
    // Both the near and the far edge belong to the rectangle, so (0, 0) and (10, 10) are inside.
    EXPECT_TRUE(r.containsPoint(Vec2(10, 10)));
    EXPECT_TRUE(r.containsPoint(Vec2(0, 0)));
    EXPECT_FALSE(r.containsPoint(Vec2(10.001f, 5)));
    EXPECT_FALSE(r.containsPoint(Vec2(5, -0.001f)));

    // This rectangle starts at x = 10, where r ends: a shared edge is an intersection.
    EXPECT_TRUE(r.intersectsRect(Rect(10, 0, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(10.001f, 0, 5, 5)));
    // It spans -5 to 0 on both axes, so a single shared corner is enough.
    EXPECT_TRUE(r.intersectsRect(Rect(-5, -5, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(0, 10.5f, 5, 5)));

    EXPECT_FLOAT_EQ(Rect(1, 2, 3, 4).getMaxX(), 4.0f);
    EXPECT_FLOAT_EQ(Rect(1, 2, 3, 4).getMaxY(), 6.0f);
    // A negative size is kept, not normalised.
    Rect neg;
    neg.setRect(5, 5, -2, -3);
    EXPECT_FLOAT_EQ(neg.size.width, -2.0f);
    // The maximum is origin plus width, 5 + -2 = 3, which lies left of the origin. With a negative
    // size it is not the larger of the two edges.
    EXPECT_FLOAT_EQ(neg.getMaxX(), 3.0f);
    EXPECT_TRUE(Rect(1, 1, 2, 2).equals(Rect(1, 1, 2, 2)));
    EXPECT_FALSE(Rect(1, 1, 2, 2).equals(Rect(1, 1, 2, 2.001f)));
}

TEST(SizeTest, Operators)
{
    const Size s = Size(1, 2) + Size(3, 4);
    EXPECT_EQ(s, Size(4, 6));
    EXPECT_EQ(Size(4, 6) - Size(1, 1), Size(3, 5));
    EXPECT_EQ(Size(2, 3) * 2.0f, Size(4, 6));
    EXPECT_EQ(Size::ZERO, Size());
    EXPECT_EQ(Rect::ZERO, Rect(0, 0, 0, 0));
}

TEST(Mat4Test, DefaultsAndConstants)
{
    EXPECT_EQ(Mat4(), Mat4::IDENTITY);
    EXPECT_TRUE(Mat4().isIdentity());
    const Quaternion q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // Element i holds i + 1, so reading 14 at index 13 shows that the array is taken in order,
    // without a transpose.
    const float arr[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Mat4 fromArray(arr);
    EXPECT_EQ(fromArray.m[13], 14.0f);
    EXPECT_EQ(AffineTransform::IDENTITY.a, 1.0f);
    EXPECT_EQ(AffineTransform::IDENTITY.d, 1.0f);
    EXPECT_EQ(AffineTransform::IDENTITY.b, 0.0f);
    EXPECT_EQ(AffineTransform::IDENTITY.tx, 0.0f);
}

TEST(Mat4Test, OrthographicMapsScreenCornersToClipCorners)
{
    Mat4 ortho;
    // x is mapped by 2 * x / 640 - 1 and y by 2 * y / 960 - 1, so (640, 960) lands on (1, 1) and
    // (0, 0) on (-1, -1). Near and far lie evenly about zero, which makes the depth offset in
    // m[14] zero.
    Mat4::createOrthographicOffCenter(0, 640, 0, 960, -1024, 1024, &ortho);
    Vec4 corner(640, 960, 0, 1);
    ortho.transformVector(&corner);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.w, 1.0f);

    Vec4 origin;
    ortho.transformVector(Vec4(0, 0, 0, 1), &origin);
    EXPECT_FLOAT_EQ(origin.x, -1.0f);
    EXPECT_FLOAT_EQ(origin.y, -1.0f);
    EXPECT_FLOAT_EQ(ortho.m[15], 1.0f);
    EXPECT_FLOAT_EQ(ortho.m[14], 0.0f);
}

TEST(Mat4Test, PerspectiveGuardLeavesDestinationAtDegenerateFieldOfView)
{
    // No field of a projection is expected to be 9, so a write to the destination shows up.
    const float sentinel[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Half of these angles is 0, 90 and 180 degrees, where the tangent is zero or unbounded and no
    // projection exists.
    for (float fov : {0.0f, 180.0f, 360.0f})
    {
        Mat4 dst(sentinel);
        Mat4::createPerspective(fov, 1.5f, 1, 10, &dst);
        EXPECT_EQ(dst, Mat4(sentinel)) << "fov " << fov;
    }

    Mat4 p(sentinel);
    // Starting from the nines also proves that the zero elements are written and not assumed to be
    // there already.
    Mat4::createPerspective(60, 1.5f, 1, 10, &p);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    // The scale is the cotangent of half the field of view: 1 / tan(30 degrees) = 1.732 for y, and
    // that divided by the aspect ratio, 1.155, for x.
    const float factor = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(p.m[5], factor, 1e-5f);
    EXPECT_NEAR(p.m[0], factor / 1.5f, 1e-5f);
    // With near 1 and far 10 this is -(10 + 1) / (10 - 1), and m[14] is -2 * 10 * 1 / (10 - 1).
    EXPECT_NEAR(p.m[10], -11.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(p.m[14], -20.0f / 9.0f, 1e-6f);
    EXPECT_EQ(p.m[1], 0.0f);
    EXPECT_EQ(p.m[12], 0.0f);
}

TEST(Mat4Test, InverseOfNearSingularMatrixFailsAndLeavesItUnchanged)
{
    // The determinant is about 1e-19 * 1e-19 = 1e-38: not zero mathematically, yet too small to
    // divide by.
    const Mat4 tiny(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-19f, 0, 0, 0, 0, 1e-19f);
    EXPECT_LT(std::fabs(tiny.determinant()), 2e-37f);
    Mat4 m = tiny;
    EXPECT_FALSE(m.inverse());
    EXPECT_EQ(m, tiny);
    // getInversed() returns a copy of the original when there is no inverse, so a caller who must
    // know about failure needs inverse() and its result.
    EXPECT_EQ(tiny.getInversed(), tiny);

    Mat4 singular = Mat4::ZERO;
    EXPECT_FALSE(singular.inverse());
}

TEST(Mat4Test, InverseOfGeneralMatrixGivesIdentityProduct)
{
    Mat4 m;
    Mat4::createRotationX(0.3f, &m);
    Mat4 r;
    Mat4::createRotationY(-1.1f, &r);
    m.multiply(r);
    m.translate(10, -20, 5);
    Mat4 s;
    Mat4::createScale(2, 3, 0.5f, &s);
    m.multiply(s);
    // This element gives w a share of x, so an inverse that takes the bottom row to be 0, 0, 0, 1
    // would fail here.
    m.m[3] = 0.1f; // not affine

    Mat4 inv = m;
    ASSERT_TRUE(inv.inverse());
    // Multiplying from both sides catches an inverse that holds on one side only through rounding
    // or a mixed-up order.
    expectMatNear(m * inv, Mat4::IDENTITY, 1e-5f);
    expectMatNear(inv * m, Mat4::IDENTITY, 1e-5f);
    EXPECT_NEAR(m.determinant() * inv.determinant(), 1.0f, 1e-4f);
}

TEST(Mat4Test, ProductOrderAndInPlaceUse)
{
    Mat4 t;
    Mat4::createTranslation(5, 0, 0, &t);
    Mat4 s;
    Mat4::createScale(2, 2, 2, &s);
    // t x s scales first, then translates.
    Vec3 p(1, 1, 0);
    (t * s).transformPoint(&p);
    // Scaling gives (2, 2, 0) and translating then gives (7, 2, 0). The other order would give x =
    // (1 + 5) * 2 = 12.
    EXPECT_EQ(p, Vec3(7, 2, 0));

    // multiply with dst == operand must read every input before writing.
    Mat4 a = t;
    // The destination is tried as the left operand here and as the right one below, since each
    // would be spoiled by a different early write.
    Mat4::multiply(a, s, &a);
    EXPECT_EQ(a, t * s);
    Mat4 b = s;
    Mat4::multiply(t, b, &b);
    EXPECT_EQ(b, t * s);

    Mat4 tr = t;
    tr.transpose();
    // Transposing moves the x translation from element 12 to element 3.
    EXPECT_EQ(tr.m[3], 5.0f);
    EXPECT_EQ(tr.m[12], 0.0f);

    Mat4 m;
    m.translate(1, 2, 3);
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[13], 2.0f);
    EXPECT_EQ(m.m[14], 3.0f);

    float raw[16];
    for (int i = 0; i < 16; ++i)
    {
        raw[i] = static_cast<float>(i + 1);
    }
    // Source and destination are the same array, so elements must be swapped in pairs: 2 and 5
    // trade places at indices 1 and 4.
    MathUtil::transposeMatrix(raw, raw);
    EXPECT_EQ(raw[1], 5.0f);
    EXPECT_EQ(raw[4], 2.0f);
    // A unit x vector picks out the first column, which after the transpose is 1, 5, 9, 13. Input
    // and output are again the same array.
    float v[4] = {1, 0, 0, 0};
    MathUtil::transformVec4(raw, v, v);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 5.0f);
    EXPECT_EQ(v[3], 13.0f);
}

TEST(Mat4Test, DecomposeAndRotation)
{
    Mat4 m;
    Mat4::createRotationY(0.5f, &m);
    m.m[12] = 4;
    m.m[13] = 5;
    m.m[14] = 6;
    Vec3 scale, translation;
    Quaternion q;
    ASSERT_TRUE(m.decompose(&scale, &q, &translation));
    EXPECT_EQ(translation, Vec3(4, 5, 6));
    EXPECT_NEAR(scale.x, 1.0f, 1e-6f);
    // A quaternion holds half the angle, so a turn of 0.5 about y gives sin(0.25) in y and
    // cos(0.25) in w.
    EXPECT_NEAR(q.y, std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.25f), 1e-6f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);

    // Half-turn: the trace is zero and the other branches produce the axis.
    Mat4 half;
    // The diagonal is 1, -1, -1, 1, whose sum is zero, so w cannot serve as the divisor for the
    // other components.
    Mat4::createRotationX(3.14159265f, &half);
    Quaternion h;
    ASSERT_TRUE(half.getRotation(&h));
    // q and -q are the same rotation, so the sign of x is left open.
    EXPECT_NEAR(std::fabs(h.x), 1.0f, 1e-4f);
    EXPECT_NEAR(h.w, 0.0f, 1e-4f);

    // A mirrored matrix reports a negative z scale.
    Mat4 mirror;
    Mat4::createScale(1, 1, -2, &mirror);
    // Outputs passed as null are skipped, which lets a caller ask for the scale alone.
    ASSERT_TRUE(mirror.decompose(&scale, nullptr, nullptr));
    EXPECT_FLOAT_EQ(scale.z, -2.0f);

    // A column scaled by zero: rotation fails and is left alone; translation alone succeeds.
    Mat4 flat;
    Mat4::createScale(1, 0, 1, &flat);
    flat.m[12] = 3;
    // Starts as the identity, so w = 1 and x = 0 afterwards show that neither failing call wrote
    // to it.
    Quaternion untouched;
    EXPECT_FALSE(flat.decompose(nullptr, &untouched, nullptr));
    EXPECT_FALSE(flat.getRotation(&untouched));
    EXPECT_EQ(untouched.x, 0.0f);
    EXPECT_EQ(untouched.w, 1.0f);
    Vec3 t;
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &t));
    EXPECT_EQ(t.x, 3.0f);
}

TEST(Mat4Test, LookAtDownTheZAxisIsATranslation)
{
    Mat4 view;
    // The camera looks along -z with y up, so its axes match the world's and the view only
    // subtracts the eye position.
    Mat4::createLookAt(Vec3(320, 480, 100), Vec3(320, 480, 0), Vec3(0, 1, 0), &view);
    Mat4 expected;
    Mat4::createTranslation(-320, -480, -100, &expected);
    expectMatNear(view, expected, 1e-4f);

    Mat4 nine;
    // The up vector has length 2 here; the view is the same, so only its direction counts.
    Mat4::createLookAt(320, 480, 100, 320, 480, 0, 0, 2, 0, &nine);
    expectMatNear(nine, view, 1e-4f);
}

TEST(Mat4Test, Rotations)
{
    Mat4 rx;
    // A quarter turn about x takes +y to +z; the one about y below takes +z to +x.
    Mat4::createRotationX(1.5707963f, &rx);
    Vec3 p(0, 1, 0);
    rx.transformPoint(&p);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);

    Mat4 ry;
    Mat4::createRotationY(1.5707963f, &ry);
    Vec3 q(0, 0, 1);
    ry.transformPoint(&q);
    EXPECT_NEAR(q.x, 1.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
}

TEST(AffineTransformTest, RotatedRectangleBounds)
{
    const AffineTransform t = AffineTransformRotate(AffineTransform::IDENTITY, 1.5707963f);
    // The corner (2, 1) goes to (-1, 2), so the upright box around the turned corners starts at
    // (-1, 0) and measures 1 by 2.
    const Rect r = RectApplyAffineTransform(Rect(0, 0, 2, 1), t);
    EXPECT_NEAR(r.origin.x, -1.0f, 1e-6f);
    EXPECT_NEAR(r.origin.y, 0.0f, 1e-6f);
    EXPECT_NEAR(r.size.width, 1.0f, 1e-6f);
    EXPECT_NEAR(r.size.height, 2.0f, 1e-6f);

    // The same through the matrix form.
    float m[16];
    CGAffineToGL(t, m);
    const Rect rm = RectApplyTransform(Rect(0, 0, 2, 1), Mat4(m));
    EXPECT_TRUE(rm.equals(r) || (std::fabs(rm.origin.x - r.origin.x) < 1e-6f &&
                                 std::fabs(rm.size.height - r.size.height) < 1e-6f));
}

TEST(AffineTransformTest, TranslateConcatInvert)
{
    // The translation is applied inside the scale, so (1, 1) is stored as (1 * 2, 1 * 3).
    AffineTransform t = AffineTransformTranslate(AffineTransformScale(AffineTransform::IDENTITY, 2, 3), 1, 1);
    // Translation in the scaled frame.
    EXPECT_FLOAT_EQ(t.tx, 2.0f);
    EXPECT_FLOAT_EQ(t.ty, 3.0f);

    const Vec2 p = PointApplyAffineTransform(Vec2(1, 1), t);
    // x is 1 * 2 + 2 = 4 and y is 1 * 3 + 3 = 6; the inverse must lead back to (1, 1).
    EXPECT_EQ(p, Vec2(4, 6));
    const Vec2 back = PointApplyAffineTransform(p, AffineTransformInvert(t));
    EXPECT_NEAR(back.x, 1.0f, 1e-6f);
    EXPECT_NEAR(back.y, 1.0f, 1e-6f);

    // t1 followed by t2.
    const AffineTransform move = AffineTransformMake(1, 0, 0, 1, 10, 0);
    const AffineTransform scale = AffineTransformMake(2, 0, 0, 2, 0, 0);
    // Moving first gives 11 and doubling it gives 22. The other order would give 1 * 2 + 10 = 12.
    const Vec2 q = PointApplyAffineTransform(Vec2(1, 0), AffineTransformConcat(move, scale));
    EXPECT_EQ(q, Vec2(22, 0));

    // No guard on a singular transform.
    const AffineTransform inv = AffineTransformInvert(AffineTransformMake(0, 0, 0, 0, 1, 1));
    // The determinant is zero, so the division leaves infinity or NaN. Callers have to rule out a
    // singular transform themselves.
    EXPECT_FALSE(std::isfinite(inv.a) && std::isfinite(inv.tx));

    float gl[16];
    CGAffineToGL(AffineTransformMake(1, 2, 3, 4, 5, 6), gl);
    AffineTransform round;
    GLToCGAffine(gl, &round);
    EXPECT_TRUE(AffineTransformEqualToTransform(round, AffineTransformMake(1, 2, 3, 4, 5, 6)));
    // Both forms must place the point alike: x = 1 + 3 + 5 = 9 and y = 2 + 4 + 6 = 12.
    EXPECT_EQ(PointApplyTransform(Vec2(1, 1), Mat4(gl)), PointApplyAffineTransform(Vec2(1, 1), round));
}

TEST(ColorTest, FloatToByteTruncates)
{
    // 0.5 * 255 = 127.5 becomes 127 and 0.999 * 255 = 254.7 becomes 254; rounding would give 128
    // and 255.
    EXPECT_EQ(Color4B(Color4F(0.5f, 1.0f, 0.0f, 0.999f)), Color4B(127, 255, 0, 254));
    // Out-of-range floats saturate instead of wrapping.
    EXPECT_EQ(Color4B(Color4F(-0.5f, 2.0f, 0.0f, 1.0f)), Color4B(0, 255, 0, 255));
}

TEST(ColorTest, NamedColoursAreDefinedPerType)
{
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    EXPECT_EQ(Color4B::GRAY, Color4B(166, 166, 166, 255));
    EXPECT_EQ(Color4F::ORANGE, Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(Color4F::GRAY, Color4F(0.65f, 0.65f, 0.65f, 1));
    // 166 / 255 is about 0.651 and not 0.65, so the float constant is not the byte constant
    // converted, and the two must not be swapped.
    EXPECT_NE(Color4F::GRAY, Color4F(Color4B::GRAY));
    EXPECT_EQ(Color4B::BLACK, Color4B(0, 0, 0, 255));
    EXPECT_EQ(Color3B::MAGENTA, Color3B(255, 0, 255));
}

TEST(BlendFuncTest, NamedPairs)
{
    // The outer parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{GL_ONE, GL_ZERO}));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{GL_SRC_ALPHA, GL_ONE}));
}

TEST(VertexTest, LayoutMatchesTheUploadedFormat)
{
    // The offsets are checked at compile time because vertex data is addressed by byte offset: 12
    // bytes of position, 4 of colour, then the texture coordinates. A reordered or padded member
    // would break the build here.
    static_assert(offsetof(TexturedVertex, vertices) == 0, "position offset");
    static_assert(offsetof(TexturedVertex, colors) == 12, "colour offset");
    static_assert(offsetof(TexturedVertex, texCoords) == 16, "texture offset");
    // Vertices are 24 bytes apart, so bl is the second in the quad and br the fourth.
    static_assert(offsetof(TexturedQuad, bl) == 24 && offsetof(TexturedQuad, br) == 72, "quad order");
    static_assert(offsetof(TexturedVertex2D, colors) == 8 && offsetof(TexturedVertex2D, texCoords) == 12,
                  "2D vertex offsets");
    const TexturedQuad q;
    EXPECT_EQ(q.br.vertices, Vec3());
    EXPECT_EQ(q.tl.colors, Color4B());
    EXPECT_EQ(q.tr.texCoords.u, 0.0f);
}
