#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/field/IMapSceneCallbacks.h"

#include <vector>

struct CMapData;
class CCharacter;

// What the field, the charge timer and the map buttons report to the map scene, besides what its pops report
// (the base). They hold the scene only through this interface (never owned), report touches and presses, ask
// where the map buttons stand and decide nothing themselves; the map scene implements it, and the field hands
// it on to the pops it shows.
class CMapSceneCallbacks : public IMapSceneCallbacks
{
public:
    // Field touches, in the order they happen.
    virtual void onFieldTouchDown() {}
    virtual void onFieldTouchBegan(const CMapData& /*cell*/, const engine::Vec2& /*location*/) {}
    virtual void onFieldDragged() {}
    virtual void onFieldTouchCancelled() {}
    virtual void onFieldTapped() {}
    virtual void onFieldTouchEnded() {}
    // A touch on a villager with an open order.
    virtual void onOrderSelected(unsigned /*orderId*/, CCharacter* /*character*/) {}

    // Charge timer: every new charge count (0 at start and stop) and the progress of the current period.
    virtual void onChargeChanged(unsigned /*charges*/, bool /*goddess*/) {}
    virtual void setChargeRatio(float /*ratio*/) {}

    // Map buttons.
    virtual void onMissionButtonPushed() {}
    virtual void onStaminaHealButtonPushed() {}
    virtual void onListenButtonPushed() {}
    virtual void onZoomInButtonPushed() {}
    virtual void onZoomOutButtonPushed() {}
    // Appends the screen boxes of the map buttons that stand beside the field or come back there once the
    // map is let go: the pops over the field keep clear of them.
    virtual void collectMapButtonBoxes(std::vector<engine::Rect>& /*boxes*/) const {}
};
