#pragma once

#include "engine/layoutreader/LayerLoader.h"

namespace layoutreader
{

// Loads "Menu" records: a menu with a zero content size.
class MenuLoader : public LayerLoader
{
public:
    static MenuLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
};

} // namespace layoutreader
