#pragma once

#include "game/ui/CModalWindow.h"

#include <functional>

class CWingIndicator;

namespace engine
{
class Label;
}

// The two windows that sell a service for feathers (stamina heal, listening): a title, the feather cost under
// mpCostNode, the action button (enabled while the feathers cover the cost), a buy button to the shop and the
// close button. Derived layers bind their action button into mpActionButton.
template <class T, class W> class CWingCostWindowLayer : public CModalWindowLayer<T, W>
{
public:
    // The cost indicator anew under mpCostNode, and the action button enabled exactly when the player's feathers
    // are at least the cost. The buy and close buttons stay enabled.
    void showCost(unsigned cost);

    // The buy button's selector, shared by both windows.
    void onBuyButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Label* getTitleLabel() const { return mpTitleLabel; }
    engine::Node* getCostNode() const { return mpCostNode; }
    engine::extension::ControlButton* getActionButton() const { return mpActionButton; }

protected:
    // The action button's selector: the window's action, only while ready.
    void pushAction()
    {
        if (this->mReady && this->mpWindow != nullptr)
        {
            this->mpWindow->onAction();
        }
    }

    engine::Label* mpTitleLabel = nullptr;
    engine::Node* mpCostNode = nullptr;
    engine::extension::ControlButton* mpActionButton = nullptr;
};

// The window side: the buy callback (to the shop) and the action callback (the map scene's payment); a press
// runs its callback first, while the window is still fully shown, then closes the window.
template <class L> class CWingCostWindow : public CModalWindow<L>
{
public:
    void setBuyCallback(std::function<void()> callback) { mBuyCallback = std::move(callback); }
    void onBuy() { runThenClose(mBuyCallback); }
    void onAction() { runThenClose(mActionCallback); }

protected:
    void runThenClose(const std::function<void()>& callback)
    {
        if (callback)
        {
            callback();
        }
        this->close();
    }

    std::function<void()> mBuyCallback;
    std::function<void()> mActionCallback;
};

namespace wingcost
{
// Fills the cost holder with a feather indicator showing the cost and sets the action button by the balance.
void showCost(engine::Node* costNode, engine::extension::ControlButton* actionButton, unsigned cost);
} // namespace wingcost

template <class T, class W> void CWingCostWindowLayer<T, W>::showCost(unsigned cost)
{
    wingcost::showCost(mpCostNode, mpActionButton, cost);
}

template <class T, class W>
void CWingCostWindowLayer<T, W>::onBuyButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (this->mReady && this->mpWindow != nullptr)
    {
        this->mpWindow->onBuy();
    }
}
