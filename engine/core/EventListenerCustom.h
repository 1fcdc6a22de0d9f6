#pragma once

#include "engine/core/EventCustom.h"
#include "engine/core/EventListener.h"

namespace engine
{

// Receives the custom events whose name equals the name it was created for.
class EventListenerCustom : public EventListener
{
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);
    ~EventListenerCustom() override;

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    CustomCallback onCustomEvent;

private:
    EventListenerCustom();
    bool init(const std::string& eventName, const CustomCallback& callback);
};

} // namespace engine
