/*
 * Supplies the loader and the plain colour layer it creates; property handling is left entirely to
 * the inherited loaders.
 */
#include "engine/layoutreader/LayerColorLoader.h"

#include "engine/scene/Layer.h"

namespace layoutreader
{

LayerColorLoader* LayerColorLoader::loader()
{
    auto* loader = new LayerColorLoader();
    loader->autorelease();
    return loader;
}

engine::Node* LayerColorLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::LayerColor::create();
}

} // namespace layoutreader
