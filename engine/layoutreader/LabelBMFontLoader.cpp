/*
 * Sends the bitmap font property of a label record to the label and leaves the other font file
 * properties to the base loader.
 */
#include "engine/layoutreader/LabelBMFontLoader.h"

#include <cstring>

#include "engine/text/Label.h"

namespace layoutreader
{

LabelBMFontLoader* LabelBMFontLoader::loader()
{
    // The new loader is handed to the autorelease pool, so a caller that keeps it must retain it.
    auto* loader = new LabelBMFontLoader();
    loader->autorelease();
    return loader;
}

void LabelBMFontLoader::onHandlePropTypeFontFile(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, const char* fontFile,
                                                 LBReader* reader)
{
    // The cast gives null for a node that is not a label, and the property then takes the base
    // path.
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

} // namespace layoutreader
