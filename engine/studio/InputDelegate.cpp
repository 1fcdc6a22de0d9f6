/*
 * Keeps one listener slot each for touch, keys and acceleration in step with an on/off flag.
 * Switching an input on creates a listener, points its callbacks at this object's virtual handlers
 * and registers it; switching it off removes the listener and empties the slot. The callbacks
 * capture this object, so no listener may stay registered once the object is gone. Touch mode and
 * priority take effect only at registration, so changing either one while touch is on registers
 * the listener anew.
 */
#include "engine/studio/InputDelegate.h"

#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Device.h"

namespace studio
{

namespace
{

// Null when there is no director, so both callers test the result before using it.
engine::EventDispatcher* dispatcher()
{
    engine::Director* director = engine::Director::getInstance();
    return director ? director->getEventDispatcher() : nullptr;
}

void registerListener(engine::EventListener* listener, int priority)
{
    if (engine::EventDispatcher* events = dispatcher(); events && listener)
    {
        events->addEventListenerWithFixedPriority(listener, priority);
    }
}

} // namespace

// Listeners are removed here because their callbacks would otherwise call into a destroyed object.
InputDelegate::~InputDelegate()
{
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerometerListener);
    engine::Device::setAccelerometerEnabled(false);
}

// Takes the slot by reference so that it is emptied even when there is no dispatcher. An empty
// slot is accepted, which lets the setters call this without checking first.
void InputDelegate::removeListener(engine::EventListener*& listener)
{
    if (engine::EventDispatcher* events = dispatcher(); events && listener)
    {
        events->removeEventListener(listener);
    }
    listener = nullptr;
}

void InputDelegate::setTouchEnabled(bool enabled)
{
    // Returning on an unchanged flag keeps a second enable from registering another listener and
    // losing track of the first.
    if (enabled == _touchEnabled)
    {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled)
    {
        removeListener(_touchListener);
        return;
    }
    // The mode is consulted only here, while the listener is being built; an existing listener
    // keeps the kind it was created with.
    if (_touchMode != 0)
    {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        if (!listener)
            return;
        // A touch that onTouchBegan claims by returning true goes no further to the listeners
        // after this one.
        listener->setSwallowTouches(true);
        // The lambdas call the virtual handlers by name, so overrides in a derived class are
        // reached.
        listener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    }
    else
    {
        // This kind delivers touches in groups and has no claiming step, so its began callback
        // returns nothing.
        auto* listener = engine::EventListenerTouchAllAtOnce::create();
        if (!listener)
            return;
        using Touches = const std::vector<engine::Touch*>&;
        listener->onTouchesBegan = [this](Touches t, engine::Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](Touches t, engine::Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](Touches t, engine::Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](Touches t, engine::Event* e) { onTouchesCancelled(t, e); };
        _touchListener = listener;
    }
    registerListener(_touchListener, _touchPriority);
}

void InputDelegate::setTouchMode(int mode)
{
    if (mode == _touchMode)
    {
        return;
    }
    // Stored before the restart below, because setTouchEnabled reads it when choosing the
    // listener. With touch off, the value just waits for the next enable.
    _touchMode = mode;
    if (_touchEnabled)
    {
        // The off call has to come first: with the flag still true, the on call would return early
        // and keep the old listener.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int priority)
{
    if (priority == _touchPriority)
    {
        return;
    }
    // The priority is handed over at registration, so a live listener needs the same off and on
    // cycle as a mode change.
    _touchPriority = priority;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (enabled == _accelerometerEnabled)
    {
        return;
    }
    _accelerometerEnabled = enabled;
    // The slot is emptied in both directions, so enabling starts without an old listener.
    removeListener(_accelerometerListener);
    engine::Device::setAccelerometerEnabled(enabled);
    if (enabled)
    {
        _accelerometerListener = engine::EventListenerAcceleration::create(
            [this](engine::Acceleration* a, engine::Event* e) { onAcceleration(a, e); });
        // Acceleration and key listeners use the fixed priority -1; setTouchPriority does not
        // affect them.
        registerListener(_accelerometerListener, -1);
    }
}

void InputDelegate::setKeypadEnabled(bool enabled)
{
    if (enabled == _keypadEnabled)
    {
        return;
    }
    _keypadEnabled = enabled;
    removeListener(_keyboardListener);
    if (enabled)
    {
        auto* listener = engine::EventListenerKeyboard::create();
        if (!listener)
            return;
        listener->onKeyPressed = [this](engine::EventKeyboard::KeyCode k, engine::Event* e)
        { onKeyPressed(k, e); };
        listener->onKeyReleased = [this](engine::EventKeyboard::KeyCode k, engine::Event* e)
        { onKeyReleased(k, e); };
        _keyboardListener = listener;
        registerListener(_keyboardListener, -1);
    }
}

// The handlers do nothing by default, so a derived class overrides just the ones it needs.
void InputDelegate::onAcceleration(engine::Acceleration*, engine::Event*) {}
void InputDelegate::onKeyPressed(engine::EventKeyboard::KeyCode, engine::Event*) {}
void InputDelegate::onKeyReleased(engine::EventKeyboard::KeyCode, engine::Event*) {}
bool InputDelegate::onTouchBegan(engine::Touch*, engine::Event*)
{
    // Claims the touch by default. In one-by-one mode the moved and ended callbacks follow only
    // for a claimed touch, so an override returning false gives up the rest of that touch.
    return true;
}
void InputDelegate::onTouchMoved(engine::Touch*, engine::Event*) {}
void InputDelegate::onTouchEnded(engine::Touch*, engine::Event*) {}
void InputDelegate::onTouchCancelled(engine::Touch*, engine::Event*) {}
// The four plural handlers are called only in touch mode 0, the single-touch ones only in the
// other modes.
void InputDelegate::onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<engine::Touch*>&, engine::Event*) {}

} // namespace studio
