/*
 * Creates a gradient layer and routes its own properties to it: two colours, two opacities, a
 * direction and the blend function. Handlers are chosen by value type, then by property name
 * within the handler. Whatever does not match goes up to LayerLoader, so the properties of an
 * ordinary layer keep working.
 */
#include "engine/layoutreader/LayerGradientLoader.h"

#include <cstring>

#include "engine/scene/Layer.h"

namespace layoutreader
{

LayerGradientLoader* LayerGradientLoader::loader()
{
    auto* loader = new LayerGradientLoader();
    loader->autorelease();
    return loader;
}

// The handlers below cast the node back to this class, so a different node type created here would
// send the gradient properties to the base loader.
engine::Node* LayerGradientLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::LayerGradient::create();
}

// One value type carries both ends of the gradient, so the name decides which end is set; any
// other colour property is forwarded.
void LayerGradientLoader::onHandlePropTypeColor3(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, const engine::Color3B& color,
                                                 LBReader* reader)
{
    auto* layer = dynamic_cast<engine::LayerGradient*>(node);
    if (layer != nullptr && std::strcmp(propertyName, "startColor") == 0)
    {
        layer->setStartColor(color);
    }
    else if (layer != nullptr && std::strcmp(propertyName, "endColor") == 0)
    {
        layer->setEndColor(color);
    }
    else
    {
        LayerLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

// The opacities mirror the colours: each end has its own byte from 0 to 255, passed on unchanged.
void LayerGradientLoader::onHandlePropTypeByte(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, unsigned char value,
                                               LBReader* reader)
{
    auto* layer = dynamic_cast<engine::LayerGradient*>(node);
    if (layer != nullptr && std::strcmp(propertyName, "startOpacity") == 0)
    {
        layer->setStartOpacity(value);
    }
    else if (layer != nullptr && std::strcmp(propertyName, "endOpacity") == 0)
    {
        layer->setEndOpacity(value);
    }
    else
    {
        LayerLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LayerGradientLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                                    const char* propertyName,
                                                    const engine::BlendFunc& blendFunc, LBReader* reader)
{
    // The helper's result tells whether it took the property; on false the call continues to the
    // base loader, so a property is never applied twice.
    if (!applyBlendFuncProperty(node, propertyName, blendFunc))
    {
        LayerLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void LayerGradientLoader::onHandlePropTypePoint(engine::Node* node, engine::Node* parent,
                                                const char* propertyName, const engine::Vec2& point,
                                                LBReader* reader)
{
    auto* layer = dynamic_cast<engine::LayerGradient*>(node);
    if (layer != nullptr && std::strcmp(propertyName, "vector") == 0)
    {
        // The point is handed over exactly as read, without normalising its length here.
        layer->setVector(point);
    }
    else
    {
        LayerLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
    }
}

} // namespace layoutreader
