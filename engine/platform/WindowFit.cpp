/*
 * Works out window sizes, positions and scale in whole pixels from values the caller passes in,
 * without asking a window system anything. The functions keep no state between calls. windowSize
 * falls back on pictureIn whenever a wanted size does not fit, and pictureIn tests its candidates
 * with keepsDesignHeight. The display choice, the placing of the client area and the scale lookup
 * each stand alone, and a missing pointer, place or setting has a fallback in each.
 */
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
    // For a 640 x 960 screen, 320 x 480 gives a scale of 0.5 and 480 / 0.5 = 960, which passes.
    // Where rounding leaves the quotient a trace above 960, ceil makes it 961 and the size is
    // refused.
    const float scale = static_cast<float>(width) / static_cast<float>(screen.width);
    return std::ceil(static_cast<float>(height) / scale) == static_cast<float>(screen.height);
}

// Bounds the scale in windowSize and desktopScale alike.
constexpr int kMaxScale = 8;

} // namespace

PixelBox pictureIn(PixelSize area, PixelSize screen)
{
    // Also keeps zero out of the divisions below.
    if (area.width <= 0 || area.height <= 0 || screen.width <= 0 || screen.height <= 0)
    {
        return PixelBox{0, 0, std::max(area.width, 0), std::max(area.height, 0)};
    }
    // 640 x 960 has the common divisor 320, hence a step of 2 x 3.
    const int common = std::gcd(screen.width, screen.height);
    const int stepX = screen.width / common;
    const int stepY = screen.height / common;
    // The tighter side decides: an area of 700 x 480 holds 350 steps across but 160 down, so the
    // picture is 320 x 480, placed at x = 190.
    int steps = std::min(area.width / stepX, area.height / stepY);
    // A few sizes lose their last bit in float; the next step down does not.
    while (steps > 1 && !keepsDesignHeight(steps * stepX, steps * stepY, screen))
    {
        // The search ends at one step, which is taken without the test.
        --steps;
    }
    if (steps < 1)
    {
        return PixelBox{0, 0, area.width, area.height};
    }
    const int width = steps * stepX;
    const int height = steps * stepY;
    // An odd spare pixel goes to the right or bottom bar, since the halves round down.
    return PixelBox{(area.width - width) / 2, (area.height - height) / 2, width, height};
}

PixelSize windowSize(PixelSize screen, PixelSize room, int desktopScale, PixelSize asked)
{
    if (asked.width > 0 && asked.height > 0)
    {
        // With no known room there is nothing to measure against, so the asked size stands.
        if (room.width <= 0 || room.height <= 0)
        {
            return asked;
        }
        if (asked.width <= room.width && asked.height <= room.height)
        {
            return asked;
        }
        // Built from the room, not from the asked size: 3000 x 500 asked in a room of 1920 x 1080
        // becomes 720 x 1080 for a 640 x 960 screen.
        const PixelBox picture = pictureIn(room, screen);
        return PixelSize{picture.width, picture.height};
    }
    if (room.width <= 0 || room.height <= 0)
    {
        return screen;
    }
    const int scale = std::clamp(desktopScale, 1, kMaxScale);
    // A scale that does not fit is not lowered to the next whole one: 640 x 960 at 2 needs 1280 x
    // 1920, so a room of 1920 x 1080 gets the 720 x 1080 picture instead.
    if (screen.width * scale <= room.width && screen.height * scale <= room.height)
    {
        return PixelSize{screen.width * scale, screen.height * scale};
    }
    const PixelBox picture = pictureIn(room, screen);
    return PixelSize{picture.width, picture.height};
}

int openingDisplay(const std::vector<PixelBox>& displays, PixelBox remembered, const PixelPoint* pointer,
                   bool* onRemembered)
{
    bool remembers = false;
    if (onRemembered == nullptr)
    {
        // Lets the code below write the answer without testing for null each time.
        onRemembered = &remembers;
    }
    *onRemembered = false;
    if (displays.empty())
    {
        return -1;
    }
    // The right and bottom edges are outside, so a point on the border between two adjoining
    // displays belongs to just one of them.
    const auto holds = [](const PixelBox& box, PixelPoint point)
    {
        return point.x >= box.x && point.x - box.x < box.width && point.y >= box.y &&
               point.y - box.y < box.height;
    };
    if (remembered.width > 0 && remembered.height > 0)
    {
        const PixelPoint middle{remembered.x + remembered.width / 2, remembered.y + remembered.height / 2};
        int most = -1;
        long long mostArea = 0;
        for (size_t i = 0; i < displays.size(); ++i)
        {
            const PixelBox& d = displays[i];
            // Holding the middle wins at once, whatever overlap an earlier display has scored.
            if (holds(d, middle))
            {
                *onRemembered = true;
                return static_cast<int>(i);
            }
            const long long w = std::min<long long>(d.x + d.width, remembered.x + remembered.width) -
                                std::max<long long>(d.x, remembered.x);
            const long long h = std::min<long long>(d.y + d.height, remembered.y + remembered.height) -
                                std::max<long long>(d.y, remembered.y);
            // Both sides must be positive, because two negative ones would multiply to a positive
            // area. On a tie the earlier display stays.
            if (w > 0 && h > 0 && w * h > mostArea)
            {
                most = static_cast<int>(i);
                mostArea = w * h;
            }
        }
        if (most >= 0)
        {
            *onRemembered = true;
            return most;
        }
    }
    if (pointer != nullptr)
    {
        for (size_t i = 0; i < displays.size(); ++i)
        {
            if (holds(displays[i], *pointer))
            {
                return static_cast<int>(i);
            }
        }
    }
    return 0;
}

PixelPoint placeIn(PixelBox usable, Frame frame, PixelSize size, const PixelPoint* place)
{
    // One axis at a time: the client's lowest and highest start that keep the frame inside.
    const auto along = [](int start, int length, int before, int after, int client, const int* wanted)
    {
        // With start 0, length 1080, 30 before, 10 after and a client of 800, the start may lie
        // from 30 to 270: centred gives 150, and a wanted 500 becomes 270.
        const int lowest = start + before;
        // A client of 1200 would put the highest start at -130. Raising it to the lowest keeps the
        // top left inside and the bounds in the order std::clamp requires.
        const int highest = std::max(lowest, start + length - after - client);
        if (wanted == nullptr)
        {
            return lowest + (highest - lowest) / 2;
        }
        return std::clamp(*wanted, lowest, highest);
    };
    return PixelPoint{
        along(usable.x, usable.width, frame.left, frame.right, size.width, place ? &place->x : nullptr),
        along(usable.y, usable.height, frame.top, frame.bottom, size.height, place ? &place->y : nullptr)};
}

int desktopScale(const char* gdkScale, const char* resources)
{
    if (gdkScale != nullptr && *gdkScale != '\0')
    {
        char* end = nullptr;
        const long scale = std::strtol(gdkScale, &end, 10);
        // The whole text must be the number: "1.5" stops at the dot and is passed over, as is "9"
        // for being above the limit. Both go on to the resources.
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
        // Matches at the start of a line only; the - 1 leaves out the terminating zero.
        if (std::strncmp(line, kName, sizeof(kName) - 1) == 0)
        {
            // The copy ends with the line. strtod skips white space, newlines included, so on the
            // raw text an empty value would pick up a number from the next line.
            const std::string value(line + sizeof(kName) - 1, lineEnd);
            char* end = nullptr;
            const double dpi = std::strtod(value.c_str(), &end);
            // Rejects text without a number, infinities, NaN and anything under 96; the scan then
            // goes on to later lines.
            if (end != value.c_str() && std::isfinite(dpi) && dpi >= 96.0)
            {
                // 144 / 96 = 1.5 gives 1.
                return std::clamp(static_cast<int>(dpi / 96.0), 1, kMaxScale);
            }
        }
        // Without a further newline this lands on the terminating zero, which ends the loop.
        line = next != nullptr ? next + 1 : lineEnd;
    }
    return 1;
}

} // namespace WindowFit

} // namespace engine
