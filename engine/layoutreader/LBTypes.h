#pragma once

namespace layoutreader
{

// First four bytes of a compiled layout document, and the one version this reader understands.
constexpr unsigned char LB_MAGIC[4] = {'n', 'i', 'b', 'l'};
constexpr int LB_VERSION = 5;

// Property type numbers of the property records and animated property blocks.
enum class PropertyType
{
    POSITION = 0,
    SIZE = 1,
    POINT = 2,
    SECONDARY_POINT = 3,
    SCALE = 4,
    DEGREES = 5,
    INTEGER = 6,
    FLOAT = 7,
    FLOAT_VARIANCE = 8,
    CHECK = 9,
    SPRITE_FRAME = 10,
    TEXTURE = 11,
    BYTE = 12,
    COLOR3 = 13,
    COLOR4F_VARIANCE = 14,
    FLIP = 15,
    BLEND_MODE = 16,
    FNT_FILE = 17,
    TEXT = 18,
    FONT_TTF = 19,
    INTEGER_LABELED = 20,
    BLOCK = 21,
    ANIMATION = 22,
    LB_FILE = 23,
    STRING = 24,
    BLOCK_CONTROL = 25,
    FLOAT_SCALE = 26,
    FLOAT_XY = 27,
};

constexpr int PROPERTY_TYPE_COUNT = 28;

// How a stored position is placed against its container.
enum class PositionType
{
    RELATIVE_BOTTOM_LEFT = 0,
    RELATIVE_TOP_LEFT = 1,
    RELATIVE_TOP_RIGHT = 2,
    RELATIVE_BOTTOM_RIGHT = 3,
    PERCENT = 4,
    MULTIPLY_RESOLUTION = 5,
};

enum class SizeType
{
    ABSOLUTE = 0,
    PERCENT = 1,
    RELATIVE_CONTAINER = 2,
    HORIZONTAL_PERCENT = 3,
    VERTICAL_PERCENT = 4,
    MULTIPLY_RESOLUTION = 5,
};

enum class ScaleType
{
    ABSOLUTE = 0,
    MULTIPLY_RESOLUTION = 1,
};

// Whom a member, selector or callback binds to.
enum class TargetType
{
    NONE = 0,
    DOCUMENT_ROOT = 1,
    OWNER = 2,
};

// Easing numbers of keyframes.
enum class EasingType
{
    INSTANT = 0,
    LINEAR = 1,
    CUBIC_IN = 2,
    CUBIC_OUT = 3,
    CUBIC_INOUT = 4,
    ELASTIC_IN = 5,
    ELASTIC_OUT = 6,
    ELASTIC_INOUT = 7,
    BOUNCE_IN = 8,
    BOUNCE_OUT = 9,
    BOUNCE_INOUT = 10,
    BACK_IN = 11,
    BACK_OUT = 12,
    BACK_INOUT = 13,
};

// Easing types whose keyframes carry an option float (rate or period).
inline bool easingHasOption(int easingType)
{
    return easingType >= 2 && easingType <= 7;
}

} // namespace layoutreader
