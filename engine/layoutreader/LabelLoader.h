#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// What the label records share: a label, its text, colour, opacity and blend function; never registered
// itself (the font properties are the kinds' own).
class LabelLoader : public NodeLoader
{
protected:
    bool takesTint() const override { return true; }
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeText(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const char* text, LBReader* reader) override;
};

} // namespace layoutreader
