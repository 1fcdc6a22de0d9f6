#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine
{

class Scheduler;

// A member function of a Ref subclass, called with the elapsed seconds.
using SEL_SCHEDULE = void (Ref::*)(float);
#define schedule_selector(_SELECTOR) static_cast<engine::SEL_SCHEDULE>(&_SELECTOR)

// Repeat count of a timer that never ends.
constexpr uint32_t kRepeatForever = 4294967294u;

// One scheduled call: every interval seconds, optionally after a delay, repeat + 1 times or forever.
class Timer : public Ref
{
public:
    // Advances by one tick; the first tick after scheduling only starts the clock.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    float getElapsed() const { return _elapsed; }
    uint32_t getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    bool isRunForever() const { return _runForever; }

    // Calls the client with the time accumulated since the last call.
    virtual void trigger(float elapsed) = 0;
    // Removes this timer from its scheduler.
    virtual void cancel() = 0;

protected:
    Timer() = default;
    void setupTimerWithInterval(Scheduler* scheduler, float interval, uint32_t repeat, float delay);

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    uint32_t _timesExecuted = 0;
    uint32_t _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;

private:
    friend class Scheduler;
    // Set once the scheduler has dropped this timer, so a late cancel cannot remove a newer one.
    bool _removed = false;
};

class TimerTargetSelector : public Timer
{
public:
    TimerTargetSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float interval,
                        uint32_t repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float elapsed) override;
    void cancel() override;

private:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

// A function object timer, identified by a key per target.
class TimerTargetCallback : public Timer
{
public:
    TimerTargetCallback(Scheduler* scheduler, std::function<void(float)> callback, void* target,
                        const std::string& key, float interval, uint32_t repeat, float delay);

    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float elapsed) override;
    void cancel() override;

private:
    void* _target;
    std::function<void(float)> _callback;
    std::string _key;
};

} // namespace engine
