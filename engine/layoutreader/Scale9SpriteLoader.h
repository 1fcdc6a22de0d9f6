#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "Scale9Sprite" records: the frame, its insets, the preferred size, colour and opacity. The editor's
// own content size and blending are accepted and dropped: the preferred size decides the size.
class Scale9SpriteLoader : public NodeLoader
{
public:
    static Scale9SpriteLoader* loader();

protected:
    bool takesTint() const override { return true; }
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     engine::SpriteFrame* spriteFrame, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
    void onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const engine::Size& size, LBReader* reader) override;
    void onHandlePropTypeFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                               float value, LBReader* reader) override;
};

} // namespace layoutreader
