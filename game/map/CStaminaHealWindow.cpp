/*
 * Binds the stamina window's layout nodes and leaves the rest to the shared feather-cost base,
 * which draws the cost, checks the balance and closes the window after a press. init() loads the
 * layout first and then fixes the cost; setup() picks the title afterwards. A heal press goes
 * through pushAction() to the callback given to setHealCallback().
 */
#include "game/map/CStaminaHealWindow.h"

#include "engine/text/Label.h"
#include "game/savedata/CSavedataUtility.h"


bool CStaminaHealWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpTitleLabel);
    QX_LB_MEMBER(name, node, mpCostNode);
    if (assignLayoutMember(name, "mpHealButton", node, mpHealButton, __FILE__, __LINE__))
    {
        // The base class knows only mpActionButton, so the heal button is stored there as well.
        // Without this, showCost() would find no button and skip enabling or disabling it.
        mpActionButton = mpHealButton;
        return true;
    }
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CStaminaHealWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                     const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CStaminaHealWindowLayer::onCloseButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CStaminaHealWindowLayer::onBuyButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CStaminaHealWindowLayer::onHealButtonPushed);
    return nullptr;
}

void CStaminaHealWindowLayer::updateParameters()
{
    showCost(CSavedataUtility::sharedInstance()->getStaminaHealAmount());
}

void CStaminaHealWindowLayer::onHealButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    pushAction();
}

CStaminaHealWindow* CStaminaHealWindow::create()
{
    return make();
}

bool CStaminaHealWindow::init()
{
    if (!initWithLayout("CStaminaHealWindow"))
    {
        return false;
    }
    // Fixed for the window's life: the map scene computes the cost again when the heal is taken.
    mpLayer->updateParameters();
    return true;
}

void CStaminaHealWindow::setup(Kind kind)
{
    engine::Label* title = mpLayer->getTitleLabel();
    if (title == nullptr)
    {
        // A layout without a title label is accepted and simply stays untitled.
        return;
    }
    if (kind == KIND_SHORTAGE)
    {
        title->setString("【体力不足】");
    }
    else if (kind == KIND_RECOVER)
    {
        title->setString("【恢复体力】");
    }
}
