#pragma once

#include <cstdint>

union SDL_Event;
class EAGLView;

namespace engine
{

// Turns SDL events into what the view and the application expect: finger events and the mouse (one finger;
// with Ctrl held, a second finger mirrored through the game's picture's centre, for pinching; each wheel
// notch a short two-finger pinch around the pointer, spreading for wheel up) become touch batches, none that
// starts on the bars beside the picture; F11 and Alt+Enter switch full screen, Escape leaves it;
// text input, composition and Backspace go to the view while it holds the keyboard; window events become
// the application's background and foreground notices (in the background, where the frame loop stands still,
// an exposure or a show draws the scene again at once); closing the window runs the background pass, then
// asks the loop to quit.
class SdlInput
{
public:
    // Platform touch ids of the mouse's finger and its mirrored partner; SDL fingers get ids from
    // kFingerIdBase up.
    static constexpr intptr_t kMouseTouchId = 1;
    static constexpr intptr_t kMirrorTouchId = 2;
    static constexpr intptr_t kFingerIdBase = 16;
    // The wheel's pinch, in view points: the fingers' distance at the start and its change per notch.
    static constexpr float kWheelPinchSpan = 100.0f;
    static constexpr float kWheelPinchStep = 20.0f;

    explicit SdlInput(EAGLView* view) : _view(view) {}

    // Drains SDL's queue; false once the window has been closed (or SDL reported quit). After new window
    // sizes, the view is fitted to the last one and drawn once.
    bool pump();
    // One event; the window size (in SDL window coordinates) maps mouse positions onto the view. A new
    // size is only noted (see pump), and fitted before a touch that follows it.
    void handleEvent(const SDL_Event& event, int windowWidth, int windowHeight);

    bool isQuitRequested() const { return _quit; }
    bool isInBackground() const { return _background; }

private:
    // F11, Alt+Enter, Escape in full screen: true when the key was the window's.
    bool handleWindowKey(const SDL_Event& event);
    void enterBackground();
    void enterForeground();

    EAGLView* _view;
    bool _quit = false;
    bool _background = false;
    bool _mouseDown = false;
    bool _mirrorDown = false;
    // A new size came in this pass; whether the view has been fitted to it already.
    bool _sizeChanged = false;
    bool _fitted = false;
};

} // namespace engine
