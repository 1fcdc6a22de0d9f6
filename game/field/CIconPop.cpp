/*
 * Loads the hopping icon button over a town and passes its press, with the stored kind and cell,
 * to the map scene. The body node binds the layout's members and receives the press, while the pop
 * holds what setup() gave it.
 */
#include "game/field/CIconPop.h"

#include "engine/scene/Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/field/IMapSceneCallbacks.h"

bool CIconNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpIcon);
    return true;
}

layoutreader::SEL_ControlHandler CIconNode::onResolveLBControlSelector(engine::Ref* target, const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CIconNode::onButtonPushed);
    return nullptr;
}

void CIconNode::onButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    CIconPop* pop = getPop();
    if (pop != nullptr && pop->getMapScene() != nullptr)
    {
        // The map scene redraws the town, which removes this pop while its button is still reporting.
        keepUntilFrameEnd(pop);
        pop->getMapScene()->onIconPopPushed(pop->getKind(), pop->getCell());
    }
}

bool CIconPop::init()
{
    if (!CMapPop::init())
    {
        return false;
    }
    // The body is shown here because this pop has no show() of its own to call afterwards.
    mpBody->setVisible(true);
    hopForever();
    return true;
}

void CIconPop::setup(IconPopKind kind, const CMapData& cell)
{
    // Without an icon sprite the kind and cell are still stored, so the press keeps working.
    if (engine::Sprite* icon = mpBody->getIcon())
    {
        if (kind == IconPopKind::kWing)
        {
            setSpriteFrameByName(icon, "icon_wing.png");
        }
        else if (kind == IconPopKind::kQuest)
        {
            setSpriteFrameByName(icon, "icon_quest.png");
        }
    }
    mCell = cell;
    mKind = kind;
}
