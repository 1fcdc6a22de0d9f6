/*
 * Creates menus with a zero content size in place of the one create() gave them; the touch and
 * accelerometer switches come from LayerLoader.
 */
#include "engine/layoutreader/MenuLoader.h"

#include "engine/scene/Menu.h"

namespace layoutreader
{

MenuLoader* MenuLoader::loader()
{
    auto* loader = new MenuLoader();
    loader->autorelease();
    return loader;
}

engine::Node* MenuLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    engine::Menu* menu = engine::Menu::create();
    if (menu != nullptr)
    {
        menu->setContentSize(engine::Size::ZERO);
    }
    return menu;
}

} // namespace layoutreader
