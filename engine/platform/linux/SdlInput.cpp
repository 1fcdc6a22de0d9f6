#include "engine/platform/linux/SdlInput.h"

#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/GLView.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/linux/SdlGLSurface.h"

#include <SDL.h>

#include <string>

namespace engine
{

bool SdlInput::pump()
{
    // Video brings the events; tests run the events alone.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
    {
        return !_quit;
    }
    SdlGLSurface* surface = _view ? dynamic_cast<SdlGLSurface*>(_view->context()) : nullptr;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // Read again each event: a resize changes it between two.
        int width = 0;
        int height = 0;
        if (surface != nullptr)
        {
            surface->getWindowSize(width, height);
        }
        else if (SDL_Window* window = SDL_GL_GetCurrentWindow())
        {
            SDL_GetWindowSize(window, &width, &height);
        }
        handleEvent(event, width, height);
    }
    // A drag of the window's edge sends many sizes a pass: the last one is fitted, and drawn, once.
    if (_sizeChanged)
    {
        if (!_fitted)
        {
            _view->fitToSurface();
        }
        _view->redraw();
        _sizeChanged = false;
        _fitted = false;
    }
    return !_quit;
}

bool SdlInput::handleWindowKey(const SDL_Event& event)
{
    SdlGLSurface* surface = dynamic_cast<SdlGLSurface*>(_view->context());
    if (surface == nullptr || event.key.repeat != 0)
    {
        return false;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
    {
        surface->setFullScreen(!surface->isFullScreen());
        return true;
    }
    if (key == SDLK_ESCAPE && surface->isFullScreen())
    {
        surface->setFullScreen(false);
        return true;
    }
    return false;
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
    // A touch after a new size is mapped onto the picture placed at that size.
    const bool positioned = event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION ||
                            event.type == SDL_FINGERUP || event.type == SDL_MOUSEBUTTONDOWN ||
                            event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEMOTION ||
                            event.type == SDL_MOUSEWHEEL;
    if (positioned && _sizeChanged && !_fitted)
    {
        _view->fitToSurface();
        _fitted = true;
    }
    const Rect& bounds = _view->bounds();
    // Window coordinates to view points (the window and the view cover each other).
    auto toPoint = [&](float x, float y, EAGLTouch& touch) {
        touch.x = windowWidth > 0 ? x / static_cast<float>(windowWidth) * bounds.size.width : x;
        touch.y = windowHeight > 0 ? y / static_cast<float>(windowHeight) * bounds.size.height : y;
    };
    // The game's picture in view points (origin top left): the whole view unless the window's shape leaves
    // bars beside or above it.
    Rect picture(0, 0, bounds.size.width, bounds.size.height);
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (glView != nullptr && glView->getEAGLView() == _view && _view->getContentScaleFactor() > 0.0f)
    {
        const float scale = _view->getContentScaleFactor();
        const Size& frame = glView->getFrameSize();
        const Vec2& origin = glView->getFrameOrigin();
        const float framebufferHeight = glView->getFramebufferSize().height;
        picture = Rect(origin.x / scale, (framebufferHeight - origin.y - frame.height) / scale,
                       frame.width / scale, frame.height / scale);
    }
    // A tap on a bar does nothing.
    auto onPicture = [&](const EAGLTouch& touch)
    {
        return touch.x >= picture.getMinX() && touch.x < picture.getMaxX() && touch.y >= picture.getMinY() &&
               touch.y < picture.getMaxY();
    };
    // Through the picture's centre.
    auto mirrorOf = [&](const EAGLTouch& touch) {
        return EAGLTouch{kMirrorTouchId, 2.0f * picture.getMidX() - touch.x,
                         2.0f * picture.getMidY() - touch.y};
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
            // Fitted and drawn at the end of the pass (see pump).
            _sizeChanged = true;
            _fitted = false;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
            // The frame loop stands still in the background, and without a compositor nothing keeps the
            // window's pixels: whatever covered it stays until the scene is drawn again.
            if (_background && glView != nullptr && glView->getEAGLView() == _view)
            {
                Director::getInstance()->redrawScene();
            }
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
            // A finger put down on a bar is never tracked; its moves and lift go nowhere.
            if (onPicture(touch))
            {
                _view->touchesBegan(&touch, 1);
            }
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
        if (!onPicture(touches[0]))
        {
            break;
        }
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
        if (!onPicture(touches[0]))
        {
            break;
        }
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
        if (handleWindowKey(event) || !_view->isFirstResponder())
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
