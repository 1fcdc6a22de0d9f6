#pragma once

#include "engine/controls/Control.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"

namespace engine
{
namespace extension
{
class ControlButton;
class ControlSlider;
} // namespace extension
} // namespace engine
class CConfigMenu;

// The settings menu's layout ("CConfigMenuLayer"): two volume sliders, made here at their placeholders, and
// the switches of three notifications.
class CConfigMenuLayer : public CLayoutLayer<CConfigMenuLayer>
{
public:
    virtual CConfigMenu* getConfigMenu() const { return mpConfigMenu; }
    virtual void setConfigMenu(CConfigMenu* menu) { mpConfigMenu = menu; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // Each switch's title shows its saved state.
    void setupButtons();

    void onItemMaxButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onStaminaButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onShrineButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    // Every change of a slider is written and heard at once, not only on release.
    void onBgmValueChanged(engine::Ref* sender, engine::extension::Control::EventType event);
    void onSeValueChanged(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Node* getWindow() const { return mpWindow; }
    engine::extension::ControlSlider* getBgmSlider() const { return mpBgmSlider; }
    engine::extension::ControlSlider* getSeSlider() const { return mpSeSlider; }
    engine::Node* getBgmNode() const { return mpBgmNode; }
    engine::Node* getSeNode() const { return mpSeNode; }
    engine::extension::ControlButton* getItemMaxButton() const { return mpItemMaxButton; }
    engine::extension::ControlButton* getStaminaButton() const { return mpStaminaButton; }
    engine::extension::ControlButton* getShrineButton() const { return mpShrineButton; }

private:
    // A slider at the placeholder's place, on this layer, reporting to `handler` once it holds `value`.
    engine::extension::ControlSlider*
    makeSlider(engine::Node* placeholder, float value,
               void (CConfigMenuLayer::*handler)(engine::Ref*, engine::extension::Control::EventType));

    CConfigMenu* mpConfigMenu = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::Node* mpBgmNode = nullptr;
    engine::Node* mpSeNode = nullptr;
    engine::extension::ControlButton* mpItemMaxButton = nullptr;
    engine::extension::ControlButton* mpStaminaButton = nullptr;
    engine::extension::ControlButton* mpShrineButton = nullptr;
    engine::extension::ControlSlider* mpBgmSlider = nullptr;
    engine::extension::ControlSlider* mpSeSlider = nullptr;
};

// The settings menu: music and effect volumes, and which local notifications the game schedules when it goes
// to the background. Every change is saved at once.
class CConfigMenu : public CCockpitItem
{
public:
    enum Switch : unsigned
    {
        kSwitchItemMax = 0,
        kSwitchStamina = 1,
        kSwitchShrine = 2,
    };

    static CConfigMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }

    // Toggles one notification switch (another value toggles nothing), asks for the notification permission
    // and shows the titles again.
    void onButtonPushed(unsigned which);

    CConfigMenuLayer* getLayer() const { return mpLayer; }

private:
    CConfigMenuLayer* mpLayer = nullptr;
};
