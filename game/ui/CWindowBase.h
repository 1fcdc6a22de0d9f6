#pragma once

#include "engine/core/EventListenerTouch.h"
#include "engine/scene/Node.h"

#include <functional>
#include <utility>

namespace engine
{
class Event;
class Touch;
} // namespace engine

// The base of the game's modal windows. A window is a plain node that owns one layout object (its first
// field) and claims every touch that reaches it, so nothing under an open window receives touches.
//
//     bool CMyWindow::init()
//     {
//         if (!CWindowBase::init())
//             return false;
//         listenToTouches([this](engine::Touch*, engine::Event*) { ...; return true; });
//         mpLayout = loadLayout<CMyWindowLayer>(this, "CMyWindow");
//         return mpLayout != nullptr;
//     }
class CWindowBase : public engine::Node
{
public:
    bool init() override;

    // Another window of the same parent stands over this one (true), or the last of them went (false): only
    // the top window wears its close tab. True when this window wears one.
    virtual bool setCovered(bool /*covered*/) { return false; }

    // Runs once when the window leaves a parent that stays (closed by the player or its opener), so the
    // opener can show again what the window covered.
    void setGoneCallback(std::function<void()> callback) { mGoneCallback = std::move(callback); }

    // Leaving a parent that stays runs the gone callback after onLeft; the callback is dropped either way,
    // so nothing it holds outlives the window's place in the tree.
    void onExit() override;

protected:
    // The window has just left `parent`, which stays in the running tree.
    virtual void onLeft(engine::Node* /*parent*/) {}

    // Registers a swallowing one-by-one listener with scene-graph priority on the window; `began` decides
    // whether a touch is claimed (windows claim all).
    void listenToTouches(std::function<bool(engine::Touch*, engine::Event*)> began);

    // Builds the window's layout from the file of that name, gives it its window and adds it as a child.
    template <class Layout, class Window> static Layout* loadLayout(Window* window, const char* name)
    {
        Layout* layout = Layout::createFromLB(name);
        if (layout != nullptr)
        {
            layout->setWindow(window);
            window->addChild(layout);
        }
        return layout;
    }

private:
    std::function<void()> mGoneCallback;
};
