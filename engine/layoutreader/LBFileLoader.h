#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "LBFile" records: the placeholder of a nested document.
class LBFileLoader : public NodeLoader
{
public:
    static LBFileLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeLayoutFile(engine::Node* node, engine::Node* parent, const char* propertyName,
                                    engine::Node* layoutRoot, LBReader* reader) override;
};

} // namespace layoutreader
