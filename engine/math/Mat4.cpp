/*
 * Builds, combines, inverts and takes apart column-major matrices that act on column vectors, so
 * the right-hand factor of a product applies first. Products, transposes and vector transforms are
 * handed to MathUtil, whose functions allow the output to be one of the inputs; the in-place
 * methods here depend on that. The determinant and the inverse share one set of 2x2 minors. The
 * create functions replace what dst held, and none of them tests dst for null.
 */
#include "engine/math/Mat4.h"

#include "engine/math/MathUtil.h"

#include <cmath>
#include <cstring>

namespace engine
{

const Mat4 Mat4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const Mat4 Mat4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

namespace
{
// Magnitudes up to about this count as zero. A uniform 3D scale of 1e-10 has determinant 1e-30 and
// still inverts; 1e-13 does not.
constexpr float kTolerance = 2e-37f;
} // namespace

Mat4::Mat4(const float* mat)
{
    set(mat);
}

void Mat4::set(const float* mat)
{
    // memmove, because mat may point into this matrix's own elements.
    std::memmove(m, mat, sizeof(m));
}

void Mat4::setIdentity()
{
    *this = IDENTITY;
}

bool Mat4::isIdentity() const
{
    // An exact test: a product that should cancel out but carries rounding errors is not the
    // identity.
    return *this == IDENTITY;
}

void Mat4::setZero()
{
    *this = ZERO;
}

bool Mat4::operator==(const Mat4& mat) const
{
    for (int i = 0; i < 16; ++i)
    {
        if (m[i] != mat.m[i])
        {
            return false;
        }
    }
    return true;
}

void Mat4::multiply(const Mat4& mat)
{
    // m is both input and output. Points go through mat first, then through the old matrix.
    MathUtil::multiplyMatrix(m, mat.m, m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::translate(float x, float y, float z)
{
    // t starts as the identity. The shift happens in this matrix's own axes: after a scale by 2,
    // translate(3, 0, 0) moves m[12] by 6.
    Mat4 t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    multiply(t);
}

void Mat4::transpose()
{
    MathUtil::transposeMatrix(m, m);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    float r[3];
    // With w = 0 the translation drops out, as suits a direction. The result is not divided by its
    // w.
    MathUtil::transformVec4(m, x, y, z, w, r);
    dst->set(r[0], r[1], r[2]);
}

void Mat4::transformVector(Vec4* vector) const
{
    // The same object serves as source and destination; the overload below copies it to an array
    // before writing.
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const
{
    const float v[4] = {vector.x, vector.y, vector.z, vector.w};
    float r[4];
    MathUtil::transformVec4(m, v, r);
    dst->set(r[0], r[1], r[2], r[3]);
}

namespace
{
// The twelve 2x2 minors of the upper (a) and lower (b) row pairs.
struct Minors
{
    // The a values come from m[0..7], the b values from m[8..15]. Suffixes 0 to 5 stand for the
    // element pairs 01, 02, 03, 12, 13 and 23 within each group of four.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
    {
        a0 = m[0] * m[5] - m[1] * m[4];
        a1 = m[0] * m[6] - m[2] * m[4];
        a2 = m[0] * m[7] - m[3] * m[4];
        a3 = m[1] * m[6] - m[2] * m[5];
        a4 = m[1] * m[7] - m[3] * m[5];
        a5 = m[2] * m[7] - m[3] * m[6];
        b0 = m[8] * m[13] - m[9] * m[12];
        b1 = m[8] * m[14] - m[10] * m[12];
        b2 = m[8] * m[15] - m[11] * m[12];
        b3 = m[9] * m[14] - m[10] * m[13];
        b4 = m[9] * m[15] - m[11] * m[13];
        b5 = m[10] * m[15] - m[11] * m[14];
    }

    // Each a minor is paired with the b minor of the other two elements, such as 01 with 23. For
    // the identity only a0 * b5 = 1 remains.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};
} // namespace

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

bool Mat4::inverse()
{
    const Minors n(m);
    const float det = n.determinant();
    if (std::fabs(det) <= kTolerance)
    {
        return false;
    }

    // The transposed cofactors: adj[1] belongs to m[4]. They are kept apart because later entries
    // still read the original m.
    float adj[16];
    adj[0] = m[5] * n.b5 - m[6] * n.b4 + m[7] * n.b3;
    adj[1] = -m[1] * n.b5 + m[2] * n.b4 - m[3] * n.b3;
    adj[2] = m[13] * n.a5 - m[14] * n.a4 + m[15] * n.a3;
    adj[3] = -m[9] * n.a5 + m[10] * n.a4 - m[11] * n.a3;

    adj[4] = -m[4] * n.b5 + m[6] * n.b2 - m[7] * n.b1;
    adj[5] = m[0] * n.b5 - m[2] * n.b2 + m[3] * n.b1;
    adj[6] = -m[12] * n.a5 + m[14] * n.a2 - m[15] * n.a1;
    adj[7] = m[8] * n.a5 - m[10] * n.a2 + m[11] * n.a1;

    adj[8] = m[4] * n.b4 - m[5] * n.b2 + m[7] * n.b0;
    adj[9] = -m[0] * n.b4 + m[1] * n.b2 - m[3] * n.b0;
    adj[10] = m[12] * n.a4 - m[13] * n.a2 + m[15] * n.a0;
    adj[11] = -m[8] * n.a4 + m[9] * n.a2 - m[11] * n.a0;

    adj[12] = -m[4] * n.b3 + m[5] * n.b1 - m[6] * n.b0;
    adj[13] = m[0] * n.b3 - m[1] * n.b1 + m[2] * n.b0;
    adj[14] = -m[12] * n.a3 + m[13] * n.a1 - m[14] * n.a0;
    adj[15] = m[8] * n.a3 - m[9] * n.a1 + m[10] * n.a0;

    // For a diagonal of 2, 4, 5, 1 the determinant is 40 and adj[0] is 4 * 5 = 20, giving 0.5.
    MathUtil::multiplyMatrix(adj, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const
{
    Mat4 copy(*this);
    // The result is dropped here, so a caller who must detect a singular matrix should call
    // inverse() on its own copy.
    copy.inverse();
    return copy;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation)
    {
        // Written before anything can fail, so it is valid even when the method returns false.
        translation->set(m[12], m[13], m[14]);
    }
    if (scale == nullptr && rotation == nullptr)
    {
        return true;
    }

    // The first three columns are the images of the axes; their lengths are the scale factors.
    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A negative determinant means mirroring, which no rotation can express, so the sign goes to z
    // whichever axis was flipped. A scale of (-1, 1, 1) comes back as (1, 1, -1) with a half turn
    // about y.
    if (determinant() < 0)
    {
        scaleZ = -scaleZ;
    }
    if (scale)
    {
        scale->set(scaleX, scaleY, scaleZ);
    }

    if (rotation == nullptr)
    {
        return true;
    }
    // Guards the divisions below. The scale has already been written, while the rotation is left
    // untouched.
    if (scaleX < kTolerance || scaleY < kTolerance || std::fabs(scaleZ) < kTolerance)
    {
        return false;
    }

    float rn = 1.0f / scaleX;
    xaxis.set(xaxis.x * rn, xaxis.y * rn, xaxis.z * rn);
    rn = 1.0f / scaleY;
    yaxis.set(yaxis.x * rn, yaxis.y * rn, yaxis.z * rn);
    rn = 1.0f / scaleZ;
    zaxis.set(zaxis.x * rn, zaxis.y * rn, zaxis.z * rn);

    // For a pure rotation this equals 4w². The identity gives 4, so s is 0.25 and w is 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    // Near a half turn w approaches 0 and dividing by it would magnify rounding errors, so the
    // other branches start from the largest diagonal element.
    if (trace > 1e-6f)
    {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    }
    else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z)
    {
        // The root's argument is 4x² here: a half turn about x has diagonal 1, -1, -1, which gives
        // 4 and x = 1.
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    }
    else if (yaxis.y > zaxis.z)
    {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    }
    else
    {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    return decompose(nullptr, rotation, nullptr);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                             Mat4* dst)
{
    // Half the angle, in radians: 60 degrees gives about 0.5236 and a factor of about 1.732.
    const float theta = fieldOfView * 0.017453292f * 0.5f;
    // pi/2 as the nearest float, so that 180 degrees is caught exactly.
    const double halfPi = 1.5707963705062866;
    // At 0 or 360 degrees the tangent is 0 and its reciprocal has no finite value; at 180 degrees
    // the tangent itself has none.
    if (std::fabs(std::fmod(static_cast<double>(theta), halfPi)) < 1e-6)
    {
        return;
    }
    // The planes must differ. Depth runs from -1 at the near plane to 1 at the far one: with
    // planes 1 and 3, m[10] is -2 and m[14] is -3, so z = -3 gives 3 / 3 = 1.
    const float fn = 1.0f / (zFarPlane - zNearPlane);
    const float factor = static_cast<float>(1.0 / std::tan(static_cast<double>(theta)));

    dst->setZero();
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = -(zFarPlane + zNearPlane) * fn;
    // Makes the resulting w equal to -z, so points in front of the eye, at negative z, get a
    // positive w.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst)
{
    dst->setZero();
    // Opposite bounds must differ. With left 0 and right 800, m[0] is 0.0025 and m[12] is -1, so x
    // = 800 lands on 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createLookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& up, Mat4* dst)
{
    Vec3 upv(up);
    upv.normalize();

    Vec3 zaxis;
    // Points from the target back to the eye, because the view looks along negative z. The two
    // positions must differ.
    Vec3::subtract(eyePosition, targetPosition, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    // up must not be parallel to the view direction, or this product is zero and gives no sideways
    // axis.
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    // Derived again from the other two axes, so up need not be perpendicular to the view
    // direction.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The axes fill the rows, not the columns: that is the inverse of the camera's rotation,
    // taking world space to view space.
    dst->m[0] = xaxis.x;
    dst->m[1] = yaxis.x;
    dst->m[2] = zaxis.x;
    dst->m[3] = 0.0f;
    dst->m[4] = xaxis.y;
    dst->m[5] = yaxis.y;
    dst->m[6] = zaxis.y;
    dst->m[7] = 0.0f;
    dst->m[8] = xaxis.z;
    dst->m[9] = yaxis.z;
    dst->m[10] = zaxis.z;
    dst->m[11] = 0.0f;
    // These offsets bring the eye position itself to the origin.
    dst->m[12] = -xaxis.dot(eyePosition);
    dst->m[13] = -yaxis.dot(eyePosition);
    dst->m[14] = -zaxis.dot(eyePosition);
    dst->m[15] = 1.0f;
}

void Mat4::createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ, float targetPositionX,
                        float targetPositionY, float targetPositionZ, float upX, float upY, float upZ,
                        Mat4* dst)
{
    createLookAt(Vec3(eyePositionX, eyePositionY, eyePositionZ),
                 Vec3(targetPositionX, targetPositionY, targetPositionZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createRotationX(float angle, Mat4* dst)
{
    dst->setIdentity();
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    // A positive angle turns y towards z: a quarter turn takes (0, 1, 0) to (0, 0, 1).
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    dst->setIdentity();
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    dst->m[0] = c;
    // The minus sign sits on the other side than for x and z, because a positive angle turns z
    // towards x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst)
{
    dst->setIdentity();
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    // A quarter turn takes (1, 0, 0) to (0, 1, 0).
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    // Discards the old contents of dst, whereas translate() multiplies onto them.
    dst->setIdentity();
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst)
{
    dst->setIdentity();
    // A factor of 0 is accepted but makes the determinant 0, so inverse() then returns false.
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

} // namespace engine
