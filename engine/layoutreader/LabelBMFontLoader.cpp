#include "engine/layoutreader/LabelBMFontLoader.h"

#include <cstring>

#include "engine/text/Label.h"

namespace layoutreader
{

LabelBMFontLoader* LabelBMFontLoader::loader()
{
    auto* loader = new LabelBMFontLoader();
    loader->autorelease();
    return loader;
}

engine::Node* LabelBMFontLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::Label::create();
}

void LabelBMFontLoader::onHandlePropTypeFontFile(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, const char* fontFile,
                                                 LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && std::strcmp(propertyName, "fntFile") == 0)
    {
        label->setBMFontFilePath(fontFile, engine::Vec2::ZERO);
    }
    else
    {
        NodeLoader::onHandlePropTypeFontFile(node, parent, propertyName, fontFile, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeText(engine::Node* node, engine::Node* parent,
                                             const char* propertyName, const char* text, LBReader* reader)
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

void LabelBMFontLoader::onHandlePropTypeColor3(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, const engine::Color3B& color,
                                               LBReader* reader)
{
    if (!applyColorProperty(node, propertyName, color))
    {
        NodeLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeByte(engine::Node* node, engine::Node* parent,
                                             const char* propertyName, unsigned char value, LBReader* reader)
{
    if (!applyOpacityProperty(node, propertyName, value))
    {
        NodeLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                                  const char* propertyName,
                                                  const engine::BlendFunc& blendFunc, LBReader* reader)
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
