/*
 * Free functions through which other code gets scenes, menus and HUD parts without including their
 * classes. Most are thin calls to a create(), whose null on failure goes straight to the caller.
 * The four map functions share the CMapScenePreloader instance: start and step prepare a scene,
 * drop cancels it, and newMapScene takes the result if there is one.
 */
#include "game/ui/SceneLinks.h"

#include "game/hud/CCockpit.h"
#include "game/hud/HudLinks.h"
#include "game/map/CMapScene.h"
#include "game/map/CMapScenePreloader.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CRummyMissionWindow.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/scene/CCongratsScene.h"
#include "game/story/CEndingScene.h"
#include "game/story/CStoryScene.h"
#include "game/temple/CTempleScene.h"

namespace scenelinks
{

engine::Scene* newMapScene()
{
    CMapScene* ahead = CMapScenePreloader::instance().take();
    // Without a prepared scene, one is created here, at the full cost of building it at once.
    return ahead != nullptr ? ahead : CMapScene::create();
}

void startMapSceneAhead()
{
    CMapScenePreloader::instance().start();
}

void stepMapSceneAhead()
{
    CMapScenePreloader::instance().step();
}

void dropMapSceneAhead()
{
    CMapScenePreloader::instance().cancel();
}

engine::Scene* newTempleScene()
{
    return CTempleScene::create();
}

engine::Scene* newStoryScene(unsigned rank)
{
    CStoryScene* story = CStoryScene::create();
    if (story != nullptr)
    {
        story->setStory(rank);
    }
    return story;
}

engine::Scene* newEndingScene()
{
    return CEndingScene::create();
}

engine::Scene* newCongratsScene()
{
    return CCongratsScene::create();
}

void refreshTempleAfterUpgrade(CBaseScene* scene, bool tableChanged)
{
    // Any other scene, or null, makes the cast give null and the call does nothing, so callers may
    // pass whichever scene is running.
    if (auto* temple = dynamic_cast<CTempleScene*>(scene))
    {
        if (tableChanged)
        {
            temple->updateBackground();
        }
        else
        {
            temple->updatePlayer();
        }
    }
}

ISceneHud* newSceneHud()
{
    return CCockpit::create();
}

CCockpitItem* newMainMenu()
{
    return CMainMenu::create();
}

CCockpitItem* newWorldMapMenu()
{
    return CWorldMapMenu::create();
}

void openRummyMissions(unsigned map, CBaseScene* scene, engine::Node* parent)
{
    CRummyMissionWindow* window = CRummyMissionWindow::create();
    if (window != nullptr)
    {
        // The window gets its map and scene before it joins the tree and is shown. The parent is
        // used unchecked and must not be null.
        window->setup(map);
        window->setScene(scene);
        parent->addChild(window);
        window->show();
    }
}

} // namespace scenelinks
