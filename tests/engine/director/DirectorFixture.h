#pragma once

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/GLView.h"

#include <gtest/gtest.h>

namespace directortest
{

// A view without a surface: it counts buffer swaps and lets the Director purge it like a real one.
class CountingView : public engine::GLView
{
public:
    void end() override
    {
        ++endedViews();
        release();
    }
    static int& endedViews()
    {
        static int count = 0;
        return count;
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}

    int swaps = 0;
};

// Each test gets a fresh Director on a 640 x 960 view with the 2D projection and a manual clock; the old one
// is purged at the end, as `end` does.
class DirectorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        engine::FrameClock::useManualClock(true);
        engine::FrameClock::setManualClockFails(false);
        _director = engine::Director::getInstance();
        _view = new CountingView();
        _view->setFrameSize(640.0f, 960.0f);
        _director->setOpenGLView(_view);
        _view->release(); // the Director holds it now
        _view->setDesignResolutionSize(640.0f, 960.0f, engine::ResolutionPolicy::EXACT_FIT);
        _director->setProjection(engine::Director::Projection::_2D);
    }

    void TearDown() override
    {
        drain();
        _director->end();
        _director->mainLoop();
        drain();
    }

    static void drain() { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // One display-link callback after `seconds` of manual time.
    void step(double seconds = 1.0 / 60.0)
    {
        engine::FrameClock::advance(seconds);
        _director->mainLoop();
    }

    engine::Director* _director = nullptr;
    CountingView* _view = nullptr;
};

} // namespace directortest
