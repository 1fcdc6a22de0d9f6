#pragma once

#include "engine/math/Mat4.h"
#include "engine/renderer/FrameDamage.h"

#include <cmath>
#include <limits>

namespace engine
{

// Where a primitive lands after the projection, in normalized device coordinates: the box of its corners,
// or everywhere once a corner lies at or behind the eye (GL clips it there) or is not a number.
struct DeviceBox
{
    float x0 = std::numeric_limits<float>::infinity();
    float y0 = std::numeric_limits<float>::infinity();
    float x1 = -std::numeric_limits<float>::infinity();
    float y1 = -std::numeric_limits<float>::infinity();

    // A corner in clip coordinates.
    void add(const ClipPoint<float>& corner) { add(corner.x, corner.y, corner.w); }
    void add(float x, float y, float w)
    {
        if (!(w > 0.0f))
        {
            makeEverywhere();
            return;
        }
        const float nx = x / w;
        const float ny = y / w;
        if (!std::isfinite(nx) || !std::isfinite(ny))
        {
            makeEverywhere();
            return;
        }
        x0 = std::fmin(x0, nx);
        y0 = std::fmin(y0, ny);
        x1 = std::fmax(x1, nx);
        y1 = std::fmax(y1, ny);
    }
    void makeEverywhere()
    {
        x0 = y0 = -std::numeric_limits<float>::infinity();
        x1 = y1 = std::numeric_limits<float>::infinity();
    }
};

// The part of normalized device space a draw can still show in: the viewport, with room to spare for the
// driver's own rounding, or, in a frame drawn in part, the box being drawn in (with a pixel of
// margin). Whatever lies wholly beyond one of its sides need not reach the driver, which would set it up
// only to clip it away.
class ClipWindow
{
public:
    ClipWindow() = default;

    // The window of what is drawn under the scissor box `box`, in the viewport (x, y, width, height).
    static ClipWindow ofPixels(const PixelBox& box, const int viewport[4])
    {
        constexpr float kMarginPixels = 1.0f;
        ClipWindow window;
        window._whole = false;
        const auto toDevice = [](float pixel, int origin, int size) {
            return size > 0 ? (pixel - static_cast<float>(origin)) / static_cast<float>(size) * 2.0f - 1.0f
                            : 0.0f;
        };
        window._left = toDevice(static_cast<float>(box.x0) - kMarginPixels, viewport[0], viewport[2]);
        window._right = toDevice(static_cast<float>(box.x1) + kMarginPixels, viewport[0], viewport[2]);
        window._bottom = toDevice(static_cast<float>(box.y0) - kMarginPixels, viewport[1], viewport[3]);
        window._top = toDevice(static_cast<float>(box.y1) + kMarginPixels, viewport[1], viewport[3]);
        return window;
    }

    bool isWhole() const { return _whole; }
    bool reaches(const DeviceBox& box) const
    {
        return box.x1 >= _left && box.x0 <= _right && box.y1 >= _bottom && box.y0 <= _top;
    }

private:
    static constexpr float kSpare = 1.001f;
    float _left = -kSpare;
    float _right = kSpare;
    float _bottom = -kSpare;
    float _top = kSpare;
    bool _whole = true;
};

} // namespace engine
