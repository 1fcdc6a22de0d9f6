#pragma once

#include "engine/controls/Control.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CWindowBase.h"

#include <string>

class CCharacter;
class CProgressBar;
class CRummyWindow;
class CTempleScene;
class CWingIndicator;

namespace engine
{
class Label;
class Layer;
namespace extension
{
class ControlButton;
}
} // namespace engine

// The guide window's layout ("CRummyWindow"): the guide and its line, the six collection priorities with the
// marker and the covers, the fever gauge with its time, the feather cost and the charge, fever and close
// buttons.
class CRummyWindowLayer : public CLayoutLayer<CRummyWindowLayer>
{
public:
    static constexpr unsigned kPriorityCount = CSavedataTemple::kPriorityCount;
    static constexpr int kCoverNodeTag = 100;
    static constexpr int kGaugeTag = 101;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CRummyWindow* getWindow() const { return mpWindow; }
    virtual void setWindow(CRummyWindow* window) { mpWindow = window; }

    // The gauge, its label, the cost and which of the charge and fever buttons shows.
    void updateFever();
    void show();
    void dismiss();
    // The close button slides in from the left edge.
    void showButton();
    // Enables the available priorities but the chosen one, moves the marker onto it, covers the others.
    void setupButtons();
    // Shows the guide as that character, with a flash.
    void changeRummy(unsigned characterId);
    void setMessage(const std::string& text);

    void onPriorityButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onChargeButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onFeverButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onCloseButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    bool isActive() const { return mActive; }
    engine::extension::ControlButton* getPriorityButton(unsigned priority) const;
    engine::extension::ControlButton* getCover(unsigned priority) const;
    engine::Label* getMessageLabel() const { return mpMessageLabel; }
    engine::Label* getFeverChargeLabel() const { return mpFeverChargeLabel; }
    engine::Node* getSelectedNode() const { return mpSelectedNode; }
    engine::Node* getChargeButtonNode() const { return mpChargeButtonNode; }
    engine::extension::ControlButton* getFeverButton() const { return mpFeverButton; }
    engine::extension::ControlButton* getCloseButton() const { return mpCloseButton; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    CProgressBar* getFeverGauge() const { return mpFeverGauge; }
    float getGaugeRatio() const { return mGaugeRatio; }
    CWingIndicator* getCostIndicator() const { return mpCostIndicator; }
    unsigned getCost() const { return mCost; }
    CCharacter* getRummyCharacter() const { return mpRummyCharacter; }

private:
    void setCost(unsigned cost);

    engine::Layer* mpWindowLayer = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Label* mpMessageLabel = nullptr;
    engine::Node* mpButtonNode = nullptr;
    engine::Node* mpCostNode = nullptr;
    engine::Node* mpFeverGaugeNode = nullptr;
    engine::Label* mpFeverChargeLabel = nullptr;
    engine::Node* mpSelectedNode = nullptr;
    engine::Node* mpChargeButtonNode = nullptr;
    engine::extension::ControlButton* mpFeverButton = nullptr;
    engine::extension::ControlButton* mpCloseButton = nullptr;

    CRummyWindow* mpWindow = nullptr;
    CProgressBar* mpFeverGauge = nullptr;
    CWingIndicator* mpCostIndicator = nullptr;
    bool mActive = false;
    bool mMaxPulseStarted = false;
    CCharacter* mpRummyCharacter = nullptr;
    float mGaugeRatio = 0.0f;
    unsigned mCost = 0;
};

// The guide's window over the temple: the collection priority, the fever charge (filled with feathers, or
// bought in the shop when they are too few) and the start of a fever. A touch outside its frame closes it.
class CRummyWindow : public CWindowBase
{
public:
    static CRummyWindow* create();
    bool init() override;
    // Refreshes the fever part; scheduled once a second.
    void update(float dt) override;

    void show();
    void onShown();
    void onPriorityButtonPushed(unsigned priority);
    void onChargeButtonPushed();
    void onFeverButtonPushed();
    void onCloseButtonPushed();

    virtual CTempleScene* getTempleScene() const { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    CRummyWindowLayer* getLayer() const { return mpLayer; }

    // The guide's line for a priority; empty for one past the last.
    static std::string getPriorityMessage(unsigned priority);

private:
    CTempleScene* mpScene = nullptr;
    CRummyWindowLayer* mpLayer = nullptr;
};
