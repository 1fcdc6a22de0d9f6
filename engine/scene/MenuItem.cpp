/*
 * Implements the items a menu selects and activates: a plain one with a callback, one that shows
 * child nodes for its states, and one that makes those nodes from files or sprite frames. Set-up
 * passes down to initWithCallback, which enables the item, and image changes go through
 * replaceImage. Visibility has two paths: selected() and unselected() switch the images during a
 * touch, while updateImagesVisibility sets the resting look after an image or the enabled flag
 * changes. The image pointers refer to children of the item, so the slots and the child list have
 * to change together.
 */
#include "engine/scene/MenuItem.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Sprite.h"

namespace engine
{

// MenuItem

MenuItem* MenuItem::create()
{
    return create(Callback());
}

MenuItem* MenuItem::create(const Callback& callback)
{
    auto* item = new (std::nothrow) MenuItem();
    if (item == nullptr)
    {
        return nullptr;
    }
    item->initWithCallback(callback);
    item->autorelease();
    return item;
}

MenuItem::~MenuItem() = default;

bool MenuItem::initWithCallback(const Callback& callback)
{
    // Centres the item on its position, which rect() takes into account.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

void MenuItem::onExit()
{
    Node::onExit();
}

void MenuItem::activate()
{
    // Calling an empty std::function throws, so an item without a callback does nothing here. The
    // callback may remove the item from its menu; Menu::onTouchEnded holds a reference across this
    // call.
    if (_enabled && _callback)
    {
        _callback(this);
    }
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

Rect MenuItem::rect() const
{
    // Steps back from the position by the anchor's share of the size: position (100, 50), size 80
    // x 20 and anchor (0.5, 0.5) give a box from (60, 40). Scale and rotation are not applied.
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width, _contentSize.height);
}

// MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled)
{
    return create(normal, selected, disabled, Callback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const Callback& callback)
{
    // With no disabled image, the item goes on showing its normal one when disabled.
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const Callback& callback)
{
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item == nullptr)
    {
        return nullptr;
    }
    item->initWithNormalSprite(normal, selected, disabled, callback);
    item->autorelease();
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          const Callback& callback)
{
    // Must come before the images: it sets _enabled, which starts out false and which
    // updateImagesVisibility reads each time an image is set.
    initWithCallback(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage != nullptr)
    {
        setContentSize(_normalImage->getContentSize());
    }
    // Lets colour and opacity set on the item reach the images, which are its children.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// The slot is a reference to one of the three image members, so the same steps serve each role;
// role is used only in the log line. A null image empties the slot.
bool MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag, const char* role)
{
    // Checked before the parent test, since the current image already has this item as parent and
    // would otherwise be logged as refused.
    if (image == slot)
    {
        return false;
    }
    // This also stops one node from serving two roles: if the same sprite is passed as normal and
    // selected, the second call is refused and _selectedImage stays null.
    if (image != nullptr && image->getParent() != nullptr)
    {
        log("MenuItemSprite: the %s image already has a parent", role);
        return false;
    }
    if (image != nullptr)
    {
        addChild(image, 0, tag);
        // Lines the image's lower left corner up with the item's origin, so that it covers the box
        // Menu tests touches against.
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (slot != nullptr)
    {
        // Removal may destroy the old image, so the slot is given its new value straight after and
        // the old pointer is not used again.
        removeChild(slot, true);
    }
    slot = image;
    return true;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == nullptr && _normalImage != nullptr)
    {
        log("MenuItemSprite: a normal image cannot be replaced by none");
        return;
    }
    if (!replaceImage(_normalImage, image, NORMAL_TAG, "normal"))
    {
        return;
    }
    if (_normalImage != nullptr)
    {
        // The item takes the size of its normal image alone, so swapping that image also changes
        // the touch area.
        setContentSize(_normalImage->getContentSize());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (replaceImage(_selectedImage, image, SELECTED_TAG, "selected"))
    {
        updateImagesVisibility();
    }
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (replaceImage(_disabledImage, image, DISABLED_TAG, "disabled"))
    {
        updateImagesVisibility();
    }
}

void MenuItemSprite::selected()
{
    // The flag is set before the early return, so isSelected() is right even for an item without a
    // normal image.
    MenuItem::selected();
    if (_normalImage == nullptr)
    {
        return;
    }
    if (_disabledImage != nullptr)
    {
        _disabledImage->setVisible(false);
    }
    if (_selectedImage != nullptr)
    {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    }
    else
    {
        // Without a selected image the normal one stays up, so the item does not vanish while
        // pressed.
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    if (_normalImage == nullptr)
    {
        return;
    }
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr)
    {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr)
    {
        _disabledImage->setVisible(false);
    }
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // Skips an unchanged value because the refresh hides the selected image: calling
    // setEnabled(true) again during a press would otherwise lose the pressed look.
    if (_enabled != enabled)
    {
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void MenuItemSprite::updateImagesVisibility()
{
    // The disabled look needs both a disabled item and an image for it. _selected is not
    // consulted, so an image swapped during a press brings back the resting look until selected()
    // is called again.
    const bool showDisabled = !_enabled && _disabledImage != nullptr;
    if (_normalImage != nullptr)
    {
        _normalImage->setVisible(!showDisabled);
    }
    if (_selectedImage != nullptr)
    {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr)
    {
        _disabledImage->setVisible(showDisabled);
    }
}

// MenuItemImage

MenuItemImage* MenuItemImage::create()
{
    auto* item = new (std::nothrow) MenuItemImage();
    if (item == nullptr)
    {
        return nullptr;
    }
    item->init();
    item->autorelease();
    return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, "", Callback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const Callback& callback)
{
    return create(normalImage, selectedImage, "", callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const Callback& callback)
{
    auto* item = new (std::nothrow) MenuItemImage();
    if (item == nullptr)
    {
        return nullptr;
    }
    item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    item->autorelease();
    return item;
}

bool MenuItemImage::init()
{
    // Runs the full set-up even for an item without images, because initWithCallback is what
    // enables it.
    return initWithNormalImage("", "", "", Callback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const Callback& callback)
{
    // A role left null here is simply not shown, and without a normal image the content size is
    // not set from one.
    Node* normal = normalImage.empty() ? nullptr : Sprite::create(normalImage);
    Node* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Node* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // A sprite is made for each call, so setting the same frame twice still replaces the image
    // instead of counting as unchanged.
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

} // namespace engine
