#pragma once

#include "engine/core/Data.h"
#include "engine/platform/FontDefinition.h"

namespace engine
{

// The engine's small questions to the hardware: screen density, the accelerometer, and drawing a text in a
// system or bundled font into a bitmap.
class Device
{
public:
    // Low four bits: horizontal (1 left, 2 right, 3 centre); next four: vertical (1 top, 2 bottom, 3 centre).
    enum class TextAlign : int
    {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Screen scale times 163 on a phone, 132 on a tablet; computed once and kept.
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    // width x height RGBA pixels, 8 bits per channel, premultiplied alpha, rows from the top. Empty on failure
    // (null text, no usable font, a bitmap too large), with the out values untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    // Widest or tallest text bitmap made: sizes are 16-bit values.
    static constexpr int kMaxTextBitmapSide = 32767;
};

} // namespace engine
