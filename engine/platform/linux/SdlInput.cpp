#include "engine/platform/linux/SdlInput.h"

#include "engine/platform/Application.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/NotificationCenter.h"

#include <SDL.h>

#include <string>

namespace engine
{

bool SdlInput::pump()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        return !_quit;
    }
    int width = 0;
    int height = 0;
    if (SDL_Window* window = SDL_GL_GetCurrentWindow())
    {
        SDL_GetWindowSize(window, &width, &height);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        handleEvent(event, width, height);
    }
    return !_quit;
}

void SdlInput::enterBackground()
{
    if (_background)
    {
        return;
    }
    _background = true;
    // In the platform's order: the application resigns active, then enters the background.
    NotificationCenter::defaultCenter()->postNotificationName(NotificationCenter::kWillResignActive);
    if (Application* application = Application::getInstance())
    {
        application->applicationDidEnterBackground();
    }
}

void SdlInput::enterForeground()
{
    if (!_background)
    {
        return;
    }
    _background = false;
    if (Application* application = Application::getInstance())
    {
        application->applicationWillEnterForeground();
    }
    NotificationCenter::defaultCenter()->postNotificationName(NotificationCenter::kDidBecomeActive);
}

void SdlInput::handleEvent(const SDL_Event& event, int windowWidth, int windowHeight)
{
    if (!_view)
    {
        return;
    }
    const Rect& bounds = _view->bounds();
    // Window coordinates to view points (the window and the view cover each other).
    auto toPoint = [&](float x, float y, EAGLTouch& touch) {
        touch.x = windowWidth > 0 ? x / static_cast<float>(windowWidth) * bounds.size.width : x;
        touch.y = windowHeight > 0 ? y / static_cast<float>(windowHeight) * bounds.size.height : y;
    };
    auto mirrorOf = [&](const EAGLTouch& touch) {
        return EAGLTouch{kMirrorTouchId, bounds.size.width - touch.x, bounds.size.height - touch.y};
    };

    switch (event.type)
    {
    case SDL_QUIT:
        enterBackground();
        NotificationCenter::defaultCenter()->postNotificationName(NotificationCenter::kWillTerminate);
        _quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            enterBackground();
            NotificationCenter::defaultCenter()->postNotificationName(NotificationCenter::kWillTerminate);
            _quit = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The start-up picture's window and the GL window made on it hand the focus to each other; only
            // a focus that has left both (and not come back yet) sends the game to the background.
            if (SDL_GetKeyboardFocus() == nullptr)
            {
                enterBackground();
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            _view->layoutSubviews();
            break;
        default:
            break;
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        EAGLTouch touch{kFingerIdBase + static_cast<intptr_t>(event.tfinger.fingerId), 0, 0};
        touch.x = event.tfinger.x * bounds.size.width;
        touch.y = event.tfinger.y * bounds.size.height;
        if (event.type == SDL_FINGERDOWN)
        {
            _view->touchesBegan(&touch, 1);
        }
        else if (event.type == SDL_FINGERMOTION)
        {
            _view->touchesMoved(&touch, 1);
        }
        else
        {
            _view->touchesEnded(&touch, 1);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    {
        // Touches already arrive as finger events; their mouse echoes are dropped.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || _mouseDown)
        {
            break;
        }
        EAGLTouch touches[2] = {{kMouseTouchId, 0, 0}, {kMirrorTouchId, 0, 0}};
        toPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y), touches[0]);
        _mouseDown = true;
        _mirrorDown = (SDL_GetModState() & KMOD_CTRL) != 0;
        if (_mirrorDown)
        {
            touches[1] = mirrorOf(touches[0]);
        }
        _view->touchesBegan(touches, _mirrorDown ? 2 : 1);
        break;
    }
    case SDL_MOUSEMOTION:
    {
        if (event.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown)
        {
            break;
        }
        EAGLTouch touches[2] = {{kMouseTouchId, 0, 0}, {kMirrorTouchId, 0, 0}};
        toPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), touches[0]);
        if (_mirrorDown)
        {
            touches[1] = mirrorOf(touches[0]);
        }
        _view->touchesMoved(touches, _mirrorDown ? 2 : 1);
        break;
    }
    case SDL_MOUSEBUTTONUP:
    {
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !_mouseDown)
        {
            break;
        }
        EAGLTouch touches[2] = {{kMouseTouchId, 0, 0}, {kMirrorTouchId, 0, 0}};
        toPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y), touches[0]);
        if (_mirrorDown)
        {
            touches[1] = mirrorOf(touches[0]);
        }
        _view->touchesEnded(touches, _mirrorDown ? 2 : 1);
        _mouseDown = false;
        _mirrorDown = false;
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        // A short two-finger pinch around the pointer: the first finger stays, the second moves out (wheel up)
        // or in (wheel down) by a fixed step per notch. Never while the button holds a finger down.
        if (event.wheel.which == SDL_TOUCH_MOUSEID || _mouseDown)
        {
            break;
        }
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches == 0)
        {
            break;
        }
        EAGLTouch touches[2] = {{kMouseTouchId, 0, 0}, {kMirrorTouchId, 0, 0}};
        toPoint(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY), touches[0]);
        touches[1].x = touches[0].x + kWheelPinchSpan;
        touches[1].y = touches[0].y;
        _view->touchesBegan(touches, 2);
        // The first move only sets the pinch's starting distance.
        _view->touchesMoved(touches, 2);
        touches[1].x += kWheelPinchStep * static_cast<float>(notches);
        _view->touchesMoved(touches, 2);
        _view->touchesEnded(touches, 2);
        break;
    }
    case SDL_TEXTINPUT:
        if (_view->isFirstResponder())
        {
            _view->insertText(event.text.text);
        }
        break;
    case SDL_TEXTEDITING:
        if (_view->isFirstResponder())
        {
            if (event.edit.text[0] != '\0')
            {
                _view->setMarkedText(event.edit.text);
            }
            else
            {
                // The composition was abandoned: drop it without inserting anything.
                _view->setMarkedText(std::string());
                _view->unmarkText();
            }
        }
        break;
    case SDL_KEYDOWN:
        if (!_view->isFirstResponder())
        {
            break;
        }
        if (event.key.keysym.sym == SDLK_BACKSPACE)
        {
            _view->deleteBackward();
        }
        else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
        {
            _view->insertText("\n");
        }
        break;
    default:
        break;
    }
}

} // namespace engine
