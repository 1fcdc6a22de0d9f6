// The map scene's stamina: shortage and healing, and the map buttons.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneStamina.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneTowns.h"

#include "game/map/CMapSceneShared.h"

#include "game/common/SoundEffect.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CShopMenu.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CMessageWindow.h"

using namespace mapscene;

// The field is held as a reference to the owner's pointer, not as a copy of it, so a field built
// after this constructor is still seen. Until then the pointer may be null, which is why the zoom
// handlers test it.
CMapSceneStamina::CMapSceneStamina(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneTowns& towns)
    : mScene(scene), mpFieldMap(fieldMap), mTowns(towns)
{
}

void CMapSceneStamina::openShop()
{
    if (CCockpit* cockpit = mScene.getCockpit())
    {
        cockpit->showItem(CShopMenu::create(), false);
    }
}

void CMapSceneStamina::onStaminaShortage(unsigned needed)
{
    // The maximum decides, not what is left. For a cost of 20, a maximum of 30 opens the heal
    // window, while a maximum of 15 could not hold 20 even when full, so only the message is
    // shown.
    if (user()->getStaminaMax() >= needed)
    {
        showHealWindow(CStaminaHealWindow::KIND_SHORTAGE);
        return;
    }
    CMessageWindow::showMessage("体力不足。\n通过拉米的奖励，或者提高体力等能力增加获得的体力吧！");
}

void CMapSceneStamina::showHealWindow(CStaminaHealWindow::Kind kind)
{
    CCockpit* cockpit = mScene.getCockpit();
    CStaminaHealWindow* window = CStaminaHealWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    cockpit->getWindowNode()->addChild(window);
    window->setup(kind);
    // Both callbacks capture this object, so it has to outlive the window.
    window->setHealCallback([this] { healStamina(); });
    window->setBuyCallback([this] { openShop(); });
    window->show();
}

void CMapSceneStamina::healStamina()
{
    // The price is checked again here: the window may have been pressed twice while closing.
    if (!save()->healStamina())
    {
        return;
    }
    playSE(SoundEffect::kHeal);
    // The heal trades feathers for stamina, so both readouts are refreshed, and only after the
    // save has accepted it.
    if (CCockpit* cockpit = mScene.getCockpit())
    {
        cockpit->updateWing();
        cockpit->updateStamina();
    }
    mScene.hideMapButtons();
}

void CMapSceneStamina::onStaminaHealButtonPushed()
{
    playSE(SoundEffect::kClick);
    showHealWindow(CStaminaHealWindow::KIND_RECOVER);
}

void CMapSceneStamina::onListenButtonPushed()
{
    playSE(SoundEffect::kClick);
    mTowns.showListenWindow();
}

void CMapSceneStamina::onMissionButtonPushed()
{
    playSE(SoundEffect::kClick);
    CMissionWindow* window = CMissionWindow::create();
    // Tested before any setup, so without a HUD no window is configured or shown.
    if (window == nullptr || mScene.getCockpit() == nullptr)
    {
        return;
    }
    window->setup();
    window->setMapScene(&mScene);
    mScene.getCockpit()->getWindowNode()->addChild(window);
    window->show();
}

void CMapSceneStamina::onZoomInButtonPushed()
{
    playSE(SoundEffect::kClick);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->zoomIn();
    }
}

void CMapSceneStamina::onZoomOutButtonPushed()
{
    playSE(SoundEffect::kClick);
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->zoomOut();
    }
}
