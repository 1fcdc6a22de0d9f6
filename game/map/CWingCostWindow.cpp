/*
 * Redraws a feather price and disables the paying button when the balance is too low; either
 * pointer may be null, and its half is then skipped.
 */
#include "game/map/CWingCostWindow.h"

#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CValueIndicator.h"

namespace wingcost
{

void showCost(engine::Node* costNode, engine::extension::ControlButton* actionButton, unsigned cost)
{
    if (costNode != nullptr)
    {
        costNode->removeAllChildren();
        if (CWingIndicator* indicator = CWingIndicator::create())
        {
            indicator->setValue(static_cast<int>(cost));
            // Dark, to read on the window's light frame.
            indicator->setValueColor(engine::Color3B(43, 27, 46));
            costNode->addChild(indicator);
        }
    }
    if (actionButton != nullptr)
    {
        // Equality is enough: 5 feathers enable a cost of 5, 4 do not.
        actionButton->setEnabled(CSavedataUtility::sharedSavedataUser()->getWing() >= cost);
    }
}

} // namespace wingcost
