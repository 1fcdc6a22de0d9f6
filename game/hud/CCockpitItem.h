#pragma once

#include "engine/scene/Node.h"

#include <functional>
#include <utility>
#include <vector>

class CBaseLayer;
class CCockpit;
class CWindowBase;

// The base of every menu the HUD opens: a black backdrop that dims the scene and closes the menu when
// touched, and a content layer, above it, that carries the menu's layout and slides in from below. The HUD
// shows and dismisses it (at most one is open); subclasses add their layout to the content layer and their
// hooks.
class CCockpitItem : public engine::Node
{
public:
    static constexpr float kShowSeconds = 0.2f;
    static constexpr GLubyte kBackdropOpacity = 127;

    CCockpitItem();
    ~CCockpitItem() override;

    bool init() override;

    virtual CCockpit* getCockpit() const { return mpCockpit; }
    virtual void setCockpit(CCockpit* cockpit) { mpCockpit = cockpit; }
    // The HUD's left and right button kinds while this menu is open; 0 keeps the HUD's own.
    virtual unsigned getLeftButtonKind() const { return 0; }
    virtual unsigned getRightButtonKind() const { return 0; }
    // Run at the very start of show and dismiss.
    virtual void onShow(bool /*animated*/) {}
    virtual void onDismiss(bool /*animated*/) {}

    // Called by the HUD only.
    void show(bool animated);
    void dismiss(bool animated);
    // The end of the show: from now on the backdrop takes the touches the menu's controls leave.
    void onItemShown();

    void setDismissAnimated(bool animated) { mDismissAnimated = animated; }
    bool isDismissAnimated() const { return mDismissAnimated; }

    // A window opened over this menu about it (a question, a notice): the menu gives way while the window
    // stands, since its titles and buttons left beside the window would read as the window's own, and comes
    // back as it was when the last such window goes. Takes the window's gone callback; null does nothing.
    void giveWayTo(CWindowBase* window);

    CBaseLayer* getBackdrop() const { return mpBackdrop; }
    CBaseLayer* getContentLayer() const { return mpContentLayer; }

protected:
    // A modal window opened from this menu: it closes when the menu does (scaling out if it stands, at once
    // while it still grows or shrinks).
    template <class Window> void closeWithThisMenu(Window* window)
    {
        keepWindow(window,
                   [window]
                   {
                       if (window->getLayer() != nullptr && window->getLayer()->isReady())
                       {
                           window->dismiss();
                       }
                       else
                       {
                           window->removeFromParent();
                       }
                   });
    }

private:
    void keepWindow(engine::Node* window, std::function<void()> close);
    void closeKeptWindows();

    // Retained until the menu closes; a window already gone from the tree is left alone.
    std::vector<std::pair<engine::Node*, std::function<void()>>> mKeptWindows;
    CCockpit* mpCockpit = nullptr;
    CBaseLayer* mpBackdrop = nullptr;
    CBaseLayer* mpContentLayer = nullptr;
    bool mDismissAnimated = true;
    // Windows standing that the menu gives way to.
    int mGivingWay = 0;
};
