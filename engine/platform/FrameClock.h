#pragma once

#include <sys/time.h>

namespace engine
{

// The time source of the frame loop, in the shape of gettimeofday. By default it reads the system clock;
// headless runs and tests switch it to a manual clock that moves only when told, so a stepped frame sees
// exactly the step it was given.
class FrameClock
{
public:
    // Fills `out` and returns 0, or returns -1 (out untouched) when the clock cannot be read.
    static int getTimeOfDay(struct timeval* out);

    // Switches to the manual clock (starting at a fixed instant) or back to the system clock.
    static void useManualClock(bool manual);
    static bool isManual();
    // Moves the manual clock; negative values move it back (the frame loop then sees a step of 0).
    static void advance(double seconds);
    // Makes every manual reading fail, as a broken system clock would.
    static void setManualClockFails(bool fails);

    // Seconds on the monotonic clock, for pacing; never manual.
    static double monotonicSeconds();
    // Sleeps until `deadline` on the monotonic clock; returns at once when it has passed.
    static void sleepUntil(double deadline);
};

// Paces a loop at a frame interval given in display refreshes of 1/60 s (as the display link counts them).
class FramePacer
{
public:
    void setInterval(int refreshes);
    int getInterval() const { return _interval; }
    double getPeriod() const;
    // Sleeps until the next frame is due. A loop that has fallen more than a frame behind starts over
    // from now instead of racing to catch up.
    void waitForNextFrame();
    void reset();

private:
    int _interval = 1;
    double _next = 0.0;
};

} // namespace engine
