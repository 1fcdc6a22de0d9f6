#pragma once

#include "engine/core/Event.h"

#include <vector>

namespace engine
{

class Touch;

// One platform touch batch. The touches are not retained: the GL view's touch table owns them.
class EventTouch : public Event
{
public:
    // The number of touch slots the GL view keeps; the list never grows beyond it in practice.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }
    void addTouch(Touch* touch) { _touches.push_back(touch); }

private:
    EventCode _eventCode = EventCode::BEGAN; // set by the builder before dispatching
    std::vector<Touch*> _touches;
};

} // namespace engine
