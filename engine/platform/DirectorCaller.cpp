/*
 * Drives the Director from one caller that is created on first use and held in a file-level
 * pointer. Starting hands the interval to the pacer and raises the running flag. The frame pass
 * makes the view's GL context current and then runs the Director, without testing that flag
 * itself.
 */
#include "engine/platform/DirectorCaller.h"

#include "engine/director/Director.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/GLSurface.h"

#include <new>

namespace
{

DirectorCaller* gSharedCaller = nullptr;

} // namespace

DirectorCaller* DirectorCaller::sharedDirectorCaller()
{
    if (!gSharedCaller)
    {
        gSharedCaller = new (std::nothrow) DirectorCaller();
    }
    return gSharedCaller;
}

void DirectorCaller::destroy()
{
    // A later sharedDirectorCaller builds a fresh caller, not running and back at interval 1.
    if (gSharedCaller)
    {
        gSharedCaller->stopMainLoop();
        delete gSharedCaller;
        gSharedCaller = nullptr;
    }
}

void DirectorCaller::startMainLoop()
{
    stopMainLoop();
    _pacer.setInterval(_interval);
    _pacer.reset();
    _running = true;
}

void DirectorCaller::stopMainLoop()
{
    _running = false;
}

void DirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    // Stored before the restart, because the pacer takes _interval only in startMainLoop.
    _interval = static_cast<int>(seconds * 60.0);
    startMainLoop();
}

void DirectorCaller::doCaller()
{
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* glView = director->getOpenGLView();
    if (glView)
    {
        auto* view = static_cast<EAGLView*>(glView->getEAGLView());
        if (view && view->context())
        {
            view->context()->makeCurrent();
        }
    }
    director->mainLoop();
}

void DirectorCaller::waitForNextFrame()
{
    _pacer.waitForNextFrame();
}
