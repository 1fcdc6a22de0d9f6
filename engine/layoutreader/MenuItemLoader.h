#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// The selector and enabled switch of menu items; never registered itself.
class MenuItemLoader : public NodeLoader
{
protected:
    void onHandlePropTypeBlock(engine::Node* node, engine::Node* parent, const char* propertyName,
                               BlockBinding* binding, LBReader* reader) override;
    void onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName, bool value,
                              LBReader* reader) override;
};

} // namespace layoutreader
