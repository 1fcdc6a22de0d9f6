/*
 * Holds the three Vec3 operations kept out of line: a two-operand difference, in-place scaling to
 * unit length, and a cross product handed to MathUtil through plain arrays.
 */
#include "engine/math/Vec3.h"

#include "engine/math/MathUtil.h"

namespace engine
{

void Vec3::subtract(const Vec3& v1, const Vec3& v2, Vec3* dst)
{
    dst->x = v1.x - v2.x;
    dst->y = v1.y - v2.y;
    dst->z = v1.z - v2.z;
}

void Vec3::normalize()
{
    const float n = x * x + y * y + z * z;
    if (n == 1.0f)
    {
        return;
    }
    const float len = std::sqrt(n);
    // Keeps a zero vector from being divided by zero.
    if (len < 2e-37f)
    {
        return;
    }
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

void Vec3::cross(const Vec3& v1, const Vec3& v2, Vec3* dst)
{
    const float a[3] = {v1.x, v1.y, v1.z};
    const float b[3] = {v2.x, v2.y, v2.z};
    float r[3];
    MathUtil::crossVec3(a, b, r);
    dst->set(r[0], r[1], r[2]);
}

} // namespace engine
