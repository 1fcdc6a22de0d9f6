/*
 * Holds colours as three bytes, four bytes or four floats, together with the factor pair used for
 * blending. All are plain values with public fields, compared exactly field by field. The
 * one-argument conversions between them are explicit, so losing precision or alpha has to be
 * spelled out by the caller.
 */
#pragma once

#include <GLES2/gl2.h>

namespace engine
{

// Needed because Color3B's constructors take references to types defined further down.
struct Color4B;
struct Color4F;

struct Color3B
{
    GLubyte r, g, b;

    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(GLubyte rr, GLubyte gg, GLubyte bb) : r(rr), g(gg), b(bb) {}
    explicit Color3B(const Color4B& color);
    // Components outside 0..1 are clamped, then truncated to bytes; alpha is lost.
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

struct Color4B
{
    GLubyte r, g, b, a;

    // Transparent black: alpha is 0 too, so a default colour differs from BLACK.
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(GLubyte rr, GLubyte gg, GLubyte bb, GLubyte aa) : r(rr), g(gg), b(bb), a(aa) {}
    constexpr Color4B(const Color3B& color, GLubyte aa) : r(color.r), g(color.g), b(color.b), a(aa) {}
    // Each component times 255, truncated toward zero.
    explicit Color4B(const Color4F& color);

    // Alpha counts, so two colours with the same r, g and b can still differ.
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// Components 0..1.
struct Color4F
{
    float r, g, b, a;

    constexpr Color4F() : r(0), g(0), b(0), a(0) {}
    // Stores the values as given; nothing is clamped until a conversion to bytes.
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Bytes divided by 255.
    explicit Color4F(const Color3B& color, float aa = 1.0f);
    explicit Color4F(const Color4B& color);

    // Exact float comparison: values that differ by rounding are unequal, and a NaN component
    // makes a colour unequal even to itself.
    bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// Source and destination factors for glBlendFunc.
struct BlendFunc
{
    // There is no constructor: braces fill src and dst in this order, and a local declared without
    // an initialiser has indeterminate factors.
    GLenum src;
    GLenum dst;

    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    // Orders by src, then by dst on a tie, consistent with ==, so a BlendFunc can be a key in an
    // ordered container.
    bool operator<(const BlendFunc& o) const { return src < o.src || (src == o.src && dst < o.dst); }

    // {GL_ONE, GL_ZERO}: the GL state cache treats it as blending switched off.
    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

} // namespace engine
