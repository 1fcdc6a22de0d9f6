/*
 * Creates plain layers and routes their boolean properties: the touch and accelerometer switches
 * go to the layer, and what is not handled here falls through to NodeLoader.
 */
#include "engine/layoutreader/LayerLoader.h"

#include <cstring>

#include "engine/scene/Layer.h"

namespace layoutreader
{

LayerLoader* LayerLoader::loader()
{
    // Autoreleased, so a caller that keeps the loader has to retain it.
    auto* loader = new LayerLoader();
    loader->autorelease();
    return loader;
}

engine::Node* LayerLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::Layer::create();
}

void LayerLoader::onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       bool value, LBReader* reader)
{
    auto* layer = dynamic_cast<engine::Layer*>(node);
    // A node that is not a layer fails the cast; its touch or accelerometer property then goes to
    // NodeLoader, which keeps it as a custom property.
    if (layer != nullptr && std::strcmp(propertyName, "isTouchEnabled") == 0)
    {
        layer->setTouchEnabled(value);
    }
    else if (layer != nullptr && std::strcmp(propertyName, "isAccelerometerEnabled") == 0)
    {
        layer->setAccelerometerEnabled(value);
    }
    else if (std::strcmp(propertyName, "isMouseEnabled") == 0 ||
             std::strcmp(propertyName, "isKeyboardEnabled") == 0)
    {
        // No mouse or keyboard layers here.
    }
    else
    {
        NodeLoader::onHandlePropTypeBool(node, parent, propertyName, value, reader);
    }
}

} // namespace layoutreader
