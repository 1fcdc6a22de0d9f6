/*
 * Drives the bubble over a villager with an order. The pop keeps only the order's id and the
 * character; the order itself is read from the save data again at each use. setup() fills the body
 * and, for a time-limited order, starts the timer whose ticks refresh the time until the order
 * leaves the open state. A tap goes from the body through its pop to the map scene with the id and
 * character given to setup().
 */
#include "game/field/COrderPop.h"

#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/field/IMapSceneCallbacks.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataUtility.h"

namespace
{
const engine::Vec2 kMessageWithTime(80.0f, 60.0f);
const engine::Vec2 kMessageAlone(80.0f, 50.0f);

CSavedataOrder::Unit orderUnit(unsigned orderId)
{
    return CSavedataUtility::sharedSavedataOrder()->getUnit(orderId);
}
} // namespace

bool COrderNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpMessageLabel);
    QX_LB_MEMBER(name, node, mpTimeIcon);
    QX_LB_MEMBER(name, node, mpTimeLabel);
    return true;
}

void COrderNode::onNodeLoaded(engine::Node*, layoutreader::NodeLoader*)
{
    // Code 9 keeps the text the layout carries; every other language code gets the fixed English
    // call.
    if (getLanguageCode() != 9 && mpMessageLabel != nullptr)
    {
        mpMessageLabel->setString("HELP!");
    }
    listenForTaps();
}

void COrderNode::setup(unsigned orderId)
{
    const bool timeLimited = orderUnit(orderId).isHint();
    if (timeLimited)
    {
        updateTime(orderId);
    }
    if (mpTimeIcon != nullptr)
    {
        mpTimeIcon->setVisible(timeLimited);
    }
    if (mpTimeLabel != nullptr)
    {
        mpTimeLabel->setVisible(timeLimited);
    }
    if (mpMessageLabel != nullptr)
    {
        mpMessageLabel->setPosition(timeLimited ? kMessageWithTime : kMessageAlone);
    }
}

void COrderNode::updateTime(unsigned orderId)
{
    if (mpTimeLabel == nullptr)
    {
        return;
    }
    const CSavedataOrder::Unit unit = orderUnit(orderId);
    mpTimeLabel->setString(unit.activated ? formatTime(static_cast<int>(unit.timelimit)) : "??:??");
}

void COrderNode::onTapped()
{
    COrderPop* pop = getPop();
    if (pop != nullptr && pop->getMapScene() != nullptr)
    {
        pop->getMapScene()->onOrderPopPushed(pop->getOrderId(), pop->getCharacter());
    }
}

void COrderPop::setup(unsigned orderId, CCharacter* character)
{
    mpBody->setup(orderId);
    mOrderId = orderId;
    // An order without a time limit gets no timer, so its pop does not notice by itself when the
    // order leaves the open state.
    if (orderUnit(orderId).isHint())
    {
        schedule(static_cast<engine::SEL_SCHEDULE>(&COrderPop::update), kRefreshSeconds);
    }
    mpCharacter = character;
}

void COrderPop::show()
{
    mpBody->setVisible(true);
    hopForever();
}

void COrderPop::update(float)
{
    if (orderUnit(mOrderId).getState() == OrderState::kOpen)
    {
        mpBody->updateTime(mOrderId);
        return;
    }
    // Stopped before the scene is told, so the rebuild is asked for only once, even if this pop
    // outlives the call.
    unscheduleAllCallbacks();
    if (mpMapScene != nullptr)
    {
        // The rebuild removes this pop from inside its own timer.
        keepUntilFrameEnd(this);
        mpMapScene->updateMapCharacters();
    }
}
