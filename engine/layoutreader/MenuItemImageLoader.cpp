/*
 * Creates image menu items and gives them a sprite frame for each of three states; the block and
 * enabled properties are left to the inherited MenuItemLoader handlers.
 */
#include "engine/layoutreader/MenuItemImageLoader.h"

#include <cstring>

#include "engine/scene/MenuItem.h"

namespace layoutreader
{

MenuItemImageLoader* MenuItemImageLoader::loader()
{
    auto* loader = new MenuItemImageLoader();
    loader->autorelease();
    return loader;
}

engine::Node* MenuItemImageLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::MenuItemImage::create();
}

void MenuItemImageLoader::onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent,
                                                      const char* propertyName,
                                                      engine::SpriteFrame* spriteFrame, LBReader* reader)
{
    auto* item = dynamic_cast<engine::MenuItemImage*>(node);
    if (item != nullptr && std::strcmp(propertyName, "normalSpriteFrame") == 0)
    {
        // A frame that could not be loaded arrives as null; the item then keeps the frame it has,
        // and nothing is logged here.
        if (spriteFrame != nullptr)
        {
            item->setNormalSpriteFrame(spriteFrame);
        }
    }
    else if (item != nullptr && std::strcmp(propertyName, "selectedSpriteFrame") == 0)
    {
        if (spriteFrame != nullptr)
        {
            item->setSelectedSpriteFrame(spriteFrame);
        }
    }
    else if (item != nullptr && std::strcmp(propertyName, "disabledSpriteFrame") == 0)
    {
        if (spriteFrame != nullptr)
        {
            item->setDisabledSpriteFrame(spriteFrame);
        }
    }
    else
    {
        // MenuItemLoader does not override this handler, so the call ends in NodeLoader, which
        // logs the name as unexpected.
        MenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

} // namespace layoutreader
