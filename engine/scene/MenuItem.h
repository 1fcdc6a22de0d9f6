#pragma once

#include <functional>
#include <string>

#include "engine/scene/Node.h"

namespace engine
{

class SpriteFrame;

// A node a Menu can select and activate; activation calls the callback with the item itself.
class MenuItem : public Node
{
public:
    using Callback = std::function<void(Ref*)>;

    static MenuItem* create();
    static MenuItem* create(const Callback& callback);

    ~MenuItem() override;

    bool initWithCallback(const Callback& callback);

    std::string getDescription() const override;
    void onExit() override;

    // Calls the callback when the item is enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }
    virtual bool isSelected() const { return _selected; }

    void setCallback(const Callback& callback) { _callback = callback; }

    // The item's box in its parent's space.
    Rect rect() const;

protected:
    MenuItem() = default;

    bool _selected = false;
    bool _enabled = false;
    Callback _callback;
};

// An item that shows one of three child nodes (normal, selected, disabled) according to its state.
class MenuItemSprite : public MenuItem
{
public:
    static constexpr int NORMAL_TAG = 1;
    static constexpr int SELECTED_TAG = 2;
    static constexpr int DISABLED_TAG = 3;

    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const Callback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const Callback& callback);

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const Callback& callback);

    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }
    // Setting a role's current image again changes nothing. A null normal image cannot replace an existing
    // one, and a node that already has a parent cannot become an image; both are refused with a log line.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite() = default;

    virtual void updateImagesVisibility();
    // Swaps the image of one role; false when refused.
    bool replaceImage(Node*& slot, Node* image, int tag, const char* role);

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

// A sprite item whose images are sprites made from image files or sprite frames.
class MenuItemImage : public MenuItemSprite
{
public:
    // An item without images or callback.
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const Callback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const Callback& callback);

    bool init() override;
    // An empty file name gives no image of that role.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const Callback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;
};

} // namespace engine
