/*
 * Creates a placeholder node for a nested layout and hands it that layout's root once the property
 * arrives.
 */
#include "engine/layoutreader/LBFileLoader.h"

#include <cstring>

#include "engine/layoutreader/LBFile.h"

namespace layoutreader
{

LBFileLoader* LBFileLoader::loader()
{
    auto* loader = new LBFileLoader();
    loader->autorelease();
    return loader;
}

engine::Node* LBFileLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return LBFile::create();
}

void LBFileLoader::onHandlePropTypeLayoutFile(engine::Node* node, engine::Node* parent,
                                              const char* propertyName, engine::Node* layoutRoot,
                                              LBReader* reader)
{
    auto* file = dynamic_cast<LBFile*>(node);
    // Both checks must hold: a node of another class or a property of another name goes to the
    // base loader, which gets the arguments unchanged.
    if (file != nullptr && std::strcmp(propertyName, "lbFile") == 0)
    {
        file->setLBFileNode(layoutRoot);
    }
    else
    {
        NodeLoader::onHandlePropTypeLayoutFile(node, parent, propertyName, layoutRoot, reader);
    }
}

} // namespace layoutreader
