#include "engine/layoutreader/LabelLoader.h"

#include <cstring>

#include "engine/text/Label.h"

namespace layoutreader
{

engine::Node* LabelLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::Label::create();
}

void LabelLoader::onHandlePropTypeText(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       const char* text, LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && std::strcmp(propertyName, "string") == 0)
    {
        label->setString(text);
    }
    else
    {
        NodeLoader::onHandlePropTypeText(node, parent, propertyName, text, reader);
    }
}

void LabelLoader::onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                         const engine::Color3B& color, LBReader* reader)
{
    if (!applyColorProperty(node, propertyName, color))
    {
        NodeLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LabelLoader::onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       unsigned char value, LBReader* reader)
{
    if (!applyOpacityProperty(node, propertyName, value))
    {
        NodeLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LabelLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                            const char* propertyName, const engine::BlendFunc& blendFunc,
                                            LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && std::strcmp(propertyName, "blendFunc") == 0)
    {
        label->setBlendFunc(blendFunc);
    }
    else
    {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

} // namespace layoutreader
