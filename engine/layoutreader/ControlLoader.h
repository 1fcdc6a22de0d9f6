#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// The enabled and selected switches of controls and their "lbControl" selector; never registered itself.
class ControlLoader : public NodeLoader
{
protected:
    void onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName, bool value,
                              LBReader* reader) override;
    void onHandlePropTypeControlBlock(engine::Node* node, engine::Node* parent, const char* propertyName,
                                      ControlBlockBinding* binding, LBReader* reader) override;
};

} // namespace layoutreader
