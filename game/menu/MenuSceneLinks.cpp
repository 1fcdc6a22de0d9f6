#include "game/menu/MenuSceneLinks.h"

#include "engine/core/Log.h"
#include "game/map/CMapScene.h"
#include "game/map/CMapScenePreloader.h"

namespace
{

MapSceneFactory& mapSceneFactory()
{
    // Named here rather than installed by a static object in the map scene's file, which the linker may drop.
    static MapSceneFactory factory = []
    {
        CMapScene* ahead = CMapScenePreloader::instance().take();
        return static_cast<engine::Scene*>(ahead != nullptr ? ahead : CMapScene::create());
    };
    return factory;
}

} // namespace

void setMapSceneFactory(MapSceneFactory factory)
{
    mapSceneFactory() = std::move(factory);
}

engine::Scene* createMapScene()
{
    if (!mapSceneFactory())
    {
        engine::log("Menu: no map scene is linked in; staying where we are");
        return nullptr;
    }
    return mapSceneFactory()();
}
