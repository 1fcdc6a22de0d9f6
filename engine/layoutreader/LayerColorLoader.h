#pragma once

#include "engine/layoutreader/LayerLoader.h"

namespace layoutreader
{

// Loads "LayerColor" records: colour, opacity and blending.
class LayerColorLoader : public LayerLoader
{
public:
    static LayerColorLoader* loader();

protected:
    bool takesTint() const override { return true; }
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
};

} // namespace layoutreader
