#pragma once

#include "engine/core/Vector.h"
#include "engine/widgets/ScrollView.h"

#include <string>

namespace engine
{
namespace ui
{

// A scroll view whose widget children form one column (vertical) or one row (horizontal) of items. The list
// keeps its items in order, gives each a linear layout parameter with the list's gravity and spacing, and
// sizes the inner container to hold them all; the inner container's linear layout places them. A touch on an
// item that the scroll does not take over reports a selection start and, on release, a selection end.
class ListView : public ScrollView
{
public:
    enum class Gravity : int
    {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };

    enum class EventType : int
    {
        ON_SELECTED_ITEM_START = 0,
        ON_SELECTED_ITEM_END = 1,
    };

    static ListView* create();

    ~ListView() override;

    // ---- Node ----
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    bool init() override;

    // ---- Widget / Layout ----
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void doLayout() override;

    // Only VERTICAL and HORIZONTAL are taken; the layout type of the inner container follows.
    void setDirection(Direction direction) override;

    // ---- items ----
    void pushBackCustomItem(Widget* item);
    // Puts the item at the index (past the end appends).
    void insertCustomItem(Widget* item, ptrdiff_t index);
    void removeItem(ptrdiff_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ptrdiff_t index) const { return _items.at(index); }
    const Vector<Widget*>& getItems() const { return _items; }
    // -1 when the item is not in the list.
    ptrdiff_t getIndex(Widget* item) const { return _items.getIndex(item); }

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }

    // Re-orders, re-parameters and re-measures the items now instead of at the next layout pass.
    void refreshView();
    void requestRefreshView() { _refreshViewDirty = true; }

protected:
    ListView();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void remedyLayoutParameter(Widget* item);
    void appendItemIfAdded(Node* child);
    void selectedItemEvent(TouchEventType event);

    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;
    bool _refreshViewDirty = true;
};

} // namespace ui
} // namespace engine
