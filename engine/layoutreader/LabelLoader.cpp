/*
 * Creates the label and sets its text, the part common to both label kinds; the font properties
 * are handled in the derived loaders.
 */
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
    // The type check comes first, so a node of another class goes to the base loader even when the
    // name matches.
    if (label != nullptr && std::strcmp(propertyName, "string") == 0)
    {
        label->setString(text);
    }
    else
    {
        NodeLoader::onHandlePropTypeText(node, parent, propertyName, text, reader);
    }
}

} // namespace layoutreader
