#pragma once

#include "engine/layoutreader/MenuItemLoader.h"

namespace layoutreader
{

// Loads "MenuItemImage" records: the normal, selected and disabled frames.
class MenuItemImageLoader : public MenuItemLoader
{
public:
    static MenuItemImageLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     engine::SpriteFrame* spriteFrame, LBReader* reader) override;
};

} // namespace layoutreader
