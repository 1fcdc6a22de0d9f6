#include "game/hud/MenuSceneLinks.h"

#include "engine/core/Log.h"
#include "game/ui/SceneLinks.h"

namespace
{

MapSceneFactory& mapSceneFactory()
{
    // Named here rather than installed by a static object in the map scene's file, which the linker may drop.
    static MapSceneFactory factory = [] { return scenelinks::newMapScene(); };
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
