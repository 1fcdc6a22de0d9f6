/*
 * Turns single touches into item selection and activation. The create functions all lead to
 * initWithArray, which adds the items as children and registers one touch listener that calls back
 * into the four touch handlers. _state and _selectedItem carry a touch from onTouchBegan to its
 * end or cancellation, and getItemForTouch does the hit test for both the start and the moves. A
 * second touch is refused until _state is WAITING again.
 */
#include "engine/scene/Menu.h"

#include <new>

#include "engine/core/EventListenerTouch.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/MenuItem.h"

namespace engine
{

Menu* Menu::create()
{
    return createWithArray(std::vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args)
{
    // The loop stops at the first null, so the caller must end the list with one: create(a, b,
    // nullptr) collects a and b, while a null first item gives an empty menu.
    std::vector<MenuItem*> items;
    for (MenuItem* item = firstItem; item != nullptr; item = va_arg(args, MenuItem*))
    {
        items.push_back(item);
    }
    return createWithArray(items);
}

Menu* Menu::createWithItem(MenuItem* item)
{
    return create(item, nullptr);
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items)
{
    auto* menu = new (std::nothrow) Menu();
    if (menu == nullptr)
    {
        return nullptr;
    }
    if (!menu->initWithArray(items))
    {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool Menu::init()
{
    return initWithArray(std::vector<MenuItem*>());
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items)
{
    if (!Layer::init())
    {
        return false;
    }
    _enabled = true;

    // The anchor is ignored for positioning, so the position places the menu's own origin: in a
    // 960 x 640 window it is (480, 320), and an item at (0, 0) sits at the centre.
    const Size& winSize = Director::getInstance()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(winSize.width / 2, winSize.height / 2);

    int z = 0;
    for (MenuItem* item : items)
    {
        addChild(item, z);
        ++z;
    }

    _selectedItem = nullptr;
    _state = WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    if (listener == nullptr)
    {
        return false;
    }
    listener->setSwallowTouches(true);
    // The lambdas call virtual methods, so a subclass that overrides a handler receives the
    // touches without registering a listener of its own.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // The selection is not retained and removal may free the child, so the pointer is dropped
    // first. A touch still in progress then ends without activating anything.
    if (child != nullptr && child == _selectedItem)
    {
        _selectedItem = nullptr;
    }
    Node::removeChild(child, cleanup);
}

void Menu::onExit()
{
    // Leaving the scene in mid-touch must reset the state, or onTouchBegan would refuse every
    // touch after the menu is entered again.
    if (_state == TRACKING_TOUCH)
    {
        if (_selectedItem != nullptr)
        {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = WAITING;
    }
    Layer::onExit();
}

void Menu::setOpacityModifyRGB(bool /*value*/) {}

bool Menu::isOpacityModifyRGB() const
{
    return false;
}

MenuItem* Menu::getItemForTouch(Touch* touch)
{
    const Vec2 location = touch->getLocation();
    // Goes from the last child to the first, so that of two overlapping items the one in front
    // wins.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it)
    {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled())
        {
            continue;
        }
        // Tests in the item's own space, where its box starts at (0, 0). An unscaled 100 x 40 item
        // centred at (50, 50) has its corner at (0, 30), so a touch at (20, 60) in the menu
        // becomes (20, 30) and hits.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (Rect(0, 0, size.width, size.height).containsPoint(local))
        {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (_state != WAITING || !_visible || !_enabled)
    {
        return false;
    }
    // The menu's own flag says nothing about its parents, so each ancestor is checked to keep a
    // menu inside a hidden node from taking touches.
    for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent())
    {
        if (!ancestor->isVisible())
        {
            return false;
        }
    }

    _selectedItem = getItemForTouch(touch);
    if (_selectedItem == nullptr)
    {
        return false;
    }
    _state = TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* /*event*/)
{
    // The result may be null: dragging off an item deselects it, and dragging back selects it
    // again. An unchanged item returns early, so selected() is not repeated on each move.
    MenuItem* current = getItemForTouch(touch);
    if (current == _selectedItem)
    {
        return;
    }
    if (_selectedItem != nullptr)
    {
        _selectedItem->unselected();
    }
    _selectedItem = current;
    if (_selectedItem != nullptr)
    {
        _selectedItem->selected();
    }
}

void Menu::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    // A callback may remove or release the menu.
    retain();
    // Kept in a local because the callback may change _selectedItem, for example through
    // removeChild.
    MenuItem* item = _selectedItem;
    if (item != nullptr)
    {
        // ... or remove the item itself.
        item->retain();
        // Deselecting comes first, so the callback finds the item already out of its pressed look.
        item->unselected();
        item->activate();
        item->release();
    }
    // Written after the callback, so a touch that begins while it runs is refused; the retain
    // above keeps this member valid.
    _state = WAITING;
    release();
}

// Ends the touch like onTouchEnded but without activate(), so no callback runs.
void Menu::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    retain();
    if (_selectedItem != nullptr)
    {
        _selectedItem->unselected();
    }
    _state = WAITING;
    release();
}

} // namespace engine
