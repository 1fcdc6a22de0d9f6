/*
 * Supplies wall-clock time that can be switched to a hand-stepped counter, and paces frames
 * against the monotonic clock. The manual switch affects getTimeOfDay alone: monotonicSeconds,
 * sleepUntil and so FramePacer keep running in real time.
 */
#include "engine/platform/FrameClock.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace engine
{

namespace
{

// Main-thread state: the frame loop and the tests that drive it run there.
bool gManual = false;
bool gManualFails = false;
// Whole microseconds keep stepped frames exact; the start is an arbitrary fixed instant.
int64_t gManualMicros = INT64_C(1000000000) * 1000000;

} // namespace

int FrameClock::getTimeOfDay(struct timeval* out)
{
    if (!out)
    {
        return -1;
    }
    if (!gManual)
    {
        return gettimeofday(out, nullptr);
    }
    if (gManualFails)
    {
        return -1;
    }
    out->tv_sec = static_cast<time_t>(gManualMicros / 1000000);
    out->tv_usec = static_cast<suseconds_t>(gManualMicros % 1000000);
    return 0;
}

void FrameClock::useManualClock(bool manual)
{
    // The counter is not reset, so manual time resumes where it last stood; a simulated failure
    // does not outlive the switch.
    gManual = manual;
    gManualFails = false;
}

bool FrameClock::isManual()
{
    return gManual;
}

void FrameClock::advance(double seconds)
{
    if (!std::isfinite(seconds))
    {
        return;
    }
    // Rounded to the nearest microsecond: 1/60 s adds 16667. A negative step moves back, down to
    // zero at most.
    gManualMicros += static_cast<int64_t>(std::llround(seconds * 1e6));
    if (gManualMicros < 0)
    {
        gManualMicros = 0;
    }
}

void FrameClock::setManualClockFails(bool fails)
{
    gManualFails = fails;
}

double FrameClock::monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void FrameClock::sleepUntil(double deadline)
{
    if (!std::isfinite(deadline) || deadline <= 0.0)
    {
        return;
    }
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline);
    until.tv_nsec = static_cast<long>((deadline - static_cast<double>(until.tv_sec)) * 1e9);
    // Rounding could yield a full second here, which clock_nanosleep rejects.
    if (until.tv_nsec >= 1000000000L)
    {
        until.tv_nsec = 999999999L;
    }
    // The deadline is absolute, so a wait cut short by a signal resumes with the same value.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    {
    }
}

void FramePacer::setInterval(int refreshes)
{
    _interval = refreshes < 1 ? 1 : refreshes;
}

double FramePacer::getPeriod() const
{
    return static_cast<double>(_interval) / 60.0;
}

void FramePacer::reset()
{
    _next = 0.0;
}

void FramePacer::waitForNextFrame()
{
    const double now = FrameClock::monotonicSeconds();
    const double period = getPeriod();
    // With a period of 1/60 s, a first call at 10.000 returns at once and sets 10.0167; a call at
    // 10.005 sleeps until then and sets 10.0333. More than one period late, the schedule restarts
    // from now instead of rushing frames to catch up.
    if (_next == 0.0 || now - _next > period)
    {
        _next = now + period;
        return;
    }
    FrameClock::sleepUntil(_next);
    _next += period;
}

} // namespace engine
