/*
 * Answers device questions by passing them on to the platform settings, the accelerometer
 * dispatcher and the text rasterizer. The only state held here is the cached DPI. Text drawing
 * converts the font definition into a rasterizer request, replacing unusable sizes on the way, and
 * fills the out values only once rendering has succeeded.
 */
#include "engine/platform/Device.h"

#include "engine/platform/AccelerometerDispatcher.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/TextRasterizer.h"

#include <cmath>
#include <limits>

namespace engine
{

namespace
{

// -1 means not computed yet.
int gDPI = -1;

} // namespace

int Device::getDPI()
{
    if (gDPI != -1)
    {
        return gDPI;
    }
    const float scale = PlatformSettings::getScreenScale();
    const float base = PlatformSettings::getIdiom() == PlatformSettings::Idiom::Tablet ? 132.0f : 163.0f;
    // The fraction is cut off; a tablet at scale 2 gives 264. Later changes of scale are not
    // picked up.
    gDPI = static_cast<int>(scale * base);
    return gDPI;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    // Without a dispatcher the request is dropped silently.
    if (AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather())
    {
        dispatcher->setAccelerometerEnabled(isEnabled);
    }
}

void Device::setAccelerometerInterval(float interval)
{
    if (AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather())
    {
        dispatcher->setAccelerometerInterval(interval);
    }
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha)
{
    Data result;
    if (!text)
    {
        return result;
    }
    // The negated test also turns NaN into 0. Large values are capped first, because converting a
    // float beyond int's range is undefined.
    auto constraint = [](float value) {
        if (!(value > 0.0f))
        {
            return 0;
        }
        return value >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                              : static_cast<int>(value);
    };
    TextRasterizer::Request request;
    request.text = text;
    request.fontName = textDefinition._fontName;
    request.fontSize = textDefinition._fontSize;
    // TOP, 0x13, splits into horizontal 3 and vertical 1.
    request.horizontal = static_cast<int>(align) & 0x0f;
    request.vertical = (static_cast<int>(align) >> 4) & 0x0f;
    request.constraintWidth = constraint(textDefinition._dimensions.width);
    request.constraintHeight = constraint(textDefinition._dimensions.height);
    request.fill = textDefinition._fontFillColor;
    request.stroke = textDefinition._stroke._strokeEnabled;
    request.strokeColor = textDefinition._stroke._strokeColor;
    request.strokeSize = std::isfinite(textDefinition._stroke._strokeSize) ? textDefinition._stroke._strokeSize
                                                                            : 0.0f;

    TextRasterizer::Bitmap bitmap;
    if (!TextRasterizer::render(request, kMaxTextBitmapSide, bitmap))
    {
        return result;
    }
    // Widening before multiplying matters: at the largest side, 32767 * 32767 * 4 exceeds a 32-bit
    // int.
    result.takeBuffer(bitmap.pixels, static_cast<ptrdiff_t>(bitmap.width) * bitmap.height * 4);
    width = bitmap.width;
    height = bitmap.height;
    hasPremultipliedAlpha = true;
    return result;
}

} // namespace engine
