#pragma once

#include "game/map/CStaminaHealWindow.h"

class CFieldMap;
class CMapScene;
class CMapSceneTowns;

// The map scene's stamina and map buttons: the shortage message or the heal window when a job costs more
// than is left, healing for feathers, the shop, and the presses of the map buttons (heal, listen, trial,
// zoom). It owns no state.
class CMapSceneStamina
{
public:
    // The scene (its HUD, map buttons and the trial window's host) and its field, built on its first entry,
    // with the towns whose listen window a button opens.
    CMapSceneStamina(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneTowns& towns);

    void onStaminaShortage(unsigned needed);
    void showHealWindow(CStaminaHealWindow::Kind kind);
    void healStamina();
    void openShop();

    // Map buttons.
    void onMissionButtonPushed();
    void onStaminaHealButtonPushed();
    void onListenButtonPushed();
    void onZoomInButtonPushed();
    void onZoomOutButtonPushed();

private:
    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
    CMapSceneTowns& mTowns;
};
