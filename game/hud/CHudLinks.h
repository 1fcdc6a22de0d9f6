#pragma once

#include "game/common/TLinks.h"

#include <functional>

class CBaseScene;
class CCockpitItem;

namespace engine
{
class Node;
}

// The menus and windows the HUD's buttons open, which sit above the HUD (game/menu): set once at launch with
// the scenes' links (AppDelegate::setUpLinks) and by tests the same way. The menus give null when they fail;
// an unset link is not called, and the HUD opens nothing.
struct CHudLinks : TLinks<CHudLinks>
{
    std::function<CCockpitItem*()> newMainMenu;
    std::function<CCockpitItem*()> newWorldMapMenu;
    // Shows the rummy missions of <map> in <parent>, over <scene>.
    std::function<void(unsigned map, CBaseScene* scene, engine::Node* parent)> openRummyMissions;
};
