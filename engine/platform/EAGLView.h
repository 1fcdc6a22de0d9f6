#pragma once

#include "engine/math/Geometry.h"
#include "engine/platform/ES2Renderer.h"
#include "engine/platform/GLDrawArea.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One platform touch as the view receives it: a stable id for the finger's life and its position in view
// points (origin top left, y down).
struct EAGLTouch
{
    intptr_t id;
    float x;
    float y;
};

enum class EAGLKeyboardNotice : int
{
    WillShow = 0,
    DidShow = 1,
    WillHide = 2,
    DidHide = 3,
};

// The view that owns the drawing surface, receives the platform's touches and stands in for a text field
// when the keyboard is wanted. Geometry is in view points; the surface is contentScaleFactor times larger in
// pixels. Its renderer owns the GL context and framebuffer. Main thread only.
class EAGLView
{
public:
    static const char* const kEAGLColorFormatRGB565;
    static const char* const kEAGLColorFormatRGBA8;
    // Keyboard stand-in: a keyboard this many points tall slides in over this many seconds.
    static constexpr float kKeyboardHeight = 216.0f;
    static constexpr float kKeyboardAnimationDuration = 0.25f;
    // The caret sits this far above the keyboard (the small system font size).
    static constexpr float kSmallSystemFontSize = 12.0f;

    // Where text and keyboard notices go: the engine's input-method dispatcher plugs in here. Rectangles
    // are in design points, origin at the bottom left of the design area.
    struct TextInputHandlers
    {
        std::function<void(const char* text, size_t length)> insertText;
        std::function<void()> deleteBackward;
        std::function<void(EAGLKeyboardNotice, const engine::Rect& begin, const engine::Rect& end,
                           float duration)>
            keyboardNotice;
    };
    static void setTextInputHandlers(TextInputHandlers handlers);

    // The surface's size in pixels over the content scale factor (screen scale, default 2) gives the
    // bounds. Null when no renderer can be made on the surface.
    static std::unique_ptr<EAGLView> viewWithSurface(std::unique_ptr<engine::GLSurface> surface,
                                                     const std::string& pixelFormat = kEAGLColorFormatRGB565,
                                                     uint32_t depthFormat = 0, bool preserveBackbuffer = false,
                                                     bool multiSampling = false,
                                                     unsigned int numberOfSamples = 0);
    ~EAGLView();

    static uint32_t convertPixelFormat(const std::string& pixelFormat);

    // Surface size in pixels: the bounds truncated to whole points, times the scale, truncated again.
    int getWidth() const;
    int getHeight() const;
    engine::Size surfaceSize() const { return _size; }

    const engine::Rect& bounds() const { return _bounds; }
    const engine::Rect& frame() const { return _frame; }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float factor);

    const std::string& pixelFormat() const { return _pixelformat; }
    uint32_t depthFormat() const { return _depthFormat; }
    engine::GLSurface* context() const { return _renderer ? _renderer->context() : nullptr; }
    ES2Renderer* renderer() const { return _renderer.get(); }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool on) { _multiSampling = on; }

    engine::Vec2 convertPointFromViewToSurface(const engine::Vec2& point) const;
    engine::Rect convertRectFromViewToSurface(const engine::Rect& rect) const;

    // The platform window changed size: the surface is resized and a frame is drawn at once.
    void setNeedsLayout() { layoutSubviews(); }
    void layoutSubviews();
    // The two halves of a layout: the surface's new size taken and the game's picture placed in it (and the
    // text input's box with it), then the scene drawn again at once. A burst of window sizes is fitted once
    // and drawn once.
    void fitToSurface();
    void redraw();
    // Takes the surface's new size without drawing (headless resizes, tests).
    void surfaceDidResize();
    // Presents the frame drawn (the Director calls this through the GL view).
    void swapBuffers();
    bool keepsFrames() const;
    void limitNextPresent(const std::vector<engine::GL::PixelRect>& changed);

    // Touch batches. At most GLView::MAX_TOUCHES entries of a batch are passed on; more fingers than the
    // engine has slots for could not be tracked anyway.
    void touchesBegan(const EAGLTouch* touches, size_t count);
    void touchesMoved(const EAGLTouch* touches, size_t count);
    void touchesEnded(const EAGLTouch* touches, size_t count);
    void touchesCancelled(const EAGLTouch* touches, size_t count);

    // Text input.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }
    const engine::Rect& caretRectForPosition() const { return _caretRect; }
    // The box of the text being edited, in design points (origin at the bottom left of the design area):
    // the input method opens its candidates by it. It reaches the surface, mapped through the picture's
    // place and scale, whenever text input starts, after every layout and when it moves.
    void setTextInputBox(const engine::Rect& designBox);
    const engine::Rect& textInputBox() const { return _textInputBox; }
    bool isKeyboardShown() const { return _isKeyboardShown; }
    bool isUseUITextField() const { return _isUseUITextField; }

    // A keyboard notice with the keyboard's begin and end rectangles in view points (origin top left).
    void onUIKeyboardNotification(EAGLKeyboardNotice notice, const engine::Rect& beginInView,
                                  const engine::Rect& endInView, float duration);

    // Moves the view up by a distance in design points so an edited field stays above the keyboard (or
    // back home for a negative distance).
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();

private:
    EAGLView() = default;
    bool setupSurface(std::unique_ptr<engine::GLSurface> surface);
    void dispatchTouches(int phase, const EAGLTouch* touches, size_t count);
    void handleTouchesAfterKeyboardShow();
    void showKeyboard(bool show);
    void placeTextInput();

    std::unique_ptr<ES2Renderer> _renderer;
    std::string _pixelformat = kEAGLColorFormatRGB565;
    uint32_t _depthFormat = 0;
    bool _preserveBackbuffer = false;
    engine::Size _size;
    bool _discardFramebufferSupported = false;
    unsigned int _requestedSamples = 0;
    bool _isUseUITextField = true;
    bool _isFirstResponder = false;
    bool _hasMarkedText = false;
    std::string _markedText;
    engine::Rect _caretRect;
    engine::Rect _textInputBox;
    engine::Rect _originalRect;
    bool _hasKeyboardShowNotification = false;
    engine::Rect _keyboardShowBegin;
    engine::Rect _keyboardShowEnd;
    float _keyboardShowDuration = 0.0f;
    bool _isKeyboardShown = false;
    bool _multiSampling = false;
    engine::Rect _bounds;
    engine::Rect _frame;
    float _contentScaleFactor = 1.0f;
};
