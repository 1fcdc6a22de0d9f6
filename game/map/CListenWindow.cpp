/*
 * Shows the fixed feather price of listening and passes a press of the listen button on as the
 * shared pay action. While the layout loads, its named nodes are bound to members and its button
 * handlers are looked up by name. The opener must then call updateParameters on the window, which
 * hands the cost to the layer.
 */
#include "game/map/CListenWindow.h"

#include "engine/text/Label.h"
#include "game/savedata/CSavedataUtility.h"


bool CListenWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpTitleLabel);
    QX_LB_MEMBER(name, node, mpCostNode);
    // Written out in place of the macro because this one node is kept twice: as mpListenButton for
    // the getter and as mpActionButton, the name the code shared with other cost windows uses.
    if (assignLayoutMember(name, "mpListenButton", node, mpListenButton, __FILE__, __LINE__))
    {
        mpActionButton = mpListenButton;
        return true;
    }
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CListenWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                     const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CListenWindowLayer::onCloseButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CListenWindowLayer::onBuyButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CListenWindowLayer::onListenButtonPushed);
    return nullptr;
}

void CListenWindowLayer::updateParameters()
{
    showCost(CSavedataUtility::getListenWingCost());
}

void CListenWindowLayer::onListenButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    pushAction();
}

CListenWindow* CListenWindow::create()
{
    return make();
}

bool CListenWindow::init()
{
    // The opener fills the cost (updateParameters) before it shows the window.
    return initWithLayout("CListenWindow");
}

void CListenWindow::updateParameters()
{
    mpLayer->updateParameters();
}
