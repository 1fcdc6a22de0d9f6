/*
 * Works out on the CPU how many pixels a frame's draws and clears touch. beginFrame zeroes the
 * totals; countDraw then takes a draw's vertices to clip space, cuts its triangles to the part of
 * the target in reach and adds up the areas left, while clears add the area of a box. The
 * viewport, scissor box and blending are read at the moment of the call, so a draw has to be
 * counted in the GL state it is made with. Totals, recorded matrix and watcher are file-wide and
 * unlocked, which ties the calls to one thread.
 */
#include "engine/renderer/WorkCounter.h"

#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace engine
{

namespace
{

FrameWork s_frame;
Mat4 s_drawTransform;
void (*s_drawWatcher)(void*) = nullptr;
void* s_drawWatcherContext = nullptr;

// Below this w a vertex is behind the eye (or on its plane): the triangle is cut there first, as GL's near
// clipping would, so that the division stays finite.
constexpr double kLeastW = 1e-6;
// A triangle cut by the eye's plane and the four sides of the box has at most eight corners.
constexpr int kMaxCorners = 16;

using Homogeneous = ClipPoint<double>;

struct Point
{
    double x;
    double y;
};

// Edges in window pixels. Cutting can leave right below left and top below bottom, and with both
// turned round area() would still be positive, so emptiness is tested on the edges first.
struct Box
{
    double left;
    double bottom;
    double right;
    double top;

    bool holds(const Point& p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
    double area() const { return (right - left) * (top - bottom); }
};

// Cuts the box to the scissor box GL tests against now (a frame box's cut included), while that test is on.
void cutToAppliedScissor(Box& box)
{
    GL::PixelRect scissor;
    if (!GL::getAppliedScissor(scissor))
    {
        return;
    }
    // The low edges can only rise and the high ones only fall. A viewport from 0 to 100 and a
    // scissor box from 200 to 250 give left 200 and right 100, which reachedBox and countClear
    // take as empty.
    box.left = std::max(box.left, static_cast<double>(scissor.x));
    box.bottom = std::max(box.bottom, static_cast<double>(scissor.y));
    box.right = std::min(box.right, static_cast<double>(scissor.x) + scissor.width);
    box.top = std::min(box.top, static_cast<double>(scissor.y) + scissor.height);
}

// The part of the target draws reach now: the viewport, cut to the scissor box while that test is on.
bool reachedBox(Box& box)
{
    const GL::PixelRect& viewport = GL::getViewport();
    box = {static_cast<double>(viewport.x), static_cast<double>(viewport.y),
           static_cast<double>(viewport.x) + viewport.width,
           static_cast<double>(viewport.y) + viewport.height};
    cutToAppliedScissor(box);
    return box.right > box.left && box.top > box.bottom;
}

// Keeps the side of the line `along` = `limit` (x when `onX`, else y) where `keepAbove` says; returns the
// corners left.
int cutAt(const Point* in, int count, Point* out, bool onX, double limit, bool keepAbove)
{
    int kept = 0;
    // One turn can write two corners, the point itself and a crossing, so room for both is checked
    // first.
    for (int i = 0; i < count && kept + 2 <= kMaxCorners; ++i)
    {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % count];
        double da = (onX ? a.x : a.y) - limit;
        double db = (onX ? b.x : b.y) - limit;
        if (!keepAbove)
        {
            da = -da;
            db = -db;
        }
        if (da >= 0.0)
        {
            out[kept++] = a;
        }
        if ((da >= 0.0) != (db >= 0.0))
        {
            // One distance is negative and the other is not, so the divisor cannot be zero. With
            // limit 10, keepAbove set and x going from 4 to 16, da is -6 and db is 6, so t is 0.5
            // and the new corner lies at x = 10.
            const double t = da / (da - db);
            out[kept++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        }
    }
    return kept;
}

// Sums cross products round the outline (the shoelace formula). The sign tells only the winding,
// so it is dropped: corners (0,0), (4,0), (0,3) give 12 and an area of 6 in either direction.
double polygonArea(const Point* corners, int count)
{
    double twice = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % count];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) * 0.5;
}

class TriangleArea
{
public:
    explicit TriangleArea(const Box& box) : _box(box)
    {
        const GL::PixelRect& viewport = GL::getViewport();
        _originX = viewport.x;
        _originY = viewport.y;
        _halfWidth = viewport.width * 0.5;
        _halfHeight = viewport.height * 0.5;
    }

    // The pixels of the box that the triangle covers; none for corners that are not numbers.
    double of(const Homogeneous& a, const Homogeneous& b, const Homogeneous& c) const
    {
        const double area = clipped(a, b, c);
        return std::isfinite(area) ? area : 0.0;
    }

private:
    double clipped(const Homogeneous& a, const Homogeneous& b, const Homogeneous& c) const
    {
        Point corners[kMaxCorners];
        int count = 0;
        if (a.w > kLeastW && b.w > kLeastW && c.w > kLeastW)
        {
            corners[0] = toWindow(a);
            corners[1] = toWindow(b);
            corners[2] = toWindow(c);
            count = 3;
            // The box is convex: with three corners inside, the whole triangle is, and its area
            // needs no cutting.
            if (_box.holds(corners[0]) && _box.holds(corners[1]) && _box.holds(corners[2]))
            {
                return polygonArea(corners, 3);
            }
            // Most of a large map's triangles lie wholly beyond one side: no clipping needed to know.
            if (allBeyond(corners, &Point::x, _box.left, true) ||
                allBeyond(corners, &Point::x, _box.right, false) ||
                allBeyond(corners, &Point::y, _box.bottom, true) ||
                allBeyond(corners, &Point::y, _box.top, false))
            {
                return 0.0;
            }
        }
        else
        {
            count = cutBehindEye(a, b, c, corners);
        }
        // cutAt reads one array while it fills the other, so the two swap roles; after four cuts
        // the result is back in corners.
        Point other[kMaxCorners];
        count = cutAt(corners, count, other, true, _box.left, true);
        count = cutAt(other, count, corners, true, _box.right, false);
        count = cutAt(corners, count, other, false, _box.bottom, true);
        count = cutAt(other, count, corners, false, _box.top, false);
        return count >= 3 ? polygonArea(corners, count) : 0.0;
    }

    // Divides by w, then stretches -1..1 over the viewport: with origin 0 and width 800, x / w =
    // 0.5 lands at 1.5 * 400 = 600. Callers pass only points whose w is at least kLeastW.
    Point toWindow(const Homogeneous& p) const
    {
        return {_originX + (p.x / p.w + 1.0) * _halfWidth, _originY + (p.y / p.w + 1.0) * _halfHeight};
    }

    static bool allBeyond(const Point* corners, double Point::*axis, double edge, bool below)
    {
        for (int i = 0; i < 3; ++i)
        {
            const double value = corners[i].*axis;
            // A corner on the edge counts as beyond, since a triangle that only touches the side
            // covers nothing. The negated comparison keeps a NaN corner from counting as beyond.
            if (below ? !(value <= edge) : !(value >= edge))
            {
                return false;
            }
        }
        return true;
    }

    // The part in front of the eye, in window coordinates; returns its corners.
    int cutBehindEye(const Homogeneous& a, const Homogeneous& b, const Homogeneous& c, Point* out) const
    {
        const Homogeneous in[3] = {a, b, c};
        int kept = 0;
        for (int i = 0; i < 3; ++i)
        {
            const Homogeneous& p = in[i];
            const Homogeneous& q = in[(i + 1) % 3];
            if (p.w > kLeastW)
            {
                out[kept++] = toWindow(p);
            }
            if ((p.w > kLeastW) != (q.w > kLeastW))
            {
                // The crossing is found before the division, while positions still run evenly
                // along the edge. From w = 1 to w = -1, t is just under 0.5. The window position
                // can lie very far out; the box cuts that follow bring it in.
                const double t = (kLeastW - p.w) / (q.w - p.w);
                out[kept++] = toWindow({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), kLeastW});
            }
        }
        return kept;
    }

    Box _box;
    double _originX;
    double _originY;
    double _halfWidth;
    double _halfHeight;
};

// Reads vertices straight from the caller's arrays and keeps the matrix by reference, so it must
// not outlive the countDraw call it is made in.
class Vertices
{
public:
    Vertices(const DrawnPositions& positions, const GLushort* indices, GLint first,
             const Mat4& positionToClip)
        : _bytes(static_cast<const unsigned char*>(positions.data)),
          _stride(static_cast<size_t>(positions.stride)), _components(positions.components == 2 ? 2 : 3),
          _indices(indices), _first(first), _positionToClip(positionToClip)
    {
    }

    // The draw's i-th vertex in clip space (z left out: depth clipping is not counted).
    Homogeneous at(GLsizei i) const
    {
        // With indices, first skips entries of the index list, not vertices: first 6 and i = 1
        // read indices[7]. Without them the vertex is 7 itself.
        const size_t vertex = _indices != nullptr ? _indices[_first + i] : static_cast<size_t>(_first + i);
        float p[3] = {0.0f, 0.0f, 0.0f};
        // Copied as bytes because data and stride need not keep the floats aligned. With two
        // components z stays 0.
        std::memcpy(p, _bytes + vertex * _stride, sizeof(float) * static_cast<size_t>(_components));
        return _positionToClip.toClip<double>(p[0], p[1], p[2]);
    }

private:
    const unsigned char* _bytes;
    size_t _stride;
    int _components;
    const GLushort* _indices;
    GLint _first;
    const Mat4& _positionToClip;
};

// Needs a count of at least 3, which countDraw checks: strips and fans read their first two
// vertices before the loop.
double coveredArea(GLenum mode, const Vertices& vertices, GLsizei count, const TriangleArea& area)
{
    double total = 0.0;
    switch (mode)
    {
    case GL_TRIANGLES:
        // Vertices left over after the last full triangle are dropped, as in GL: a count of 8
        // gives the triangles at 0 and 3.
        for (GLsizei i = 0; i + 2 < count; i += 3)
        {
            total += area.of(vertices.at(i), vertices.at(i + 1), vertices.at(i + 2));
        }
        break;
    case GL_TRIANGLE_STRIP:
    {
        Homogeneous a = vertices.at(0);
        Homogeneous b = vertices.at(1);
        for (GLsizei i = 2; i < count; ++i)
        {
            const Homogeneous c = vertices.at(i);
            total += area.of(a, b, c);
            a = b;
            b = c;
        }
        break;
    }
    case GL_TRIANGLE_FAN:
    {
        const Homogeneous centre = vertices.at(0);
        Homogeneous b = vertices.at(1);
        for (GLsizei i = 2; i < count; ++i)
        {
            const Homogeneous c = vertices.at(i);
            total += area.of(centre, b, c);
            b = c;
        }
        break;
    }
    default:
        break;
    }
    return total;
}

} // namespace

double FrameWork::overdraw() const
{
    const double target = static_cast<double>(targetWidth) * targetHeight;
    return target > 0.0 ? static_cast<double>(pixels) / target : 0.0;
}

void WorkCounter::setCounting(bool on)
{
    s_counting = on;
}

void WorkCounter::beginFrame(int targetWidth, int targetHeight)
{
    s_frame = FrameWork();
    s_frame.targetWidth = targetWidth;
    s_frame.targetHeight = targetHeight;
}

const FrameWork& WorkCounter::getFrame()
{
    return s_frame;
}

void WorkCounter::setDrawTransform(const Mat4& positionToClip)
{
    s_drawTransform = positionToClip;
}

const Mat4& WorkCounter::getDrawTransform()
{
    return s_drawTransform;
}

// Does not look at s_counting itself, unlike countClear: the caller asks isCounting() first.
void WorkCounter::countDraw(GLenum mode, const DrawnPositions& positions, const GLushort* indices,
                            GLint first, GLsizei count, const Mat4& positionToClip)
{
    // Comes ahead of the early returns, so lines, empty draws and draws with nothing in reach are
    // watched too.
    if (s_drawWatcher != nullptr)
    {
        s_drawWatcher(s_drawWatcherContext);
    }
    ++s_frame.draws;
    if ((mode != GL_TRIANGLES && mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN) ||
        positions.data == nullptr)
    {
        ++s_frame.drawsWithoutArea;
        return;
    }
    Box box{};
    // Such a draw still stands in draws but not in drawsWithoutArea: its area is known to be zero.
    if (count < 3 || !reachedBox(box))
    {
        return;
    }
    const double area =
        coveredArea(mode, Vertices(positions, indices, first, positionToClip), count, TriangleArea(box));
    // Rounded once and used for both sums, so blendedPixels cannot exceed pixels. An area of 10.5
    // counts as 11, one of 0.4 as 0.
    const auto pixels = static_cast<int64_t>(std::llround(area));
    s_frame.pixels += pixels;
    if (GL::isBlending())
    {
        s_frame.blendedPixels += pixels;
    }
}

void WorkCounter::setDrawWatcher(void (*watcher)(void* context), void* context)
{
    s_drawWatcher = watcher;
    s_drawWatcherContext = context;
}

void WorkCounter::countClear(GLbitfield mask)
{
    countClear(mask, s_frame.targetWidth, s_frame.targetHeight);
}

void WorkCounter::countClear(GLbitfield mask, int framebufferWidth, int framebufferHeight)
{
    if (!s_counting)
    {
        return;
    }
    ++s_frame.clears;
    // A clear of depth or stencil alone counts as a clear without pixels.
    if ((mask & GL_COLOR_BUFFER_BIT) == 0)
    {
        return;
    }
    // glClear leaves the viewport aside: it reaches the whole framebuffer, or the scissor box within it.
    Box box{0.0, 0.0, static_cast<double>(framebufferWidth), static_cast<double>(framebufferHeight)};
    cutToAppliedScissor(box);
    if (box.right > box.left && box.top > box.bottom)
    {
        s_frame.clearedPixels += static_cast<int64_t>(std::llround(box.area()));
    }
}

// The number is taken as given, with no cut to the scissor box.
void WorkCounter::countClearedPixels(int64_t pixels)
{
    if (!s_counting)
    {
        return;
    }
    ++s_frame.clears;
    s_frame.clearedPixels += pixels;
}

} // namespace engine
