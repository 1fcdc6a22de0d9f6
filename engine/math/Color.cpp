/*
 * Defines the named colours and blend pairs, and converts between byte and float components. Float
 * to byte goes through toByte, which clamps and truncates; byte to float divides by 255, so 0 and
 * 255 become exactly 0 and 1.
 */
#include "engine/math/Color.h"

namespace engine
{

// The constexpr constructors make these constants ready before any dynamic initialiser runs, so
// other static objects may read them.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

// Defined on their own: ORANGE and GRAY are not the byte values divided by 255.
const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
// For colours already multiplied by their alpha, hence a source factor of one.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// The destination keeps its full weight, so drawing can only brighten it.
const BlendFunc BlendFunc::ADDITIVE = {GL_SRC_ALPHA, GL_ONE};

namespace
{
// Truncated toward zero; out-of-range floats are clamped so that the conversion stays defined.
GLubyte toByte(float f)
{
    // Color4F::GRAY gives 0.65 * 255 = 165.75, hence 165, one less than the 166 of Color3B::GRAY.
    const float v = f * 255.0f;
    // Written as a negation so that NaN, which fails every ordered comparison, also ends up as 0.
    if (!(v > 0.0f))
    {
        return 0;
    }
    if (v >= 255.0f)
    {
        return 255;
    }
    return static_cast<GLubyte>(v);
}
} // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

// Alpha is dropped, not multiplied into the colour.
Color3B::Color3B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)) {}

Color4B::Color4B(const Color4F& color)
    : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)), a(toByte(color.a))
{
}

// aa is stored as given; it is already a float and is not divided.
Color4F::Color4F(const Color3B& color, float aa)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(aa)
{
}

Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f)
{
}

} // namespace engine
