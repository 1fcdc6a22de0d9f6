/*
 * Builds the replay screen from its layout and sends the player on to the title. init makes the
 * layer first and only then gives it its scene, so the layer's own callbacks must work without
 * one. A button press goes from the layer to the scene, which plays the click and changes to a new
 * title scene.
 */
#include "game/scene/CReplayScene.h"

#include "game/common/SoundEffect.h"
#include "game/scene/CTitleScene.h"
#include "game/scene/CreateScene.h"
#include "game/scene/SceneFigure.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"

// --- CReplayLayer ---

bool CReplayLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpCharacterNode);
    return true;
}

layoutreader::SEL_ControlHandler CReplayLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                          const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CReplayLayer::onNextButtonPushed);
    return nullptr;
}

void CReplayLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // Needs mpCharacterNode to be bound by now, as the figure is stood at that node.
    standCharacterAt(mpCharacterNode, CReplayScene::kCharacterId);
}

void CReplayLayer::onNextButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    // mpScene is null until init calls setScene; a press before that does nothing.
    if (mpScene)
    {
        mpScene->onNextButtonPushed();
    }
}

// --- CReplayScene ---

CReplayScene* CReplayScene::create()
{
    return createScene<CReplayScene>();
}

bool CReplayScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    setUpdatesTimeOnEnter(true);
    mpLayout = CReplayLayer::createFromLB("CReplayLayer");
    if (!mpLayout)
    {
        return false;
    }
    mpLayout->setScene(this);
    addChild(mpLayout);
    sendAnalyticsScreenView("重新开始画面");
    return true;
}

void CReplayScene::onNextButtonPushed()
{
    playSE(SoundEffect::kClick);
    changeScene(CTitleScene::create());
}
