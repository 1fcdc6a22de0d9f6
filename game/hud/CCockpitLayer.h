/*
 * Declares the HUD layer whose public pointers give access to the nodes of its layout and whose
 * setters change the numbers, images and effects shown there. The layout reader reaches it through
 * three overrides, which receive nodes, look up button handlers by name and hear of a loaded node.
 * An experience change can run over time, so its start, target and elapsed time are kept as
 * members between calls of updateExp. The node pointers start as null.
 */
#pragma once

#include "game/ui/CLayoutLayer.h"

#include <cstdint>

namespace engine
{
class Label;
namespace extension
{
class ControlButton;
}
} // namespace engine

class CCharacter;
class CCockpit;
class CProgressBar;
class CWingIndicator;

// The HUD's layout "CCockpitLayer": counters, the bottom buttons, the badges and the window node.
class CCockpitLayer : public CLayoutLayer<CCockpitLayer>
{
public:
    // How long an experience count-up takes, and how often its number moves.
    static constexpr float kCountUpSeconds = 1.0f;
    // Together with the one-second length this leaves room for about twenty number changes per
    // count-up: 1.0 / 0.05 = 20.
    static constexpr float kCountUpInterval = 0.05f;

    virtual CCockpit* getCockpit() const { return mpCockpit; }
    // Stores the bare pointer and takes no reference, so the layer does not keep the cockpit
    // alive.
    virtual void setCockpit(CCockpit* cockpit) { mpCockpit = cockpit; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // The four handlers share the parameter list of a control selector; a handler with another
    // list could not be returned by onResolveLBControlSelector.
    void onLeftButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onRightButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onSnapButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onRummyButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    void setupTopNodePosition();
    // Total experience: at once, or counting up over a second from the last target.
    void setExp(unsigned exp, bool animated);
    void setExpGaugeValue(unsigned exp);
    void setStamina(unsigned stamina, unsigned staminaMax);
    void setStaminaTime(unsigned seconds);
    // Takes 64 bits, unlike the other counters here, so its formatting needs a 64-bit conversion.
    void setPopulation(uint64_t population);
    void setGoddessPoint(unsigned count, bool animated);
    void showGoddessAddEffect(unsigned index);
    void showGoddessUseEffect(unsigned index);
    void startGoddessChargeMotion(unsigned index);
    void stopGoddessChargeMotion(unsigned index);
    void setLeftButtonImage(const char* imageName);
    void setRightButtonImage(const char* imageName);

    // The shown feather count and its indicator.
    unsigned getWingCount() const { return mWingCount; }
    void setWingCount(unsigned count);

    // These pointers say nothing about ownership and are null before the layout has been read, so
    // code that may run earlier has to test them.
    engine::Node* mpTopNode = nullptr;
    engine::Node* mpPopulationBarNode = nullptr;
    engine::Node* mpBottomButtonNode = nullptr;
    engine::Node* mpBottomBarNode = nullptr;
    engine::Node* mpGoddessNode = nullptr;
    engine::Node* mpWindowNode = nullptr;
    engine::Node* mpSnapNode = nullptr;
    engine::Node* mpRummyNode = nullptr;
    engine::extension::ControlButton* mpLeftButton = nullptr;
    engine::extension::ControlButton* mpRightButton = nullptr;
    engine::Label* mpPopulationLabel = nullptr;
    engine::Label* mpLevelLabel = nullptr;
    engine::Label* mpStaminaLabel = nullptr;
    engine::Label* mpStaminaMaxLabel = nullptr;
    engine::Label* mpTimeLabel = nullptr;
    engine::Node* mpExpNode = nullptr;
    engine::Label* mpExpLabel = nullptr;
    engine::Node* mpWingNode = nullptr;
    engine::Node* mpNewNode = nullptr;
    engine::Node* mpRummyMissionNewNode = nullptr;
    CProgressBar* mpExpGauge = nullptr;
    CWingIndicator* mpWingIndicator = nullptr;

    // Gives the value being counted towards, which need not be the number on screen while a
    // count-up runs.
    unsigned getExpTarget() const { return mExpTarget; }
    bool isCountingUp() const { return mCountingUp; }

private:
    void updateExp(float dt);
    void setButtonImage(engine::extension::ControlButton* button, const char* imageName);
    // Sets a label's text only when it changes, so a steady counter costs no new layout.
    static void setLabelText(engine::Label* label, const char* text);

    CCockpit* mpCockpit = nullptr;
    unsigned mWingCount = 0;
    CCharacter* mpPopulationCharacters[2] = {nullptr, nullptr};
    unsigned mExpStart = 0;
    unsigned mExpTarget = 0;
    float mExpElapsed = 0.0f;
    bool mCountingUp = false;
    unsigned mShownExp = 0;
    // Zero is a valid total, so mShownExp alone could not tell whether a number has been shown
    // yet.
    bool mExpShown = false;
};
