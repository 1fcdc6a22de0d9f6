#pragma once

#include "engine/layoutreader/LabelLoader.h"

namespace layoutreader
{

// Loads "LabelBMFont" records into a label with a bitmap font.
class LabelBMFontLoader : public LabelLoader
{
public:
    static LabelBMFontLoader* loader();

protected:
    void onHandlePropTypeFontFile(engine::Node* node, engine::Node* parent, const char* propertyName,
                                  const char* fontFile, LBReader* reader) override;
};

} // namespace layoutreader
