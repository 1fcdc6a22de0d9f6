#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine
{

class MenuItem;

// A window-sized layer that turns touches into item callbacks: a touch that starts on an item selects it,
// dragging moves the selection to whatever item is under the finger, and lifting activates the selected item.
class Menu : public Layer
{
public:
    enum
    {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    static Menu* create();
    // A null-terminated list of items.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);

    bool init() override;
    // Items are added in order with local z orders 0, 1, 2, ...
    bool initWithArray(const std::vector<MenuItem*>& items);

    std::string getDescription() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    using Node::removeChild;
    void onExit() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }

    int getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu() = default;

    // The front-most visible, enabled item under the touch, or null.
    MenuItem* getItemForTouch(Touch* touch);

    bool _enabled = false;
    int _state = WAITING;
    MenuItem* _selectedItem = nullptr; // a child, so not retained again
};

} // namespace engine
