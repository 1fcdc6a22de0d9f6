#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "LabelBMFont" records into a label with a bitmap font.
class LabelBMFontLoader : public NodeLoader
{
public:
    static LabelBMFontLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeFontFile(engine::Node* node, engine::Node* parent, const char* propertyName,
                                  const char* fontFile, LBReader* reader) override;
    void onHandlePropTypeText(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const char* text, LBReader* reader) override;
    void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const engine::Color3B& color, LBReader* reader) override;
    void onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                              unsigned char value, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
};

} // namespace layoutreader
