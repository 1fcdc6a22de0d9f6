#include "engine/platform/WindowFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>

namespace engine
{

namespace WindowFit
{

namespace
{

// The arithmetic of GLView's fixed-width policy, in the same floats: whether a frame of this size gives the
// design its height back.
bool keepsDesignHeight(int width, int height, PixelSize screen)
{
    const float scale = static_cast<float>(width) / static_cast<float>(screen.width);
    return std::ceil(static_cast<float>(height) / scale) == static_cast<float>(screen.height);
}

constexpr int kMaxScale = 8;

} // namespace

PixelBox pictureIn(PixelSize area, PixelSize screen)
{
    if (area.width <= 0 || area.height <= 0 || screen.width <= 0 || screen.height <= 0)
    {
        return PixelBox{0, 0, std::max(area.width, 0), std::max(area.height, 0)};
    }
    const int common = std::gcd(screen.width, screen.height);
    const int stepX = screen.width / common;
    const int stepY = screen.height / common;
    int steps = std::min(area.width / stepX, area.height / stepY);
    // A few sizes lose their last bit in float; the next step down does not.
    while (steps > 1 && !keepsDesignHeight(steps * stepX, steps * stepY, screen))
    {
        --steps;
    }
    if (steps < 1)
    {
        return PixelBox{0, 0, area.width, area.height};
    }
    const int width = steps * stepX;
    const int height = steps * stepY;
    return PixelBox{(area.width - width) / 2, (area.height - height) / 2, width, height};
}

PixelSize windowSize(PixelSize screen, PixelSize room, int desktopScale, PixelSize asked)
{
    if (asked.width > 0 && asked.height > 0)
    {
        if (room.width <= 0 || room.height <= 0)
        {
            return asked;
        }
        return PixelSize{std::min(asked.width, room.width), std::min(asked.height, room.height)};
    }
    if (room.width <= 0 || room.height <= 0)
    {
        return screen;
    }
    const int scale = std::clamp(desktopScale, 1, kMaxScale);
    if (screen.width * scale <= room.width && screen.height * scale <= room.height)
    {
        return PixelSize{screen.width * scale, screen.height * scale};
    }
    const PixelBox picture = pictureIn(room, screen);
    return PixelSize{picture.width, picture.height};
}

int desktopScale(const char* gdkScale, const char* resources)
{
    if (gdkScale != nullptr && *gdkScale != '\0')
    {
        char* end = nullptr;
        const long scale = std::strtol(gdkScale, &end, 10);
        if (end != nullptr && *end == '\0' && scale >= 1 && scale <= kMaxScale)
        {
            return static_cast<int>(scale);
        }
    }
    if (resources == nullptr)
    {
        return 1;
    }
    static constexpr char kName[] = "Xft.dpi:";
    for (const char* line = resources; *line != '\0';)
    {
        const char* next = std::strchr(line, '\n');
        const char* lineEnd = next != nullptr ? next : line + std::strlen(line);
        if (std::strncmp(line, kName, sizeof(kName) - 1) == 0)
        {
            const std::string value(line + sizeof(kName) - 1, lineEnd);
            char* end = nullptr;
            const double dpi = std::strtod(value.c_str(), &end);
            if (end != value.c_str() && std::isfinite(dpi) && dpi >= 96.0)
            {
                return std::clamp(static_cast<int>(dpi / 96.0), 1, kMaxScale);
            }
        }
        line = next != nullptr ? next + 1 : lineEnd;
    }
    return 1;
}

} // namespace WindowFit

} // namespace engine
