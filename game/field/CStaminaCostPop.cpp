/*
 * Turns a kind and a map cell into a title and a cost on the balloon. setup() looks both up,
 * writes them into the body's label and indicator and remembers the kind; show() then pops the
 * body in. A tap hands the map scene only that kind, not the cell, so the scene has to know which
 * object the balloon stands for.
 */
#include "game/field/CStaminaCostPop.h"

#include "engine/text/Label.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/data/CMapData.h"
#include "game/field/IMapSceneCallbacks.h"
#include "game/ui/CValueIndicator.h"

namespace
{
constexpr unsigned kShrineCost = 20;
// Deep enough to read on the balloon's white.
const engine::Color3B kCostColor(200, 40, 40);
} // namespace

bool CPopNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpTitleLabel);
    QX_LB_MEMBER(name, node, mpStaminaNode);
    return true;
}

void CPopNode::onNodeLoaded(engine::Node*, layoutreader::NodeLoader*)
{
    listenForTaps();
    mpStaminaIndicator = CStaminaIndicator::create();
    if (mpStaminaIndicator != nullptr && mpStaminaNode != nullptr)
    {
        mpStaminaIndicator->setValueColor(kCostColor);
        mpStaminaNode->addChild(mpStaminaIndicator);
    }
}

void CPopNode::onTapped()
{
    CStaminaCostPop* pop = getPop();
    if (pop != nullptr && pop->getMapScene() != nullptr)
    {
        pop->getMapScene()->onStaminaCostPopPushed(pop->getKind());
    }
}

std::string CStaminaCostPop::getActionVerb(unsigned gimmickType)
{
    const CGimmickRow* row = gimmickrows::find(gimmickType);
    return row != nullptr ? row->verb : "";
}

void CStaminaCostPop::setup(CostPopKind kind, const CMapData& cell)
{
    std::string title;
    unsigned cost = 0;
    switch (kind)
    {
    case CostPopKind::kVillage:
    {
        // The cell's objectId is read by kind: a village's id here, a power spot's id below. The
        // shrine needs nothing from the cell.
        const CVillageData village =
            CDatabase::sharedDatabaseVillage()->getData(static_cast<unsigned>(cell.objectId));
        title = village.type == VillageKind::kVillage ? "再生村子" : "再生镇";
        cost = village.cost;
        break;
    }
    case CostPopKind::kPowerSpot:
        title = "再生遗迹";
        cost = CDatabase::sharedDatabasePowerSpot()->getData(static_cast<unsigned>(cell.objectId)).cost;
        break;
    case CostPopKind::kShrine:
        title = "再生神社";
        cost = kShrineCost;
        break;
    case CostPopKind::kGimmick:
        // A type without a row gives an empty verb, and as the kind still counts as known, the old
        // title is cleared, not kept.
        title = getActionVerb(cell.gimmickType);
        cost = CDatabase::sharedDatabaseGameParameter()->getGimmickStaminaCost(cell.gimmickType);
        break;
    default:
        break;
    }
    // Leans on the kinds being numbered 1 to 4 without a gap; a kind added after kGimmick would
    // get no title until this range is widened.
    const bool known = kind >= CostPopKind::kVillage && kind <= CostPopKind::kGimmick;
    if (known && mpBody->getTitleLabel() != nullptr)
    {
        mpBody->getTitleLabel()->setString(title);
    }
    if (CStaminaIndicator* indicator = mpBody->getStaminaIndicator())
    {
        // Cast before the minus, because negating the unsigned cost would wrap around. The
        // shrine's 20 is shown as -20.
        indicator->setValue(-static_cast<int>(cost));
        // Measured after setValue(), so the shift fits the new number: a right edge at 60 puts the
        // indicator at x = -30.
        indicator->setPositionX(-0.5f * indicator->getRightEdge());
    }
    mKind = kind;
}

void CStaminaCostPop::show()
{
    popIn(0.2f);
}

// Hides the body only; kind, title and cost stay until the next setup(). A hidden body fails
// hitsFrame(), so it claims no touches.
void CStaminaCostPop::hide()
{
    mpBody->setVisible(false);
}
