/*
 * Connects menu items to their resolved handler and sets their enabled switch; properties with
 * other names, or on other nodes, go to NodeLoader.
 */
#include "engine/layoutreader/MenuItemLoader.h"

#include <cstring>

#include "engine/scene/MenuItem.h"

namespace layoutreader
{

void MenuItemLoader::onHandlePropTypeBlock(engine::Node* node, engine::Node* parent, const char* propertyName,
                                           BlockBinding* binding, LBReader* reader)
{
    auto* item = dynamic_cast<engine::MenuItem*>(node);
    if (item != nullptr && std::strcmp(propertyName, "block") == 0)
    {
        // The binding is null when no selector was resolved, as in script-controlled documents;
        // the item then keeps its current callback.
        if (binding != nullptr && binding->target != nullptr && binding->selMenuHandler != nullptr)
        {
            // Both fields are copied out because the binding is a local of readBlock and ends with
            // it; the target is captured as a plain pointer.
            engine::Ref* target = binding->target;
            SEL_MenuHandler handler = binding->selMenuHandler;
            item->setCallback([target, handler](engine::Ref* sender) { (target->*handler)(sender); });
        }
    }
    else
    {
        NodeLoader::onHandlePropTypeBlock(node, parent, propertyName, binding, reader);
    }
}

void MenuItemLoader::onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName,
                                          bool value, LBReader* reader)
{
    auto* item = dynamic_cast<engine::MenuItem*>(node);
    if (item != nullptr && std::strcmp(propertyName, "isEnabled") == 0)
    {
        item->setEnabled(value);
    }
    else
    {
        NodeLoader::onHandlePropTypeBool(node, parent, propertyName, value, reader);
    }
}

} // namespace layoutreader
