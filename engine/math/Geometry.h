/*
 * Provides a float size and a rectangle made of an origin and such a size. The rectangle's edges
 * are computed from those two on each call, so direct writes to the public fields take effect at
 * once. Nothing normalises a negative size, and the containment and intersection tests expect
 * non-negative ones.
 */
#pragma once

#include "engine/math/Vec2.h"

namespace engine
{

class Size
{
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit constexpr Size(const Vec2& p) : width(p.x), height(p.y) {}

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }

    Size operator+(const Size& o) const { return Size(width + o.width, height + o.height); }
    Size operator-(const Size& o) const { return Size(width - o.width, height - o.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    // There is no check for zero: dividing by it gives infinite or NaN fields.
    Size operator/(float a) const { return Size(width / a, height / a); }

    // Both differences strictly within FLT_EPSILON.
    bool equals(const Size& o) const
    {
        // The tolerance is absolute. Distinct floats of 1 or more differ by at least FLT_EPSILON,
        // so for such sizes this amounts to exact equality.
        return std::fabs(width - o.width) < FLT_EPSILON && std::fabs(height - o.height) < FLT_EPSILON;
    }
    // Exact comparison.
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }

    static const Size ZERO;
};

// origin + size; a negative width or height is kept as it is.
class Rect
{
public:
    Vec2 origin;
    Size size;

    constexpr Rect() {}
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& pos, const Size& sz) : origin(pos), size(sz) {}

    void setRect(float x, float y, float w, float h)
    {
        origin.set(x, y);
        size.setSize(w, h);
    }

    // The origin's x, not the smaller edge: with x 10 and width -4 this returns 10 while getMaxX()
    // returns 6.
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& o) const { return origin.equals(o.origin) && size.equals(o.size); }
    // All four edges count as inside.
    bool containsPoint(const Vec2& p) const
    {
        // With a negative width or height the lower bound exceeds the upper one, so no point
        // passes.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rectangles that only touch intersect.
    bool intersectsRect(const Rect& o) const
    {
        // Looks for a gap on either axis. Spans 0..10 and 10..20 leave none, since 10 < 10 is
        // false.
        return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
                 o.getMaxY() < getMinY());
    }
    // The smallest rectangle holding both.
    Rect unionWithRect(const Rect& o) const;

    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    static const Rect ZERO;
};

} // namespace engine
