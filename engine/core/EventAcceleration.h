#pragma once

#include "engine/core/Event.h"

namespace engine
{

// One accelerometer sample (in g, timestamp in seconds).
class Acceleration : public Ref
{
public:
    Acceleration() = default;
    Acceleration(double ax, double ay, double az, double time) : x(ax), y(ay), z(az), timestamp(time) {}
    // Copies the sample only; the copy has its own reference count.
    Acceleration(const Acceleration& other)
        : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp)
    {
    }
    Acceleration& operator=(const Acceleration& other)
    {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }
    ~Acceleration() override;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class EventAcceleration : public Event
{
public:
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

    Acceleration* getAcceleration() { return &_acc; }
    const Acceleration& getAccelerationValue() const { return _acc; }

private:
    Acceleration _acc;
};

} // namespace engine
