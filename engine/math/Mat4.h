#pragma once

#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace engine
{

// A point in clip space, its depth left out: what says where it lands on screen (x / w, y / w) and whether
// it lies in front of the eye (w > 0).
template <typename T> struct ClipPoint
{
    T x;
    T y;
    T w;
};

// 4x4 float matrix, column-major: element (row r, column c) is m[c * 4 + r]; translation in m[12..14].
class Mat4
{
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // The sixteen elements in storage (column-major) order.
    constexpr Mat4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                   float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }
    // Sixteen floats in column-major order.
    explicit Mat4(const float* mat);

    void set(const float* mat);
    void setIdentity();
    bool isIdentity() const;
    void setZero();

    // this = this x mat
    void multiply(const Mat4& mat);
    // dst = m1 x m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // this = this x T(x, y, z)
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }
    void transpose();

    // First three rows of this x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;
    // As (x, y, z, 1), in place.
    void transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }
    // Where (x, y, z, 1) lands in clip space when this takes positions there; summed in T's precision.
    template <typename T> ClipPoint<T> toClip(T x, T y, T z) const
    {
        return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                m[3] * x + m[7] * y + m[11] * z + m[15]};
    }

    float determinant() const;
    // In place; false (matrix unchanged) when the determinant is too close to zero.
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix cannot be inverted.
    Mat4 getInversed() const;

    // Each output may be null. False when a rotation is asked for and a column has (near) zero length.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;
    void getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }

    // fieldOfView in degrees. A field of view at a multiple of 180 degrees leaves dst untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createLookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ,
                             float targetPositionX, float targetPositionY, float targetPositionZ, float upX,
                             float upY, float upZ, Mat4* dst);
    // Angles in radians.
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);

    Mat4 operator*(const Mat4& mat) const
    {
        Mat4 r;
        multiply(*this, mat, &r);
        return r;
    }
    Mat4& operator*=(const Mat4& mat)
    {
        multiply(mat);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const
    {
        Vec4 r;
        transformVector(v, &r);
        return r;
    }
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;
};

} // namespace engine
