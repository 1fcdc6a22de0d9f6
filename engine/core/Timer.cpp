/*
 * Counts down scheduled calls and reports each one to its client. A constructor stores the
 * settings, `update` accumulates tick time and calls `trigger` when the delay or interval is
 * reached, and a finished timer uses `cancel` to unschedule itself through its scheduler.
 */
#include "engine/core/Timer.h"

#include "engine/core/Scheduler.h"

namespace engine
{

void Timer::setupTimerWithInterval(Scheduler* scheduler, float interval, uint32_t repeat, float delay)
{
    _scheduler = scheduler;
    _elapsed = -1.0f;
    _interval = interval;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == kRepeatForever;
    _timesExecuted = 0;
}

void Timer::update(float dt)
{
    // Exactly -1 marks a timer that has not ticked yet; this tick's dt is not counted.
    if (_elapsed == -1.0f)
    {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;
    if (_runForever && !_useDelay)
    {
        if (_elapsed >= _interval)
        {
            // Triggers at most once per tick, however many intervals have passed.
            trigger(_elapsed);
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay)
    {
        if (_elapsed >= _delay)
        {
            trigger(_elapsed);
            // Time beyond the delay counts towards the first interval: 1.25 elapsed with a delay
            // of 1 leaves 0.25.
            _elapsed -= _delay;
            _timesExecuted++;
            _useDelay = false;
        }
    }
    else if (_elapsed >= _interval)
    {
        trigger(_elapsed);
        _elapsed = 0.0f;
        _timesExecuted++;
    }

    // A repeat of 2 ends after the third call. The callback may already have unscheduled this
    // timer, hence the `_removed` test.
    if (!_runForever && _timesExecuted > _repeat && !_removed)
        cancel();
}

TimerTargetSelector::TimerTargetSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                         float interval, uint32_t repeat, float delay)
    : _target(target), _selector(selector)
{
    setupTimerWithInterval(scheduler, interval, repeat, delay);
}

void TimerTargetSelector::trigger(float elapsed)
{
    if (_target && _selector)
        (_target->*_selector)(elapsed);
}

void TimerTargetSelector::cancel()
{
    _scheduler->unschedule(_selector, _target);
}

TimerTargetCallback::TimerTargetCallback(Scheduler* scheduler, std::function<void(float)> callback,
                                         void* target, const std::string& key, float interval,
                                         uint32_t repeat, float delay)
    : _target(target), _callback(std::move(callback)), _key(key)
{
    setupTimerWithInterval(scheduler, interval, repeat, delay);
}

void TimerTargetCallback::trigger(float elapsed)
{
    if (_callback)
        _callback(elapsed);
}

void TimerTargetCallback::cancel()
{
    _scheduler->unschedule(_key, _target);
}

} // namespace engine
