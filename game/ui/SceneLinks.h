#pragma once

class CBaseScene;
class ISceneHud;

namespace engine
{
class Scene;
}

// The scenes that lower areas lead to but that sit above them in the game's order (game/CMakeLists.txt): a
// button, a rank-up, an ending or an upgrade reaches them by these names, and the application defines them
// (game/app/SceneLinks.cpp), the one file that names their classes. Each gives null when its scene fails.
namespace scenelinks
{

// The map scene built ahead while the temple runs, when it still fits the save; else a new one.
engine::Scene* newMapScene();
// Building the map scene ahead, a piece a frame: started and stepped by the temple, dropped when it is left
// any other way than to the map.
void startMapSceneAhead();
void stepMapSceneAhead();
void dropMapSceneAhead();
engine::Scene* newTempleScene();
// The short story told after a rank-up to <rank>.
engine::Scene* newStoryScene(unsigned rank);
engine::Scene* newEndingScene();
engine::Scene* newCongratsScene();
// The temple lays out again what an upgrade changed (its table, else its player); any other scene applies it
// the next time it is built.
void refreshTempleAfterUpgrade(CBaseScene* scene, bool tableChanged);
// The HUD of a scene that has one (game/hud); null when it fails.
ISceneHud* newSceneHud();

} // namespace scenelinks
