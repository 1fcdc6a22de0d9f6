/*
 * Ties a drawing surface to the Director's GL view: sizes flow in from the surface, touches and
 * keyboard notices flow out in the engine's coordinates. Setup moves the surface into an
 * ES2Renderer and derives the geometry from its backing size. A layout repeats that step, then
 * refits the picture, places the text input box and redraws, in that order. Text input runs
 * through the first-responder calls, which produce keyboard notices in view points; these are
 * converted and passed to handlers that all views share. Much of the work is skipped when this is
 * not the view the Director draws to.
 */
#include "engine/platform/EAGLView.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/GLSurface.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>

const char* const EAGLView::kEAGLColorFormatRGB565 = "EAGLColorFormat565";
const char* const EAGLView::kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace
{

enum TouchPhase
{
    kBegan,
    kMoved,
    kEnded,
    kCancelled,
};

// A function-local static is built on first use, so handlers can be set from another file's static
// initialisation. They belong to no view and outlive each of them.
EAGLView::TextInputHandlers& textInputHandlers()
{
    static EAGLView::TextInputHandlers handlers;
    return handlers;
}

// Compares identity, so that a second view, or one not yet given to the Director, cannot refit or
// redraw the Director's picture.
bool isDirectorsView(const EAGLView* view)
{
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    return glView && glView->getEAGLView() == view;
}

} // namespace

void EAGLView::setTextInputHandlers(TextInputHandlers handlers)
{
    textInputHandlers() = std::move(handlers);
}

std::unique_ptr<EAGLView> EAGLView::viewWithSurface(std::unique_ptr<engine::GLSurface> surface,
                                                    const std::string& pixelFormat, uint32_t depthFormat,
                                                    bool preserveBackbuffer, bool multiSampling,
                                                    unsigned int numberOfSamples)
{
    std::unique_ptr<EAGLView> view(new (std::nothrow) EAGLView());
    if (!view)
    {
        return nullptr;
    }
    view->_pixelformat = pixelFormat;
    view->_depthFormat = depthFormat;
    view->_multiSampling = multiSampling;
    view->_requestedSamples = numberOfSamples;
    view->_preserveBackbuffer = preserveBackbuffer;
    view->_contentScaleFactor = engine::PlatformSettings::getScreenScale();
    // setupSurface reads the formats, the sampling request and the scale factor, so the fields
    // above must be set first.
    if (!view->setupSurface(std::move(surface)))
    {
        return nullptr;
    }
    // The frame at rest, from which the keyboard shift is measured; it exists only once
    // setupSurface has filled _frame.
    view->_originalRect = view->_frame;
    return view;
}

EAGLView::~EAGLView()
{
    _renderer.reset();
}

bool EAGLView::setupSurface(std::unique_ptr<engine::GLSurface> surface)
{
    if (!surface)
    {
        engine::log("EAGLView: OpenGL ES 2.O is required.");
        return false;
    }
    // Read before the surface is moved into the renderer; after that the local pointer is null.
    const float width = static_cast<float>(surface->getWidth());
    const float height = static_cast<float>(surface->getHeight());
    _renderer = ES2Renderer::initWithDepthFormat(_depthFormat, convertPixelFormat(_pixelformat),
                                                 _multiSampling, _requestedSamples, std::move(surface));
    if (!_renderer)
    {
        engine::log("EAGLView: OpenGL ES 2.O is required.");
        return false;
    }
    // Discarding buffers saves bandwidth on tiled GPUs only; Mesa's renderers gain nothing from it.
    _discardFramebufferSupported = false;
    // Pixels to points: a 640 x 960 surface at scale 2 gives bounds of 320 x 480.
    _bounds = engine::Rect(0, 0, width / _contentScaleFactor, height / _contentScaleFactor);
    _frame = _bounds;
    // The first layout: the surface storage is ready, but no frame is drawn before the Director is set up.
    if (!_renderer->resizeFromLayer())
    {
        engine::log("EAGLView: the default framebuffer is incomplete");
        return false;
    }
    _size = engine::Size(static_cast<float>(_renderer->getBackingWidth()),
                         static_cast<float>(_renderer->getBackingHeight()));
    return true;
}

uint32_t EAGLView::convertPixelFormat(const std::string& pixelFormat)
{
    // Only an exact match selects RGB565; any other string falls back to RGBA8.
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

int EAGLView::getWidth() const
{
    // With a surface 641 pixels wide at scale 2 the bounds are 320.5 points, cut to 320, and the
    // result is 640. The exact 641 stays available through surfaceSize.
    const float points = std::trunc(_bounds.size.width);
    return static_cast<int>(points * _contentScaleFactor);
}

int EAGLView::getHeight() const
{
    const float points = std::trunc(_bounds.size.height);
    return static_cast<int>(points * _contentScaleFactor);
}

void EAGLView::setContentScaleFactor(float factor)
{
    // Written as a negated comparison so that NaN is refused along with zero and negatives; the
    // factor is used as a divisor below and in surfaceDidResize.
    if (!(factor > 0.0f) || !std::isfinite(factor))
    {
        return;
    }
    _contentScaleFactor = factor;
    // The surface keeps its pixels; the bounds in points follow the new factor.
    _bounds.size = engine::Size(_size.width / factor, _size.height / factor);
    _frame.size = _bounds.size;
}

engine::Vec2 EAGLView::convertPointFromViewToSurface(const engine::Vec2& point) const
{
    // The point becomes a fraction of the bounds, then of the surface: x = 80 in bounds 320 wide
    // on a 640-pixel surface gives 80 / 320 * 640 = 160.
    return engine::Vec2((point.x - _bounds.origin.x) / _bounds.size.width * _size.width,
                        (point.y - _bounds.origin.y) / _bounds.size.height * _size.height);
}

engine::Rect EAGLView::convertRectFromViewToSurface(const engine::Rect& rect) const
{
    const engine::Vec2 origin = convertPointFromViewToSurface(rect.origin);
    // A size has no position, so it is only scaled; the bounds' origin is taken off the corner
    // alone.
    return engine::Rect(origin.x, origin.y, rect.size.width * _size.width / _bounds.size.width,
                        rect.size.height * _size.height / _bounds.size.height);
}

void EAGLView::surfaceDidResize()
{
    if (!_renderer)
    {
        return;
    }
    _renderer->resizeFromLayer();
    _size = engine::Size(static_cast<float>(_renderer->getBackingWidth()),
                         static_cast<float>(_renderer->getBackingHeight()));
    // The scale factor stays fixed and the points follow the pixels: growing from 640 to 800
    // pixels at scale 2 widens the bounds from 320 to 400 points.
    _bounds.size = engine::Size(_size.width / _contentScaleFactor, _size.height / _contentScaleFactor);
    _frame.size = _bounds.size;
    _originalRect = _frame;
}

void EAGLView::layoutSubviews()
{
    fitToSurface();
    redraw();
}

void EAGLView::fitToSurface()
{
    if (!_renderer)
    {
        return;
    }
    // The order matters: the new backing size must be known before the picture is fitted to it,
    // and the text box is mapped through the picture's new scale, so it is placed last.
    surfaceDidResize();
    // The game's picture moves and scales with the surface; its design stays.
    if (isDirectorsView(this))
    {
        // Fitting is offered by GLViewImpl only; another kind of GL view keeps its picture as it
        // is.
        if (auto* glView =
                dynamic_cast<engine::GLViewImpl*>(engine::Director::getInstance()->getOpenGLView()))
        {
            glView->fitFrameToSurface();
        }
    }
    placeTextInput();
}

void EAGLView::redraw()
{
    // A resized surface is never shown empty.
    if (_renderer && isDirectorsView(this))
    {
        engine::Director::getInstance()->redrawScene();
    }
}

void EAGLView::setTextInputBox(const engine::Rect& designBox)
{
    if (designBox == _textInputBox)
    {
        return;
    }
    // Stored even when it cannot be placed yet; becomeFirstResponder and the next layout send it
    // to the surface.
    _textInputBox = designBox;
    placeTextInput();
}

void EAGLView::placeTextInput()
{
    engine::GLSurface* surface = context();
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    // Nothing is sent unless this view is taking text and is the Director's own, since the mapping
    // below uses the Director's picture.
    if (!_isFirstResponder || surface == nullptr || glView == nullptr || glView->getEAGLView() != this)
    {
        return;
    }
    // Through the picture's scale and place (with the bars), as the field is drawn; from the top left.
    const engine::Rect& box = _textInputBox;
    const engine::GL::PixelRect pixels =
        glView->scissorBoxOfPoints(box.origin.x, box.origin.y, box.size.width, box.size.height);
    // The scissor box counts y up from the bottom. On a surface 960 pixels high, a box at y = 100
    // and 40 high has its top at 960 - 100 - 40 = 820 from the upper edge.
    const GLint top = static_cast<GLint>(_size.height) - pixels.y - pixels.height;
    surface->setTextInputBox(engine::GL::PixelRect{pixels.x, top, pixels.width, pixels.height});
}

void EAGLView::swapBuffers()
{
    if (_renderer && _renderer->context())
    {
        _renderer->context()->present();
    }
}

bool EAGLView::keepsFrames() const
{
    return context() != nullptr && context()->keepsFrames();
}

void EAGLView::limitNextPresent(const std::vector<engine::GL::PixelRect>& changed)
{
    if (context() != nullptr)
    {
        context()->limitNextPresent(changed);
    }
}

// Splits the batch into the parallel arrays the GL view expects and turns points into pixels: a
// touch at (100, 50) with scale 2 arrives as (200, 100). Entries past MAX_TOUCHES are cut from the
// end of the batch, which keeps the fixed arrays from overflowing.
void EAGLView::dispatchTouches(int phase, const EAGLTouch* touches, size_t count)
{
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    if (!glView || !touches || count == 0)
    {
        return;
    }
    intptr_t ids[engine::GLView::MAX_TOUCHES] = {};
    float xs[engine::GLView::MAX_TOUCHES] = {};
    float ys[engine::GLView::MAX_TOUCHES] = {};
    const size_t used = std::min(count, static_cast<size_t>(engine::GLView::MAX_TOUCHES));
    for (size_t i = 0; i < used; ++i)
    {
        ids[i] = touches[i].id;
        xs[i] = touches[i].x * _contentScaleFactor;
        ys[i] = touches[i].y * _contentScaleFactor;
    }
    const int num = static_cast<int>(used);
    switch (phase)
    {
    case kBegan:
        glView->handleTouchesBegin(num, ids, xs, ys);
        break;
    case kMoved:
        glView->handleTouchesMove(num, ids, xs, ys);
        break;
    case kEnded:
        glView->handleTouchesEnd(num, ids, xs, ys);
        break;
    // kCancelled lands here, as would any unknown phase, so the touches are ended rather than left
    // held.
    default:
        glView->handleTouchesCancel(num, ids, xs, ys);
        break;
    }
}

void EAGLView::touchesBegan(const EAGLTouch* touches, size_t count)
{
    if (_isKeyboardShown)
    {
        handleTouchesAfterKeyboardShow();
    }
    dispatchTouches(kBegan, touches, count);
}

void EAGLView::touchesMoved(const EAGLTouch* touches, size_t count)
{
    dispatchTouches(kMoved, touches, count);
}

void EAGLView::touchesEnded(const EAGLTouch* touches, size_t count)
{
    dispatchTouches(kEnded, touches, count);
}

void EAGLView::touchesCancelled(const EAGLTouch* touches, size_t count)
{
    dispatchTouches(kCancelled, touches, count);
}

void EAGLView::handleTouchesAfterKeyboardShow()
{
    // Native text fields would resign here; the edit box here draws its own field, so there is none.
}

// More than a query: it also drops any text still being composed, without passing it to the
// handlers.
bool EAGLView::canBecomeFirstResponder()
{
    _hasMarkedText = false;
    _markedText.clear();
    return !_isUseUITextField;
}

bool EAGLView::becomeFirstResponder()
{
    // Must be cleared first, because canBecomeFirstResponder answers with its negation.
    _isUseUITextField = false;
    if (!canBecomeFirstResponder())
    {
        return false;
    }
    if (!_isFirstResponder)
    {
        // Raised before placeTextInput, which returns early for a view that is not first
        // responder. Repeated calls skip this block, so the keyboard notices go out once per
        // activation.
        _isFirstResponder = true;
        // Without SDL's video subsystem, SDL's text input is left alone, but the keyboard notices
        // are still sent.
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            SDL_StartTextInput();
        }
        placeTextInput();
        showKeyboard(true);
    }
    return true;
}

bool EAGLView::resignFirstResponder()
{
    _isUseUITextField = true;
    if (_isFirstResponder)
    {
        _isFirstResponder = false;
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            SDL_StopTextInput();
        }
        showKeyboard(false);
    }
    return true;
}

void EAGLView::showKeyboard(bool show)
{
    // The keyboard that would slide up from the bottom edge: off screen below, then resting at the bottom.
    const float width = _frame.size.width;
    const float height = _frame.size.height;
    // In a frame 480 points high the hidden keyboard starts at y = 480 and the shown one at 480 -
    // 216 = 264. Both notices of a pair are sent back to back; the duration is only passed along,
    // not waited for.
    const engine::Rect hidden(0, height, width, kKeyboardHeight);
    const engine::Rect shown(0, height - kKeyboardHeight, width, kKeyboardHeight);
    if (show)
    {
        onUIKeyboardNotification(EAGLKeyboardNotice::WillShow, hidden, shown, kKeyboardAnimationDuration);
        onUIKeyboardNotification(EAGLKeyboardNotice::DidShow, hidden, shown, kKeyboardAnimationDuration);
    }
    else
    {
        onUIKeyboardNotification(EAGLKeyboardNotice::WillHide, shown, hidden, kKeyboardAnimationDuration);
        onUIKeyboardNotification(EAGLKeyboardNotice::DidHide, shown, hidden, kKeyboardAnimationDuration);
    }
}

void EAGLView::insertText(const std::string& text)
{
    // Committed text replaces the composition, so the marked text goes even when the new text is
    // empty.
    _hasMarkedText = false;
    _markedText.clear();
    if (!text.empty() && textInputHandlers().insertText)
    {
        textInputHandlers().insertText(text.c_str(), text.size());
    }
}

void EAGLView::deleteBackward()
{
    _hasMarkedText = false;
    _markedText.clear();
    if (textInputHandlers().deleteBackward)
    {
        textInputHandlers().deleteBackward();
    }
}

// Holds the composition in the view only; the handlers hear of it when unmarkText commits it.
void EAGLView::setMarkedText(const std::string& text)
{
    _markedText = text;
    _hasMarkedText = true;
}

void EAGLView::unmarkText()
{
    if (!_hasMarkedText)
    {
        return;
    }
    // Taken out and cleared before the handler runs, so a handler that calls back into the view
    // finds no composition left to commit twice.
    const std::string text = std::move(_markedText);
    _markedText.clear();
    _hasMarkedText = false;
    if (!text.empty() && textInputHandlers().insertText)
    {
        textInputHandlers().insertText(text.c_str(), text.size());
    }
}

// Takes each rectangle through three spaces: view points from the top left, surface pixels from
// the bottom left, then design points. With a frame 480 high and both scales at 2, a keyboard
// shown at y = 264 flips to 480 - 264 - 216 = 0, and the hidden one at y = 480 flips to -216.
void EAGLView::onUIKeyboardNotification(EAGLKeyboardNotice notice, const engine::Rect& beginInView,
                                        const engine::Rect& endInView, float duration)
{
    engine::Rect begin = beginInView;
    engine::Rect end = endInView;
    const float viewHeight = _frame.size.height;

    // Portrait, the only orientation here: flip to a bottom-left origin.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    end.origin.y = viewHeight - end.origin.y - end.size.height;

    const float scale = _contentScaleFactor;
    begin = engine::Rect(begin.origin.x * scale, begin.origin.y * scale, begin.size.width * scale,
                         begin.size.height * scale);
    end = engine::Rect(end.origin.x * scale, end.origin.y * scale, end.size.width * scale,
                       end.size.height * scale);

    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    if (glView)
    {
        const float offsetY = glView->getViewPortRect().origin.y;
        // A negative origin means the viewport starts below the surface's bottom edge, so the
        // keyboard is made taller by that much. When showing with an offset of -40, a begin of y =
        // -432 and height 432 becomes -472 and 472, its top still at 0, while the end grows to
        // 472.
        if (offsetY < 0.0f)
        {
            begin.origin.y += offsetY;
            begin.size.height -= offsetY;
            end.size.height -= offsetY;
        }
        const float scaleX = glView->getScaleX();
        const float scaleY = glView->getScaleY();
        begin = engine::Rect(begin.origin.x / scaleX, begin.origin.y / scaleY, begin.size.width / scaleX,
                             begin.size.height / scaleY);
        end = engine::Rect(end.origin.x / scaleX, end.origin.y / scaleY, end.size.width / scaleX,
                           end.size.height / scaleY);
    }

    const auto& handlers = textInputHandlers();
    switch (notice)
    {
    case EAGLKeyboardNotice::WillShow:
        _hasKeyboardShowNotification = true;
        // Kept as received, in view points, because a replay passes through the whole conversion
        // again.
        _keyboardShowBegin = beginInView;
        _keyboardShowEnd = endInView;
        _keyboardShowDuration = duration;
        break;
    case EAGLKeyboardNotice::DidShow:
        _caretRect = end;
        // Back to a top-left origin: with design and view points equal, a keyboard top of 216 in a
        // 480-point view gives 480 - (216 + 12) = 252, just above the keyboard's edge at 264.
        _caretRect.origin.y = viewHeight - (_caretRect.origin.y + _caretRect.size.height + kSmallSystemFontSize);
        _caretRect.size.height = 0;
        _isKeyboardShown = true;
        break;
    case EAGLKeyboardNotice::WillHide:
        break;
    case EAGLKeyboardNotice::DidHide:
        _caretRect = engine::Rect();
        _isKeyboardShown = false;
        break;
    }
    // Called after the state above is updated, so a handler asking isKeyboardShown gets the new
    // answer.
    if (handlers.keyboardNotice)
    {
        handlers.keyboardNotice(notice, begin, end, duration);
    }
}

void EAGLView::doAnimationWhenKeyboardMoveWithDuration(float, float distance)
{
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    // Design points to pixels to view points: 100 at scaleY 1.5 and content scale 2 is 75. A
    // negative distance becomes 0, which puts the frame back at rest. Starting from _originalRect
    // keeps repeated calls from adding up.
    const float points = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
    // The window does not move here; the frame records where the view would sit.
    _frame = _originalRect;
    _frame.origin.y -= points;
}

void EAGLView::doAnimationWhenAnotherEditBeClicked()
{
    // Moving between edit boxes while the view stays first responder raises no new notice, so the
    // last WillShow is replayed; before the first one there is nothing to send.
    if (_hasKeyboardShowNotification)
    {
        onUIKeyboardNotification(EAGLKeyboardNotice::WillShow, _keyboardShowBegin, _keyboardShowEnd,
                                 _keyboardShowDuration);
    }
}
