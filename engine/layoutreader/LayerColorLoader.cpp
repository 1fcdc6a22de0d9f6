#include "engine/layoutreader/LayerColorLoader.h"

#include <cstring>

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

void LayerColorLoader::onHandlePropTypeColor3(engine::Node* node, engine::Node* parent,
                                              const char* propertyName, const engine::Color3B& color,
                                              LBReader* reader)
{
    if (!applyColorProperty(node, propertyName, color))
    {
        LayerLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LayerColorLoader::onHandlePropTypeByte(engine::Node* node, engine::Node* parent,
                                            const char* propertyName, unsigned char value, LBReader* reader)
{
    if (!applyOpacityProperty(node, propertyName, value))
    {
        LayerLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LayerColorLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, const engine::BlendFunc& blendFunc,
                                                 LBReader* reader)
{
    auto* layer = dynamic_cast<engine::LayerColor*>(node);
    if (layer != nullptr && std::strcmp(propertyName, "blendFunc") == 0)
    {
        layer->setBlendFunc(blendFunc);
    }
    else
    {
        LayerLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

} // namespace layoutreader
