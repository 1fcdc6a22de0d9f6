#pragma once

#include <functional>

namespace engine
{
class Scene;
}

// Scenes the HUD menus lead to that are built elsewhere in the game. The factory makes the game's map scene
// unless another is set; with none (null) the world map cannot leave (the tap is logged and nothing changes).
using MapSceneFactory = std::function<engine::Scene*()>;
void setMapSceneFactory(MapSceneFactory factory);
// A new map scene of the player's current map; null when no factory is installed or it failed.
engine::Scene* createMapScene();
