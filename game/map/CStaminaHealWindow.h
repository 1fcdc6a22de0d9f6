#pragma once

#include "game/map/CWingCostWindow.h"

class CStaminaHealWindow;

class CStaminaHealWindowLayer : public CWingCostWindowLayer<CStaminaHealWindowLayer, CStaminaHealWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target, const char* name) override;

    // The cost of filling stamina now, and the heal button by the feathers held.
    void updateParameters();

    engine::extension::ControlButton* getHealButton() const { return mpHealButton; }

    void onHealButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

private:
    engine::extension::ControlButton* mpHealButton = nullptr;
};

// Refill stamina for feathers, or go to the shop. The map scene opens it from its heal button (kind 0) and when
// an action costs more stamina than is left (kind 1). Cost and button are fixed when the window is made; the
// heal callback (the map scene's) takes the feathers and refills.
class CStaminaHealWindow : public CWingCostWindow<CStaminaHealWindowLayer>
{
public:
    enum Kind : unsigned
    {
        KIND_RECOVER = 0,
        KIND_SHORTAGE = 1,
    };

    static CStaminaHealWindow* create();
    bool init() override;

    // The title by the kind; another value keeps the layout's.
    void setup(Kind kind);
    void setHealCallback(std::function<void()> callback) { mActionCallback = std::move(callback); }
    void onHeal() { onAction(); }
};
