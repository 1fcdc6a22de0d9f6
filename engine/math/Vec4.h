/*
 * Two plain four-float value types: Vec4 starts as all zeros and compares exactly, while
 * Quaternion starts with w at 1 and defines no comparison.
 */
#pragma once

namespace engine
{

class Vec4
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }

    // Exact comparison: 0.0f equals -0.0f, and a NaN component makes a vector unequal even to
    // itself.
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }
};

// A rotation; w last. Default is the identity rotation.
class Quaternion
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
};

} // namespace engine
