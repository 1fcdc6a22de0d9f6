/*
 * Holds two process-wide objects, each created on first request. The first takes motion samples,
 * drops them while disabled, adjusts x and y for the interface orientation and sends the result
 * through the Director's dispatcher. It starts disabled, so setAccelerometerEnabled(true) must
 * come before the first sample. The second stores a pair of callbacks and forwards controller
 * notices to whichever is set.
 */
#include "engine/platform/AccelerometerDispatcher.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"

#include <new>

namespace
{

AccelerometerDispatcher* gSharedDispatcher = nullptr;
GCControllerConnectionEventHandler* gSharedHandler = nullptr;

} // namespace

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather()
{
    if (!gSharedDispatcher)
    {
        gSharedDispatcher = new (std::nothrow) AccelerometerDispatcher();
    }
    return gSharedDispatcher;
}

void AccelerometerDispatcher::destroy()
{
    // The next shared call builds a new dispatcher, disabled again and with interval 0; pointers
    // handed out earlier dangle.
    delete gSharedDispatcher;
    gSharedDispatcher = nullptr;
}

void AccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    _enabled = isEnabled;
}

void AccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    _interval = static_cast<double>(interval);
}

void AccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp,
                                            Orientation orientation)
{
    if (!_enabled)
    {
        return;
    }
    _acceleration.x = x;
    _acceleration.y = y;
    _acceleration.z = z;
    _acceleration.timestamp = timestamp;
    // Keeps the raw x, because a case may overwrite _acceleration.x before y is worked out from
    // it. In LandscapeRight a sample (0.1, -0.9) becomes (0.9, 0.1), in LandscapeLeft (-0.9,
    // -0.1); z is left alone.
    const double t = _acceleration.x;
    switch (orientation)
    {
    case Orientation::Portrait:
        break;
    case Orientation::PortraitUpsideDown:
        _acceleration.x = -_acceleration.y;
        _acceleration.y = -t;
        break;
    case Orientation::LandscapeRight:
        _acceleration.x = -_acceleration.y;
        _acceleration.y = t;
        break;
    case Orientation::LandscapeLeft:
        _acceleration.x = _acceleration.y;
        _acceleration.y = -t;
        break;
    // An unlisted value is only logged: the sample still goes out below with its axes as given.
    default:
        engine::log("AccelerometerDispatcher: unknow orientation");
        break;
    }
    engine::EventAcceleration event(_acceleration);
    engine::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance()
{
    if (!gSharedHandler)
    {
        gSharedHandler = new (std::nothrow) GCControllerConnectionEventHandler();
    }
    return gSharedHandler;
}

void GCControllerConnectionEventHandler::destroyInstance()
{
    delete gSharedHandler;
    gSharedHandler = nullptr;
}

void GCControllerConnectionEventHandler::observerConnection(ControllerBlock connection,
                                                            ControllerBlock disconnection)
{
    _connectionBlock = std::move(connection);
    _disconnectionBlock = std::move(disconnection);
}

void GCControllerConnectionEventHandler::onControllerConnected(void* controller)
{
    // Calling an empty std::function throws std::bad_function_call, so a notice without a callback
    // is dropped.
    if (_connectionBlock)
    {
        _connectionBlock(controller);
    }
}

void GCControllerConnectionEventHandler::onControllerDisconnected(void* controller)
{
    if (_disconnectionBlock)
    {
        _disconnectionBlock(controller);
    }
}
