#pragma once

#include <cfloat>
#include <cmath>

namespace engine
{

// A point, offset or anchor: two floats, nothing else.
class Vec2
{
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy)
    {
        x = xx;
        y = yy;
    }
    void setPoint(float xx, float yy) { set(xx, yy); }

    // Exact comparison: a tiny but non-zero component is not zero.
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    void add(const Vec2& p)
    {
        x += p.x;
        y += p.y;
    }
    void subtract(const Vec2& p)
    {
        x -= p.x;
        y -= p.y;
    }
    void negate()
    {
        x = -x;
        y = -y;
    }
    void scale(float s)
    {
        x *= s;
        y *= s;
    }

    float dot(const Vec2& p) const { return x * p.x + y * p.y; }
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distanceSquared(const Vec2& p) const
    {
        const float dx = p.x - x;
        const float dy = p.y - y;
        return dx * dx + dy * dy;
    }
    float distance(const Vec2& p) const { return std::sqrt(distanceSquared(p)); }

    // A unit-length copy; a vector that is already unit length or too short to scale comes back as it is.
    Vec2 getNormalized() const
    {
        const float n = x * x + y * y;
        if (n == 1.0f)
        {
            return *this;
        }
        const float len = std::sqrt(n);
        if (len < 2e-37f)
        {
            return *this;
        }
        return Vec2(x / len, y / len);
    }

    // Component-wise, strictly within FLT_EPSILON.
    bool equals(const Vec2& p) const
    {
        return std::fabs(x - p.x) < FLT_EPSILON && std::fabs(y - p.y) < FLT_EPSILON;
    }

    Vec2 operator+(const Vec2& p) const { return Vec2(x + p.x, y + p.y); }
    Vec2 operator-(const Vec2& p) const { return Vec2(x - p.x, y - p.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& p)
    {
        add(p);
        return *this;
    }
    Vec2& operator-=(const Vec2& p)
    {
        subtract(p);
        return *this;
    }
    Vec2& operator*=(float s)
    {
        scale(s);
        return *this;
    }
    // Exact comparison; use equals for a tolerance.
    bool operator==(const Vec2& p) const { return x == p.x && y == p.y; }
    bool operator!=(const Vec2& p) const { return !(*this == p); }

    static const Vec2 ZERO;
};

inline Vec2 operator*(float s, const Vec2& p)
{
    return p * s;
}

} // namespace engine
