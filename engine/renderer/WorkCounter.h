#pragma once

#include "engine/math/Mat4.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{

// What one frame asked GL to do, in numbers that do not depend on the machine or its load.
struct FrameWork
{
    // Draw calls.
    int64_t draws = 0;
    // Pixels the draws' triangles cover on the render target, within the viewport (and the scissor box while
    // scissor testing is on): their area, rounded per draw, which the rasteriser's count matches on whole
    // pixels. A pixel drawn twice counts twice. Stencil and depth tests are not applied.
    int64_t pixels = 0;
    // Of those, the pixels drawn with blending on.
    int64_t blendedPixels = 0;
    // Draws counted without their pixels: lines, points, and draws from vertices that only GL holds.
    int64_t drawsWithoutArea = 0;
    // glClear calls, and the colour pixels they clear: the whole framebuffer, or the scissor box within it
    // while that test is on (a clear leaves the viewport aside).
    int64_t clears = 0;
    int64_t clearedPixels = 0;
    // The window's framebuffer.
    int targetWidth = 0;
    int targetHeight = 0;

    // How many times over the draws cover the target; 0 without a target.
    double overdraw() const;
};

// Where a draw's vertex positions lie in client memory: `components` floats (2: x, y; 3: x, y, z) every
// `stride` bytes from `data`.
struct DrawnPositions
{
    const void* data = nullptr;
    int stride = 0;
    int components = 3;
};

// Counts the work of each frame's draws and clears while switched on (off by default): every place that
// calls glDrawArrays or glDrawElements counts its draw when isCounting() says so, and nothing else. The
// frame starts in the Director's drawScene. Main thread only, as GL is.
class WorkCounter
{
public:
    static bool isCounting() { return s_counting; }
    static void setCounting(bool on);

    // Starts a frame's counts over.
    static void beginFrame(int targetWidth, int targetHeight);
    // The frame so far; after a frame, that frame's.
    static const FrameWork& getFrame();

    // The matrix that the built-in uniforms last took positions to clip space with (GLProgram records it
    // while counting): what a draw's positions go through unless its caller knows better.
    static void setDrawTransform(const Mat4& positionToClip);
    static const Mat4& getDrawTransform();

    // One draw of `count` vertices: indices[first...] when `indices` is given, else vertices first...
    // Triangles, strips and fans add the pixels they cover; other modes, and positions that only GL holds
    // (data null), only the draw.
    static void countDraw(GLenum mode, const DrawnPositions& positions, const GLushort* indices, GLint first,
                          GLsizei count, const Mat4& positionToClip);
    // Called at each counted draw, before its count, in the GL state the draw is made in: what a test
    // reads that state with. Null: none.
    static void setDrawWatcher(void (*watcher)(void* context), void* context);
    // After a glClear with that mask of the window's framebuffer (the frame's target), or of another
    // framebuffer of that size; nothing while not counting.
    static void countClear(GLbitfield mask);
    static void countClear(GLbitfield mask, int framebufferWidth, int framebufferHeight);
    // A clear of that many colour pixels drawn as rectangles.
    static void countClearedPixels(int64_t pixels);

private:
    static inline bool s_counting = false;
};

} // namespace engine
