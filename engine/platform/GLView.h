#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/platform/GLDrawArea.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{

// How design points map onto the surface's pixels.
enum class ResolutionPolicy : int
{
    // Both axes stretched to the surface; the aspect ratio may change.
    EXACT_FIT = 0,
    // One scale, the larger: the design area covers the surface and overflows on one axis.
    NO_BORDER = 1,
    // One scale, the smaller: the whole design area shows, letter-boxed.
    SHOW_ALL = 2,
    // The design height is kept; the design width follows the surface's aspect ratio.
    FIXED_HEIGHT = 3,
    // The design width is kept; the design height follows the surface's aspect ratio.
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// The engine's platform-neutral view of the drawing surface: frame size in pixels, design resolution in
// points, the policy between them, and the touch table through which platform touches enter the engine.
class GLView : public Ref
{
public:
    // Slots of the process-wide touch table: no more fingers than this are tracked at once.
    static constexpr int MAX_TOUCHES = 15;

    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Whether the framebuffer still holds the last frame's pixels when the next frame begins.
    virtual bool keepsFrames() const { return false; }
    // The next present need only show these rectangles of the frame (none: nothing changed); presents are
    // whole otherwise. Only meaningful where keepsFrames().
    virtual void limitNextPresent(const std::vector<GL::PixelRect>& changed) { (void)changed; }
    virtual void setIMEKeyboardState(bool open) = 0;
    // Where the text being edited is, in design points: the input method opens its candidates by it.
    virtual void setIMETextBox(const Rect& designBox) { (void)designBox; }
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents();
    virtual void pollInputEvents();

    virtual const Size& getFrameSize() const;
    virtual void setFrameSize(float width, float height);
    // A frame smaller than the framebuffer it is drawn on (a window of another shape than the screen the game
    // was made for shows that screen with bars): the frame's lower-left corner in framebuffer pixels and the
    // framebuffer's size. The viewport moves with the frame; touches arrive in framebuffer pixels. Until set,
    // the frame is the whole framebuffer.
    void placeFrame(const Vec2& origin, const Size& framebuffer);
    const Vec2& getFrameOrigin() const { return _frameOrigin; }
    const Size& getFramebufferSize() const
    {
        return _framebufferSize.width > 0 ? _framebufferSize : _screenSize;
    }
    virtual void setFrameZoomFactor(float zoomFactor);
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor);
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    virtual void* getEAGLView() const { return nullptr; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const;

    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    // The scissor test and box GL holds, however set; while a frame drawn in part cuts GL's own to the box
    // being drawn, the ones set through GL::setScissorTest and GL::scissor.
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;
    // The pixels setScissorInPoints gives that rectangle of points, and the points of a box of pixels.
    GL::PixelRect scissorBoxOfPoints(float x, float y, float w, float h) const;
    Rect pointsOfScissorBox(const GL::PixelRect& box) const;

    virtual void setViewName(const std::string& viewname);
    const std::string& getViewName() const { return _viewName; }

    // Platform touches: parallel arrays of `num` entries (platform id, x and y in surface pixels, origin
    // top left). Each is dispatched at once as one touch event to the Director's event dispatcher.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // The touch table's state, for diagnostics and tests: the slots in use as bits 0 to 14, and the
    // number of platform ids being tracked.
    static unsigned int getUsedTouchSlots();
    static size_t getTrackedTouchCount();
    // Forgets every tracked touch without sending events (a test harness starting afresh).
    static void resetTouchTable();

protected:
    GLView();

    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Vec2 _frameOrigin;
    Size _framebufferSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace engine
