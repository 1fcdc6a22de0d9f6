#pragma once

#include "game/field/CMapPop.h"

class CCharacter;
class COrderPop;

namespace engine
{
class Label;
}

class COrderNode : public CMapPopNode<COrderNode, COrderPop>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // Lays the bubble out for the order: the call with the clock and time left for a time-limited order, the
    // call alone, a little lower, otherwise.
    void setup(unsigned orderId);
    // "??:??" until the order's window has been opened, then the time left.
    void updateTime(unsigned orderId);

    engine::Label* getMessageLabel() const { return mpMessageLabel; }
    engine::Node* getTimeIcon() const { return mpTimeIcon; }
    engine::Label* getTimeLabel() const { return mpTimeLabel; }

protected:
    void onTapped() override;

private:
    engine::Label* mpMessageLabel = nullptr;
    engine::Node* mpTimeIcon = nullptr;
    engine::Label* mpTimeLabel = nullptr;
};

// The hopping call for help over a villager with an open order; a tap opens the order's window through the
// map scene. A time-limited order's time is refreshed every 0.5 s, and once the order is no longer open the
// pop asks the map scene to rebuild the villagers' pops (which removes this one).
class COrderPop : public CMapPop<COrderPop, COrderNode>
{
public:
    static constexpr const char* kLayoutName = "COrderPop";
    static constexpr float kRefreshSeconds = 0.5f;

    void setup(unsigned orderId, CCharacter* character);
    void show();
    void update(float dt) override;

    unsigned getOrderId() const { return mOrderId; }
    CCharacter* getCharacter() const { return mpCharacter; }

private:
    unsigned mOrderId = 0;
    CCharacter* mpCharacter = nullptr;
};
