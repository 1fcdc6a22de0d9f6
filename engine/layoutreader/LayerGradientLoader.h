/*
 * Declares a layer loader that overrides node creation and one handler for each value type a
 * gradient uses. Its overrides keep the base signatures, so a record's properties reach them
 * through the same virtual calls as for other loaders.
 */
#pragma once

#include "engine/layoutreader/LayerLoader.h"

namespace layoutreader
{

// Loads "LayerGradient" records: start and end colours and opacities, direction, blending.
class LayerGradientLoader : public LayerLoader
{
public:
    static LayerGradientLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    // Takes the start and end colours; a new colour property of the gradient belongs in this
    // handler, ahead of its fallback.
    void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const engine::Color3B& color, LBReader* reader) override;
    void onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                              unsigned char value, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
    void onHandlePropTypePoint(engine::Node* node, engine::Node* parent, const char* propertyName,
                               const engine::Vec2& point, LBReader* reader) override;
};

} // namespace layoutreader
