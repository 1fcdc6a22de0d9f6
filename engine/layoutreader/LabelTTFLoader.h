#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "LabelTTF" records into a label with a system font.
class LabelTTFLoader : public NodeLoader
{
public:
    static LabelTTFLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeFontName(engine::Node* node, engine::Node* parent, const char* propertyName,
                                  const char* fontName, LBReader* reader) override;
    void onHandlePropTypeScaledFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     float value, LBReader* reader) override;
    void onHandlePropTypeText(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const char* text, LBReader* reader) override;
    void onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       int value, LBReader* reader) override;
    void onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const engine::Size& size, LBReader* reader) override;
    void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const engine::Color3B& color, LBReader* reader) override;
    void onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                              unsigned char value, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
};

} // namespace layoutreader
