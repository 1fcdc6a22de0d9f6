#pragma once

#include <cmath>

namespace engine
{

class Vec3
{
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }

    void add(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    // dst = v1 - v2
    static void subtract(const Vec3& v1, const Vec3& v2, Vec3* dst);

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // In place; a vector that is already unit length or too short to scale is left as it is.
    void normalize();
    Vec3 getNormalized() const
    {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    // dst = v1 x v2; dst may be one of the operands.
    static void cross(const Vec3& v1, const Vec3& v2, Vec3* dst);

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

} // namespace engine
