/*
 * Fills two tables of callbacks, one for scenes and one for the HUD, with lambdas that make the
 * concrete classes, and hands each table over through its static set(). Filling them creates no
 * scene or menu: that happens when a callback is called. The lambdas capture nothing, and the four
 * map entries work together through the one CMapScenePreloader instance.
 */
#include "game/app/AppDelegate.h"

#include "game/hud/CCockpit.h"
#include "game/hud/CHudLinks.h"
#include "game/map/CMapScene.h"
#include "game/map/CMapScenePreloader.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CRummyMissionWindow.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/scene/CCongratsScene.h"
#include "game/story/CEndingScene.h"
#include "game/story/CStoryScene.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CSceneLinks.h"

// Which class makes which scene, menu and HUD for the areas below it: nothing else.
void AppDelegate::setUpLinks()
{
    CSceneLinks scenes;
    scenes.newMapScene = []() -> engine::Scene*
    {
        // A scene the preloader has ready is used first; a null from take() means one is made on
        // the spot, so the caller gets a map scene either way unless creation itself fails.
        CMapScene* ahead = CMapScenePreloader::instance().take();
        return ahead != nullptr ? ahead : CMapScene::create();
    };
    scenes.startMapSceneAhead = [] { CMapScenePreloader::instance().start(); };
    scenes.stepMapSceneAhead = [] { CMapScenePreloader::instance().step(); };
    scenes.dropMapSceneAhead = [] { CMapScenePreloader::instance().cancel(); };
    scenes.newTempleScene = []() -> engine::Scene* { return CTempleScene::create(); };
    scenes.newStoryScene = [](unsigned rank) -> engine::Scene*
    {
        CStoryScene* story = CStoryScene::create();
        // A failed creation is passed on as null, so the caller has to check it.
        if (story != nullptr)
        {
            story->setStory(rank);
        }
        return story;
    };
    scenes.newEndingScene = []() -> engine::Scene* { return CEndingScene::create(); };
    scenes.newCongratsScene = []() -> engine::Scene* { return CCongratsScene::create(); };
    scenes.newSceneHud = []() -> ISceneHud* { return CCockpit::create(); };
    CSceneLinks::set(std::move(scenes));

    CHudLinks hud;
    hud.newMainMenu = []() -> CCockpitItem* { return CMainMenu::create(); };
    hud.newWorldMapMenu = []() -> CCockpitItem* { return CWorldMapMenu::create(); };
    hud.openRummyMissions = [](unsigned map, CBaseScene* scene, engine::Node* parent)
    { CRummyMissionWindow::open(map, scene, parent); };
    CHudLinks::set(std::move(hud));
}
