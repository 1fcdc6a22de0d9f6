#pragma once

#include "engine/scene/Node.h"

class CBaseLayer;
class CCockpit;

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

    CBaseLayer* getBackdrop() const { return mpBackdrop; }
    CBaseLayer* getContentLayer() const { return mpContentLayer; }

private:
    CCockpit* mpCockpit = nullptr;
    CBaseLayer* mpBackdrop = nullptr;
    CBaseLayer* mpContentLayer = nullptr;
    bool mDismissAnimated = true;
};
