// The map scene's stamina: shortage and healing, and the map buttons.
// Part of CMapScene; CMapScene.cpp lists where its other jobs are.

#include "game/map/CMapScene.h"

#include "game/map/CMapSceneShared.h"

#include "game/common/SoundEffect.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CShopMenu.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CMessageWindow.h"

using namespace mapscene;

// ---------------------------------------------------------------------------------------------------------------
// Stamina

void CMapScene::openShop()
{
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->showItem(CShopMenu::create(), false);
    }
}

void CMapScene::onStaminaShortage(unsigned needed)
{
    if (user()->getStaminaMax() >= needed)
    {
        showHealWindow(CStaminaHealWindow::KIND_SHORTAGE);
        return;
    }
    CMessageWindow::showMessage("体力不足。\n通过拉米的奖励，或者提高体力等能力增加获得的体力吧！");
}

void CMapScene::showHealWindow(CStaminaHealWindow::Kind kind)
{
    CCockpit* cockpit = getCockpit();
    CStaminaHealWindow* window = CStaminaHealWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    cockpit->getWindowNode()->addChild(window);
    window->setup(kind);
    window->setHealCallback([this] { healStamina(); });
    window->setBuyCallback([this] { openShop(); });
    window->show();
}

void CMapScene::healStamina()
{
    // The price is checked again here: the window may have been pressed twice while closing.
    if (!save()->healStamina())
    {
        return;
    }
    playSE(SoundEffect::kHeal);
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->updateWing();
        cockpit->updateStamina();
    }
    hideMapButtons();
}

void CMapScene::onStaminaHealButtonPushed()
{
    playSE(SoundEffect::kClick);
    showHealWindow(CStaminaHealWindow::KIND_RECOVER);
}

void CMapScene::onListenButtonPushed()
{
    playSE(SoundEffect::kClick);
    showListenWindow();
}

void CMapScene::onMissionButtonPushed()
{
    playSE(SoundEffect::kClick);
    CMissionWindow* window = CMissionWindow::create();
    if (window == nullptr || getCockpit() == nullptr)
    {
        return;
    }
    window->setup();
    window->setMapScene(this);
    getCockpit()->getWindowNode()->addChild(window);
    window->show();
}

void CMapScene::onZoomInButtonPushed()
{
    playSE(SoundEffect::kClick);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->zoomIn();
    }
}

void CMapScene::onZoomOutButtonPushed()
{
    playSE(SoundEffect::kClick);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->zoomOut();
    }
}
