/*
 * Applies the system font properties of a label record: font name, size, alignment and text box.
 * Each handler receives an already decoded value, tests the node's class and the property name,
 * and either sets the label or passes the call on to NodeLoader. Text and node creation come from
 * LabelLoader.
 */
#include "engine/layoutreader/LabelTTFLoader.h"

#include <cstring>

#include "engine/text/Label.h"

namespace layoutreader
{

LabelTTFLoader* LabelTTFLoader::loader()
{
    auto* loader = new LabelTTFLoader();
    loader->autorelease();
    return loader;
}

void LabelTTFLoader::onHandlePropTypeFontName(engine::Node* node, engine::Node* parent,
                                              const char* propertyName, const char* fontName,
                                              LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && std::strcmp(propertyName, "fontName") == 0)
    {
        label->setSystemFontName(fontName);
    }
    else
    {
        NodeLoader::onHandlePropTypeFontName(node, parent, propertyName, fontName, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeScaledFloat(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, float value, LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && std::strcmp(propertyName, "fontSize") == 0)
    {
        label->setSystemFontSize(value);
    }
    else
    {
        NodeLoader::onHandlePropTypeScaledFloat(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent,
                                                   const char* propertyName, int value, LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    // Both alignment enums are cast from the raw number, so only 0 to 2 is let through. The test
    // matters only in the two alignment branches; other integer properties are forwarded whatever
    // their value.
    const bool known = value >= 0 && value <= 2;
    if (label != nullptr && std::strcmp(propertyName, "horizontalAlignment") == 0)
    {
        // An out-of-range number, such as 5, is dropped here without reaching the base loader, and
        // the label keeps its current alignment.
        if (!known)
        {
            return;
        }
        // The setter takes both axes at once, so the vertical one is read back from the label. The
        // two properties can thus arrive in either order without undoing each other.
        label->setAlignment(static_cast<engine::TextHAlignment>(value), label->getVerticalAlignment());
    }
    else if (label != nullptr && std::strcmp(propertyName, "verticalAlignment") == 0)
    {
        if (!known)
        {
            return;
        }
        label->setAlignment(label->getTextAlignment(), static_cast<engine::TextVAlignment>(value));
    }
    else
    {
        NodeLoader::onHandlePropTypeIntegerChoice(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                                          const engine::Size& size, LBReader* reader)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && std::strcmp(propertyName, "dimensions") == 0)
    {
        // Negative or absurd sizes from a document would wrap to huge unsigned boxes.
        const float width = size.width > 0.0f ? size.width : 0.0f;
        // Written as "greater than zero" so that a NaN, which fails every comparison, becomes 0 as
        // a negative number does.
        const float height = size.height > 0.0f ? size.height : 0.0f;
        // The cap is applied before the cast because converting a float beyond the unsigned range
        // is undefined. A size of -20 by 5000000 becomes 0 by 1000000, and 120.7 is cut to 120.
        label->setDimensions(static_cast<unsigned int>(width < 1.0e6f ? width : 1.0e6f),
                             static_cast<unsigned int>(height < 1.0e6f ? height : 1.0e6f));
    }
    else
    {
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

} // namespace layoutreader
