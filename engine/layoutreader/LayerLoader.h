/*
 * Declares the layer loader, which replaces node creation and boolean handling and leaves the
 * other property types to NodeLoader; loader() hands out an autoreleased instance.
 */
#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "Layer" records: touch and accelerometer switches.
class LayerLoader : public NodeLoader
{
public:
    static LayerLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName, bool value,
                              LBReader* reader) override;
};

} // namespace layoutreader
