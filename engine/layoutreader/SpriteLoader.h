#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "Sprite" records: frame, flips, colour, opacity and blending.
class SpriteLoader : public NodeLoader
{
public:
    static SpriteLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     engine::SpriteFrame* spriteFrame, LBReader* reader) override;
    void onHandlePropTypeFlip(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const bool* flip, LBReader* reader) override;
    void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const engine::Color3B& color, LBReader* reader) override;
    void onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                              unsigned char value, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
};

} // namespace layoutreader
