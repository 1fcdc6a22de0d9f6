#pragma once

#include "engine/core/EventAcceleration.h"
#include "engine/core/EventListener.h"

namespace engine
{

class EventListenerAcceleration : public EventListener
{
public:
    static const std::string LISTENER_ID;

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    // The callback must be callable: it is called for every sample without a test.
    static EventListenerAcceleration* create(const AccelerationCallback& callback);
    ~EventListenerAcceleration() override;

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    AccelerationCallback onAccelerationEvent;

private:
    EventListenerAcceleration();
    bool init(const AccelerationCallback& callback);
};

} // namespace engine
