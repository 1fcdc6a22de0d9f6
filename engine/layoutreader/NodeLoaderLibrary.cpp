/*
 * Keeps one loader per class name in a map and hands it out by that name. The engine's loaders and
 * a caller's own go in through the same registerNodeLoader, where the first entry under a name
 * stays, so a custom loader for a built-in name has to be registered before
 * registerDefaultNodeLoaders runs. The map owns one reference for each entry, which purge(true)
 * gives back; the destructor does this too.
 */
#include "engine/layoutreader/NodeLoaderLibrary.h"

#include "engine/layoutreader/ControlButtonLoader.h"
#include "engine/layoutreader/LBFileLoader.h"
#include "engine/layoutreader/LabelBMFontLoader.h"
#include "engine/layoutreader/LabelTTFLoader.h"
#include "engine/layoutreader/LayerColorLoader.h"
#include "engine/layoutreader/LayerGradientLoader.h"
#include "engine/layoutreader/LayerLoader.h"
#include "engine/layoutreader/MenuItemImageLoader.h"
#include "engine/layoutreader/MenuLoader.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/layoutreader/ParticleSystemQuadLoader.h"
#include "engine/layoutreader/Scale9SpriteLoader.h"
#include "engine/layoutreader/ScrollViewLoader.h"
#include "engine/layoutreader/SpriteLoader.h"

namespace layoutreader
{

NodeLoaderLibrary* NodeLoaderLibrary::getInstance()
{
    static NodeLoaderLibrary* instance = []
    {
        // Not autoreleased, unlike library(): the static pointer keeps the reference from new. The
        // initialiser runs once, even if several threads make the first call together.
        auto* library = new NodeLoaderLibrary();
        library->registerDefaultNodeLoaders();
        return library;
    }();
    return instance;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary()
{
    NodeLoaderLibrary* library = NodeLoaderLibrary::library();
    library->registerDefaultNodeLoaders();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::library()
{
    auto* library = new NodeLoaderLibrary();
    // The pool now owns the first reference, so a caller that keeps the library must retain it.
    library->autorelease();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary()
{
    purge(true);
}

void NodeLoaderLibrary::registerDefaultNodeLoaders()
{
    registerNodeLoader("Node", NodeLoader::loader());
    registerNodeLoader("Layer", LayerLoader::loader());
    registerNodeLoader("LayerColor", LayerColorLoader::loader());
    registerNodeLoader("LayerGradient", LayerGradientLoader::loader());
    registerNodeLoader("Sprite", SpriteLoader::loader());
    registerNodeLoader("LabelBMFont", LabelBMFontLoader::loader());
    registerNodeLoader("LabelTTF", LabelTTFLoader::loader());
    registerNodeLoader("Scale9Sprite", Scale9SpriteLoader::loader());
    registerNodeLoader("ScrollView", ScrollViewLoader::loader());
    registerNodeLoader("LBFile", LBFileLoader::loader());
    registerNodeLoader("Menu", MenuLoader::loader());
    registerNodeLoader("MenuItemImage", MenuItemImageLoader::loader());
    registerNodeLoader("ControlButton", ControlButtonLoader::loader());
    registerNodeLoader("ParticleSystemQuad", ParticleSystemQuadLoader::loader());
}

void NodeLoaderLibrary::registerNodeLoader(const char* className, NodeLoader* nodeLoader)
{
    if (className == nullptr || nodeLoader == nullptr)
    {
        return;
    }
    // For a taken name emplace changes nothing and second is false. The loader must not be
    // retained then, because purge releases only what the map holds.
    auto inserted = _nodeLoaders.emplace(className, nodeLoader);
    if (inserted.second)
    {
        nodeLoader->retain();
    }
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* className) const
{
    if (className == nullptr)
    {
        return nullptr;
    }
    // The pointer is borrowed: the caller gets no reference of its own.
    auto it = _nodeLoaders.find(className);
    return it != _nodeLoaders.end() ? it->second : nullptr;
}

void NodeLoaderLibrary::purge(bool releaseNodeLoaders)
{
    // With false the entries go but the references taken at registration stay in force.
    if (releaseNodeLoaders)
    {
        for (auto& entry : _nodeLoaders)
        {
            entry.second->release();
        }
    }
    _nodeLoaders.clear();
}

} // namespace layoutreader
