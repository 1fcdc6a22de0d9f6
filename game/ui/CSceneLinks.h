#pragma once

#include "game/common/TLinks.h"

#include <functional>

class ISceneHud;

namespace engine
{
class Scene;
}

// How the areas below the scenes reach the scenes and the HUD above them in the game's order
// (game/CMakeLists.txt): through these factories, which the application sets once at launch
// (AppDelegate::setUpLinks, the one place that names the classes) and tests set the same way. Each factory
// gives null when its scene fails; an unset one is not called, and its caller goes on as with null.
struct CSceneLinks : TLinks<CSceneLinks>
{
    // The map scene of the player's current map (the one built ahead, when it still fits).
    std::function<engine::Scene*()> newMapScene;
    // Building the map scene ahead, a piece a frame: started and stepped by the temple, dropped when it is
    // left any other way than to the map.
    std::function<void()> startMapSceneAhead;
    std::function<void()> stepMapSceneAhead;
    std::function<void()> dropMapSceneAhead;
    std::function<engine::Scene*()> newTempleScene;
    // The short story told after a rank-up to <rank>.
    std::function<engine::Scene*(unsigned rank)> newStoryScene;
    std::function<engine::Scene*()> newEndingScene;
    std::function<engine::Scene*()> newCongratsScene;
    // The HUD of a scene that has one (game/hud).
    std::function<ISceneHud*()> newSceneHud;
};
