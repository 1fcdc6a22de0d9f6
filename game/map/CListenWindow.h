#pragma once

#include "game/map/CWingCostWindow.h"

class CListenWindow;

class CListenWindowLayer : public CWingCostWindowLayer<CListenWindowLayer, CListenWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target, const char* name) override;

    // The fixed cost of listening, and the listen button by the feathers held.
    void updateParameters();

    engine::extension::ControlButton* getListenButton() const { return mpListenButton; }

    void onListenButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

private:
    engine::extension::ControlButton* mpListenButton = nullptr;
};

// Pay 10 feathers to hear the villagers' calls for help at once, or go to the shop. The opener calls
// updateParameters before show; the listen callback (the map scene's) decides whether there is anything to hear.
class CListenWindow : public CWingCostWindow<CListenWindowLayer>
{
public:
    static CListenWindow* create();
    bool init() override;

    void updateParameters();
    void setListenCallback(std::function<void()> callback) { mActionCallback = std::move(callback); }
    void onListen() { onAction(); }
};
