#pragma once

#include <functional>

namespace engine
{
class Scene;
}

// Scenes the HUD menus lead to that are built elsewhere in the game. The map scene installs its factory when
// it is linked in; until one is installed the world map cannot leave (the tap is logged and nothing changes).
using MapSceneFactory = std::function<engine::Scene*()>;
void setMapSceneFactory(MapSceneFactory factory);
// A new map scene of the player's current map; null when no factory is installed or it failed.
engine::Scene* createMapScene();

// The temple lays out again what an ability changed (kind 11 its offering table, kind 20 its player) when the
// scene is the temple; the temple scene installs it. Nothing happens for another scene or without one.
using TempleAbilityRefresher = std::function<void(engine::Scene* scene, unsigned kind)>;
void setTempleAbilityRefresher(TempleAbilityRefresher refresher);
void refreshTempleAbility(engine::Scene* scene, unsigned kind);
