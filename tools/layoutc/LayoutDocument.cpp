/*
 * Converts floats between their values and the format's tagged encodings, and holds the table that
 * describes the fields of each property type. FloatCode::of picks an encoding and value() undoes
 * it; isCanonical joins the two to tell whether a plain number would reproduce the stored choice.
 * The text parser and printer rely on both the float rules and the table.
 */
#include "tools/layoutc/LayoutDocument.h"

#include <cmath>
#include <cstring>

namespace layoutc
{

float FloatCode::value() const
{
    switch (tag)
    {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(code);
    default:
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
}

FloatCode FloatCode::of(float value)
{
    FloatCode c;
    // -0.0f compares equal to 0.0f, so the sign bit is tested to let it fall through to the raw
    // bytes.
    if (value == 0.0f && !std::signbit(value))
    {
        c.tag = 0;
    }
    else if (value == 1.0f)
    {
        c.tag = 1;
    }
    else if (value == -1.0f)
    {
        c.tag = 2;
    }
    else if (value == 0.5f)
    {
        c.tag = 3;
    }
    else if (value != 0.0f && std::fabs(value) < 16777216.0f && std::trunc(value) == value)
    {
        // Whole numbers below 2^24 in magnitude: 250.0f becomes code 250, while 16777216.0f goes
        // to the raw bytes.
        c.tag = 4;
        c.code = static_cast<int32_t>(value);
    }
    else
    {
        c.tag = 5;
        std::memcpy(&c.bits, &value, 4);
    }
    return c;
}

bool FloatCode::isCanonical() const
{
    return of(value()) == *this;
}

bool FloatCode::operator==(const FloatCode& other) const
{
    if (tag != other.tag)
    {
        return false;
    }
    if (tag == 4)
    {
        return code == other.code;
    }
    // Tags 0 to 3 carry no payload; the others compare raw bits, so identical NaN patterns match.
    return tag < 4 || bits == other.bits;
}

namespace
{

// A type's number is its index here, from Position at 0 to FloatPair at 27, so reordering rows
// changes what stored numbers mean.
const PropertyTypeInfo TYPES[PROPERTY_TYPE_COUNT] = {
    {"Position", "ffP", "ff"},
    {"Size", "ffZ", ""},
    {"Point", "ff", ""},
    {"SecondaryPoint", "ff", ""},
    {"Scale", "ffC", "ff"},
    {"Degrees", "f", "f"},
    {"Integer", "i", ""},
    {"Float", "f", ""},
    {"FloatVariance", "ff", ""},
    {"Bool", "b", "b"},
    {"SpriteFrame", "ss", "ss"},
    {"Texture", "s", ""},
    {"Byte", "y", "y"},
    {"Color3", "yyy", "yyy"},
    {"ColorVariance", "ffffffff", ""},
    {"Flip", "bb", ""},
    {"BlendFunc", "BB", ""},
    {"FontFile", "s", ""},
    {"Text", "s", ""},
    {"FontName", "s", ""},
    {"IntegerChoice", "i", ""},
    {"Block", "sT", ""},
    {"Animation", "ss", ""},
    {"LayoutFile", "s", ""},
    {"String", "s", ""},
    {"ControlBlock", "sTE", ""},
    {"ScaledFloat", "fC", ""},
    {"FloatPair", "ff", "ff"},
};

} // namespace

const PropertyTypeInfo* propertyTypeInfo(uint32_t type)
{
    return type < PROPERTY_TYPE_COUNT ? &TYPES[type] : nullptr;
}

const char* keyframeSignature(uint32_t type)
{
    const PropertyTypeInfo* info = propertyTypeInfo(type);
    return info ? info->keyframeSignature : "";
}

} // namespace layoutc
