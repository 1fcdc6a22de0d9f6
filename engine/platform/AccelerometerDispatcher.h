#pragma once

#include "engine/core/EventAcceleration.h"

#include <functional>

// Turns accelerometer samples, corrected for the interface orientation, into acceleration events for the
// Director's event dispatcher. No motion sensor reports here; samples are injected (tests, tools) through
// `accelerometer`, and delivered only while updates are enabled.
class AccelerometerDispatcher
{
public:
    enum class Orientation : int
    {
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeRight = 3,
        LandscapeLeft = 4,
    };

    static AccelerometerDispatcher* sharedAccelerometerDispather();
    static void destroy();

    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);
    bool isAccelerometerEnabled() const { return _enabled; }
    double getAccelerometerInterval() const { return _interval; }

    // One sample in g with its timestamp, as the interface is oriented (portrait here).
    void accelerometer(double x, double y, double z, double timestamp,
                       Orientation orientation = Orientation::Portrait);

private:
    AccelerometerDispatcher() = default;

    engine::Acceleration _acceleration;
    bool _enabled = false;
    double _interval = 0.0;
};

// Relays game-controller connect and disconnect notices to two callbacks. Nothing registers with it in this
// program and no controller notices arrive on this platform; the relay is kept for code that asks.
class GCControllerConnectionEventHandler
{
public:
    using ControllerBlock = std::function<void(void* controller)>;

    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    void observerConnection(ControllerBlock connection, ControllerBlock disconnection);
    void onControllerConnected(void* controller);
    void onControllerDisconnected(void* controller);

private:
    GCControllerConnectionEventHandler() = default;

    ControllerBlock _connectionBlock;
    ControllerBlock _disconnectionBlock;
};
