#pragma once

#include "engine/core/EventKeyboard.h"

#include <vector>

namespace engine
{
class Acceleration;
class Event;
class EventListener;
class Touch;
} // namespace engine

namespace studio
{

// Lets an object that is not a node receive touches, keys and acceleration: switching a kind of input on
// registers a listener at a fixed priority whose callbacks reach these virtual handlers; switching it off
// removes the listener.
class InputDelegate
{
public:
    InputDelegate() = default;
    virtual ~InputDelegate();
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    // 0: all touches at once; any other value: one touch at a time, swallowed when claimed.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    virtual void onAcceleration(engine::Acceleration* acceleration, engine::Event* event);
    virtual void onKeyPressed(engine::EventKeyboard::KeyCode key, engine::Event* event);
    virtual void onKeyReleased(engine::EventKeyboard::KeyCode key, engine::Event* event);
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    virtual void onTouchCancelled(engine::Touch* touch, engine::Event* event);
    virtual void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);

    engine::EventListener* getTouchListener() const { return _touchListener; }

private:
    void removeListener(engine::EventListener*& listener);

    bool _touchEnabled = false;
    engine::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    engine::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    engine::EventListener* _keyboardListener = nullptr;
    int _touchPriority = -1;
    int _touchMode = 0;
};

} // namespace studio
