#pragma once

#include "engine/layoutreader/LayerLoader.h"

namespace layoutreader
{

// Loads "LayerColor" records: colour, opacity and blending.
class LayerColorLoader : public LayerLoader
{
public:
    static LayerColorLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const engine::Color3B& color, LBReader* reader) override;
    void onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                              unsigned char value, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
};

} // namespace layoutreader
