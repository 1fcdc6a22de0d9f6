#pragma once

#include "engine/platform/FrameClock.h"

// Calls the Director once per frame, standing in for the display link: while started, the frame loop
// (MainLoop in windowed and headless runs, the test harness when stepping) calls `doCaller` whenever
// `isFrameDue` says a frame is due, every `interval` refreshes of 1/60 s.
class DirectorCaller
{
public:
    static DirectorCaller* sharedDirectorCaller();
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    // interval = seconds * 60, truncated (1/60 gives 1, 1/30 gives 2); restarts the loop.
    void setAnimationInterval(double seconds);
    bool isRunning() const { return _running; }

    // Makes the GL view's context current and runs one Director main-loop pass.
    void doCaller();

    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }

    // Sleeps until the next frame of the current interval is due (real time).
    void waitForNextFrame();

private:
    DirectorCaller() = default;

    int _interval = 1;
    bool _running = false;
    engine::FramePacer _pacer;
};
