#include "game/menu/MenuSceneLinks.h"

#include "engine/core/Log.h"

namespace
{

MapSceneFactory& mapSceneFactory()
{
    static MapSceneFactory factory;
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
