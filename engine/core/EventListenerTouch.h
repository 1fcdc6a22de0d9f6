#pragma once

#include "engine/core/EventListener.h"

#include <vector>

namespace engine
{

class Touch;

// Receives each touch on its own. A touch follows only the listeners that claimed it at began; a swallowing
// listener's claimed touch is offered to no later listener.
class EventListenerTouchOneByOne : public EventListener
{
public:
    static const std::string LISTENER_ID;

    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();
    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

private:
    friend class EventDispatcher;

    EventListenerTouchOneByOne();
    bool init();

    std::vector<Touch*> _claimedTouches; // not retained
    bool _needSwallow = false;
};

// Receives every touch of a batch at once (minus those swallowed by one-by-one listeners).
class EventListenerTouchAllAtOnce : public EventListener
{
public:
    static const std::string LISTENER_ID;

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();
    ~EventListenerTouchAllAtOnce() override;

    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce();
    bool init();
};

} // namespace engine
