#pragma once

#include "engine/core/Event.h"

namespace engine
{

// Key events are never produced on this platform; the type exists for the game's listeners.
class EventKeyboard : public Event
{
public:
    enum class KeyCode : int
    {
        KEY_NONE = 0,
        KEY_PAUSE,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_ENTER,
        KEY_ESCAPE,
        KEY_SPACE,
        KEY_BACK,
        KEY_MENU,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);
    ~EventKeyboard() override;

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace engine
