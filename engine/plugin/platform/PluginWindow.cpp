/*
 * Models platform windows on top of the engine's single view. One application window stands for
 * the game, and at most one window is key at a time. Showing any other window covers the game with
 * a touch blocker and, in an interactive run with a scene, a placeholder layer; hiding or
 * destroying the window takes both away. The key and application window pointers are shared by the
 * whole process and are changed without locking.
 */
#include "engine/plugin/platform/PluginWindow.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

#include <climits>
#include <new>
#include <utility>

namespace engine
{
namespace plugin
{

namespace
{
PluginWindow* s_applicationWindow = nullptr;
// Not a counted reference: the destructor clears it so that it never points at a destroyed window.
PluginWindow* s_keyWindow = nullptr;

// Before every other touch listener, so the game sees nothing while another window is up.
constexpr int kTouchBlockerPriority = INT_MIN / 2;
constexpr int kPlaceholderZOrder = INT_MAX;

PluginWindow::PlaceholderDresser& dresser()
{
    // Built on first use, so a dresser can be set even while other static objects are still being
    // initialised.
    static PluginWindow::PlaceholderDresser value;
    return value;
}
} // namespace

void PluginWindow::setPlaceholderDresser(PlaceholderDresser value)
{
    dresser() = std::move(value);
}

PluginWindow::ViewController* PluginWindow::ViewController::create()
{
    auto* controller = new (std::nothrow) ViewController();
    if (controller)
    {
        controller->autorelease();
    }
    return controller;
}

PluginWindow::PluginWindow(int windowLevel, bool isApplicationWindow)
    : _level(windowLevel), _isApplicationWindow(isApplicationWindow)
{
}

PluginWindow::~PluginWindow()
{
    // A window destroyed while still showing must take its blocker down, or the game would stay
    // deaf to touches.
    uncover();
    if (s_keyWindow == this)
    {
        s_keyWindow = nullptr;
    }
    if (_rootViewController)
    {
        _rootViewController->release();
    }
}

PluginWindow* PluginWindow::getApplicationWindow()
{
    if (!s_applicationWindow)
    {
        // Lives as long as the process, like the platform's.
        s_applicationWindow = new (std::nothrow) PluginWindow(LEVEL_NORMAL, true);
        if (s_applicationWindow)
        {
            auto* controller = new (std::nothrow) ViewController();
            // The field takes over the new controller's initial reference; going through
            // setRootViewController would add a second one that nobody releases.
            s_applicationWindow->_rootViewController = controller;
            s_applicationWindow->_hidden = false;
            // A window that became key before the application window existed keeps that status.
            if (!s_keyWindow)
            {
                s_keyWindow = s_applicationWindow;
            }
        }
    }
    return s_applicationWindow;
}

PluginWindow* PluginWindow::getKeyWindow()
{
    if (!s_keyWindow)
    {
        getApplicationWindow();
    }
    return s_keyWindow;
}

PluginWindow* PluginWindow::create(int windowLevel)
{
    auto* window = new (std::nothrow) PluginWindow(windowLevel, false);
    if (window)
    {
        // The caller receives no reference of its own and must retain the window to keep it up
        // beyond the current autorelease pool.
        window->autorelease();
    }
    return window;
}

bool PluginWindow::isKeyWindow() const
{
    return s_keyWindow == this;
}

void PluginWindow::makeKeyAndVisible()
{
    s_keyWindow = this;
    setHidden(false);
}

void PluginWindow::setHidden(bool hidden)
{
    _hidden = hidden;
    // The application window is the game itself, so only the flag changes; covering it would block
    // the game's own touches.
    if (_isApplicationWindow)
    {
        return;
    }
    if (hidden)
    {
        uncover();
    }
    else
    {
        cover();
    }
}

void PluginWindow::setRootViewController(ViewController* controller)
{
    if (controller == _rootViewController)
    {
        return;
    }
    // The new controller is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (controller)
    {
        controller->retain();
    }
    if (_rootViewController)
    {
        _rootViewController->release();
    }
    _rootViewController = controller;
}

void PluginWindow::cover()
{
    Director* director = Director::getInstance();
    if (!director)
    {
        return;
    }
    // The blocker and the placeholder are each created only if absent, so showing a window twice
    // does not stack them, and a later call can add a part that was not possible earlier.
    if (!_touchBlocker && director->getEventDispatcher())
    {
        _touchBlocker = EventListenerTouchOneByOne::create();
        if (_touchBlocker)
        {
            _touchBlocker->retain();
            _touchBlocker->setSwallowTouches(true);
            // Returning true claims the touch, and swallowing then acts on claimed touches only,
            // so both settings are needed to keep the game from seeing it.
            _touchBlocker->onTouchBegan = [](Touch*, Event*) { return true; };
            director->getEventDispatcher()->addEventListenerWithFixedPriority(_touchBlocker,
                                                                              kTouchBlockerPriority);
        }
    }
    Scene* scene = director->getRunningScene();
    if (!_placeholder && scene && PlatformSettings::isInteractive())
    {
        _placeholder = LayerColor::create(Color4B(48, 48, 56, 255));
        if (_placeholder)
        {
            _placeholder->retain();
            _placeholder->setContentSize(director->getWinSize());
            scene->addChild(_placeholder, kPlaceholderZOrder);
            // Runs last, when the placeholder already has its size and is in the scene. The
            // dresser gets the content fields as they stand at this moment, so they must be set
            // before the window is shown.
            if (dresser())
            {
                dresser()(_placeholder, _content, _contentSeconds);
            }
        }
    }
}

void PluginWindow::uncover()
{
    if (_touchBlocker)
    {
        // The director or its dispatcher may be gone by now; the blocker's own reference is still
        // released below.
        if (Director* director = Director::getInstance(); director && director->getEventDispatcher())
        {
            director->getEventDispatcher()->removeEventListener(_touchBlocker);
        }
        _touchBlocker->release();
        _touchBlocker = nullptr;
    }
    if (_placeholder)
    {
        _placeholder->removeFromParentAndCleanup(true);
        _placeholder->release();
        // Clearing the pointers makes a second call harmless, as when a hidden window is later
        // destroyed, and lets cover build new ones.
        _placeholder = nullptr;
    }
}

} // namespace plugin
} // namespace engine
