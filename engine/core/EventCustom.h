#pragma once

#include "engine/core/Event.h"

#include <string>

namespace engine
{

// A named notice; only custom listeners created for the same name receive it.
class EventCustom : public Event
{
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

} // namespace engine
