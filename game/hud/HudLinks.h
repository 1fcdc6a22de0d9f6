#pragma once

class CBaseScene;
class CCockpitItem;

namespace engine
{
class Node;
}

// The menus and windows the HUD's buttons open, which sit above the HUD (game/menu): called by these names
// and defined by the application (game/app/SceneLinks.cpp). The menus give null when they fail.
namespace scenelinks
{

CCockpitItem* newMainMenu();
CCockpitItem* newWorldMapMenu();
// Shows the rummy missions of <map> in <parent>, over <scene>.
void openRummyMissions(unsigned map, CBaseScene* scene, engine::Node* parent);

} // namespace scenelinks
