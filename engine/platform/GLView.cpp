#include "engine/platform/GLView.h"

#include "engine/core/EventTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/GLScissor.h"
#include "engine/platform/Touch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine
{

namespace
{

// The touch table, shared by every view. Main thread only, as are touches.
unsigned int gUsedSlots = 0;
Touch* gTouches[GLView::MAX_TOUCHES] = {};
std::map<intptr_t, int> gTouchIdToSlot;

// A scissor box coordinate in pixels, from points anywhere a layout may place a node: NaN gives 0, and the
// coordinate stays within 2^30 pixels of the origin (far past any framebuffer). An edge, origin + size, may
// still pass GLint's range: GL::farEdge sums them.
GLint scissorPixels(float pixels)
{
    constexpr float far = 1073741824.0f;
    return std::isnan(pixels) ? 0 : static_cast<GLint>(std::clamp(pixels, -far, far));
}

int takeFreeSlot()
{
    for (int slot = 0; slot < GLView::MAX_TOUCHES; ++slot)
    {
        const unsigned int bit = 1u << slot;
        if ((gUsedSlots & bit) == 0)
        {
            gUsedSlots |= bit;
            return slot;
        }
    }
    return -1;
}

void freeSlot(int slot)
{
    gTouches[slot] = nullptr;
    gUsedSlots &= ~(1u << slot);
}

// The viewport's top edge below the framebuffer's, in pixels. Touches count y from the top: bars above and
// below that add up to an odd number differ by a pixel, so the bottom one (the viewport's GL origin) would
// put every touch a pixel off.
float viewPortTop(const Size& framebuffer, const Rect& viewPort)
{
    if (framebuffer.height > 0 && viewPort.size.height > 0)
    {
        return framebuffer.height - viewPort.origin.y - viewPort.size.height;
    }
    return viewPort.origin.y;
}

} // namespace

GLView::GLView() = default;

GLView::~GLView() = default;

unsigned int GLView::getUsedTouchSlots()
{
    return gUsedSlots;
}

size_t GLView::getTrackedTouchCount()
{
    return gTouchIdToSlot.size();
}

void GLView::resetTouchTable()
{
    for (int slot = 0; slot < MAX_TOUCHES; ++slot)
    {
        if (gTouches[slot])
        {
            gTouches[slot]->release();
            freeSlot(slot);
        }
    }
    gUsedSlots = 0;
    gTouchIdToSlot.clear();
}

void GLView::pollEvents()
{
    pollInputEvents();
}

void GLView::pollInputEvents()
{
}

const Size& GLView::getFrameSize() const
{
    return _screenSize;
}

void GLView::setFrameSize(float width, float height)
{
    _designResolutionSize = _screenSize = Size(width, height);
}

void GLView::placeFrame(const Vec2& origin, const Size& framebuffer)
{
    _frameOrigin = origin;
    _framebufferSize = framebuffer;
}

void GLView::setFrameZoomFactor(float)
{
}

bool GLView::setContentScaleFactor(float)
{
    return false;
}

Size GLView::getVisibleSize() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
    {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
    {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2(0, 0);
}

Rect GLView::getVisibleRect() const
{
    return Rect(getVisibleOrigin(), getVisibleSize());
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    if (width == 0.0f || height == 0.0f)
    {
        return;
    }
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const
{
    return _designResolutionSize;
}

void GLView::updateDesignResolutionSize()
{
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0))
    {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy)
    {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN:
        break;
    }

    const float viewPortWidth = _designResolutionSize.width * _scaleX;
    const float viewPortHeight = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect(_frameOrigin.x + (_screenSize.width - viewPortWidth) / 2,
                          _frameOrigin.y + (_screenSize.height - viewPortHeight) / 2, viewPortWidth,
                          viewPortHeight);

    // Only the Director's own view decides its window size; a view not (yet) attached leaves it alone.
    Director* director = Director::getInstance();
    if (director->getOpenGLView() == this)
    {
        // The statistics are made for the design size and sit in the visible area's corner, which only a
        // border-less fit moves with the window's size: a new size alone leaves them (making them again
        // also purges the file cache, many times a second while the window's edge was dragged).
        const bool designChanged = !(director->getWinSize() == _designResolutionSize);
        director->setWinSizeInPoints(_designResolutionSize);
        if (designChanged || _resolutionPolicy == ResolutionPolicy::NO_BORDER)
        {
            director->createStatsLabel();
        }
        director->setGLDefaultValues();
    }
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    GL::viewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
                 static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
                 static_cast<GLsizei>(h * _scaleY));
}

GL::PixelRect GLView::scissorBoxOfPoints(float x, float y, float w, float h) const
{
    return {scissorPixels(x * _scaleX + _viewPortRect.origin.x),
            scissorPixels(y * _scaleY + _viewPortRect.origin.y), scissorPixels(w * _scaleX),
            scissorPixels(h * _scaleY)};
}

Rect GLView::pointsOfScissorBox(const GL::PixelRect& box) const
{
    const auto x = static_cast<float>(box.x);
    const auto y = static_cast<float>(box.y);
    return Rect((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY,
                static_cast<float>(box.width) / _scaleX, static_cast<float>(box.height) / _scaleY);
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    const GL::PixelRect box = scissorBoxOfPoints(x, y, w, h);
    GL::scissor(box.x, box.y, box.width, box.height);
}

bool GLView::isScissorEnabled()
{
    return GL::queryScissorTest();
}

Rect GLView::getScissorRect() const
{
    return pointsOfScissorBox(GL::queryScissorBox());
}

void GLView::setViewName(const std::string& viewname)
{
    _viewName = viewname;
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    const float touchTop = viewPortTop(_framebufferSize, _viewPortRect);
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i)
    {
        if (gTouchIdToSlot.count(ids[i]) != 0)
        {
            continue;
        }
        const int slot = takeFreeSlot();
        if (slot < 0)
        {
            // Every slot is taken: this finger is ignored for its whole life (it never gets mapped).
            continue;
        }
        Touch* touch = new (std::nothrow) Touch();
        if (!touch)
        {
            freeSlot(slot);
            continue;
        }
        gTouches[slot] = touch;
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX, (ys[i] - touchTop) / _scaleY);
        gTouchIdToSlot.emplace(ids[i], slot);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty())
    {
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    const float touchTop = viewPortTop(_framebufferSize, _viewPortRect);
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i)
    {
        const auto found = gTouchIdToSlot.find(ids[i]);
        if (found == gTouchIdToSlot.end())
        {
            continue;
        }
        Touch* touch = gTouches[found->second];
        if (!touch)
        {
            return;
        }
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - touchTop) / _scaleY);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty())
    {
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&touchEvent);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[])
{
    const float touchTop = viewPortTop(_framebufferSize, _viewPortRect);
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i)
    {
        const auto found = gTouchIdToSlot.find(ids[i]);
        if (found == gTouchIdToSlot.end())
        {
            continue;
        }
        const int slot = found->second;
        Touch* touch = gTouches[slot];
        if (!touch)
        {
            return;
        }
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX, (ys[i] - touchTop) / _scaleY);
        touchEvent.addTouch(touch);
        freeSlot(slot);
        gTouchIdToSlot.erase(found);
    }
    if (touchEvent.getTouches().empty())
    {
        return;
    }
    touchEvent.setEventCode(static_cast<EventTouch::EventCode>(eventCode));
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&touchEvent);
    // The table's references: a touch outlives its last event only if a listener retained it.
    for (Touch* touch : touchEvent.getTouches())
    {
        touch->release();
    }
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

} // namespace engine
