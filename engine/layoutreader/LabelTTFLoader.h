/*
 * Declares the property handlers that the system font label adds to the shared label loader, one
 * for each value type it needs.
 */
#pragma once

#include "engine/layoutreader/LabelLoader.h"

namespace layoutreader
{

// Loads "LabelTTF" records into a label with a system font.
class LabelTTFLoader : public LabelLoader
{
public:
    static LabelTTFLoader* loader();

protected:
    void onHandlePropTypeFontName(engine::Node* node, engine::Node* parent, const char* propertyName,
                                  const char* fontName, LBReader* reader) override;
    // Handles the font size, which is set on the label as received, with no further scaling here.
    void onHandlePropTypeScaledFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     float value, LBReader* reader) override;
    // Handles horizontal and vertical alignment, both of which arrive as integer choices.
    void onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       int value, LBReader* reader) override;
    void onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const engine::Size& size, LBReader* reader) override;
};

} // namespace layoutreader
