/*
 * Keeps an ordered list of widget items beside the scroll view's own children and arranges them in
 * one column or row. A child is handed to the base class first and joins _items only once the
 * inner container is its parent. Changes to gravity, margin, size or the custom items set
 * _refreshViewDirty, and the next doLayout runs refreshView to renumber and measure the items.
 * Cloning rebuilds the items from the model's list.
 */
#include "engine/widgets/ListView.h"

#include "engine/core/Log.h"

#include <new>

namespace engine
{
namespace ui
{

ListView::ListView()
{
    setTouchEnabled(true);
}

ListView::~ListView() = default;

ListView* ListView::create()
{
    auto* list = new (std::nothrow) ListView();
    if (list != nullptr && list->init())
    {
        list->autorelease();
        return list;
    }
    delete list;
    return nullptr;
}

bool ListView::init()
{
    if (!ScrollView::init())
    {
        return false;
    }
    setLayoutType(Type::VERTICAL);
    return true;
}

std::string ListView::getDescription() const
{
    return "ListView";
}

// ---- children ----

void ListView::addChild(Node* child)
{
    if (child == nullptr)
    {
        ScrollView::addChild(child); // refused there, with its message
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    if (child == nullptr)
    {
        ScrollView::addChild(child, localZOrder);
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    ScrollView::addChild(child, localZOrder, tag);
    appendItemIfAdded(child);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    ScrollView::addChild(child, localZOrder, name);
    appendItemIfAdded(child);
}

// Called after the base add, so the parent tells whether the child was taken. Children that are no
// widgets stay in the container without becoming items, and the contains test keeps a widget from
// being listed twice.
void ListView::appendItemIfAdded(Node* child)
{
    // A refused child (null, or with another parent) is no item.
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget != nullptr && widget->getParent() == _innerContainer && !_items.contains(widget))
    {
        _items.pushBack(widget);
    }
}

void ListView::removeChild(Node* child, bool cleanup)
{
    if (auto* widget = dynamic_cast<Widget*>(child))
    {
        // Kept alive until the inner container has let it go too.
        widget->retain();
        _items.eraseObject(widget);
        ScrollView::removeChild(child, cleanup);
        widget->release();
        return;
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

// ---- items ----

void ListView::pushBackCustomItem(Widget* item)
{
    // A new item is not in _items yet, so it gets the leading margin even when it will be the
    // first; refreshView takes that margin away again, which is why the dirty flag must follow.
    remedyLayoutParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ptrdiff_t index)
{
    if (item == nullptr || item->getParent() != nullptr)
    {
        log("ListView: an item to insert must exist and have no parent");
        return;
    }
    // The base overload is named because this class's own addChild would append the item at the
    // end of _items before the insert below could place it.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getName());
    if (item->getParent() != _innerContainer)
    {
        return;
    }
    _items.insert(index, item);
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
}

void ListView::removeItem(ptrdiff_t index)
{
    if (Widget* item = getItem(index))
    {
        removeChild(item, true);
        _refreshViewDirty = true;
    }
}

void ListView::removeLastItem()
{
    // An empty list passes -1 here, and removeItem acts only if getItem finds an item.
    removeItem(_items.size() - 1);
}

void ListView::removeAllItems()
{
    removeAllChildren();
    _refreshViewDirty = true;
}

void ListView::setGravity(Gravity gravity)
{
    if (_gravity == gravity)
    {
        return;
    }
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin)
    {
        return;
    }
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(Direction direction)
{
    switch (direction)
    {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    default:
        // Other directions are ignored as a whole, so the layout type and the direction change
        // together or not at all.
        return;
    }
    ScrollView::setDirection(direction);
}

void ListView::remedyLayoutParameter(Widget* item)
{
    if (item == nullptr || (_direction != Direction::VERTICAL && _direction != Direction::HORIZONTAL))
    {
        return;
    }
    const bool vertical = _direction == Direction::VERTICAL;
    Margin margin;
    // Only items after the first carry the spacing, on one side, so n items have n - 1 gaps, the
    // number refreshView counts.
    if (_items.empty() || _items.front() != item)
    {
        margin = vertical ? Margin(0.0f, _itemsMargin, 0.0f, 0.0f) : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f);
    }

    using LinearGravity = LinearLayoutParameter::LinearGravity;
    // By list gravity: the linear gravity and whether it belongs to a vertical list; one of the other
    // direction gives no gravity.
    static const struct
    {
        LinearGravity linear;
        bool vertical;
    } kGravities[] = {
        {LinearGravity::LEFT, true}, {LinearGravity::RIGHT, true},   {LinearGravity::CENTER_HORIZONTAL, true},
        {LinearGravity::TOP, false}, {LinearGravity::BOTTOM, false}, {LinearGravity::CENTER_VERTICAL, false},
    };
    LinearGravity gravity = LinearGravity::NONE;
    // The enum value is the row number, so the table must keep the order of Gravity. With the
    // default CENTER_VERTICAL (5) in a vertical list, row 5 is for horizontal lists and the
    // gravity stays NONE.
    const auto index = static_cast<size_t>(_gravity);
    if (index < sizeof(kGravities) / sizeof(kGravities[0]) && kGravities[index].vertical == vertical)
    {
        gravity = kGravities[index].linear;
    }

    // A parameter of another kind (relative) has no gravity: the item gets a linear one instead.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    if (parameter != nullptr)
    {
        parameter->setMargin(margin);
        // NONE leaves the gravity the parameter already has, while the margin is overwritten each
        // time.
        if (gravity != LinearGravity::NONE)
        {
            parameter->setGravity(gravity);
        }
        return;
    }
    parameter = LinearLayoutParameter::create();
    if (parameter == nullptr)
    {
        return;
    }
    if (gravity != LinearGravity::NONE)
    {
        parameter->setGravity(gravity);
    }
    parameter->setMargin(margin);
    item->setLayoutParameter(parameter);
}

void ListView::refreshView()
{
    const ptrdiff_t count = _items.size();
    // Three items 40 high with a margin of 10 give 2 * 10 + 3 * 40 = 140.
    float length = _itemsMargin * static_cast<float>(count - 1);
    for (ptrdiff_t i = 0; i < count; ++i)
    {
        Widget* item = _items.at(i);
        // Numbering by list index gives an inserted item its place: put at index 1 of a three-item
        // list, it gets 1 and the two behind it 2 and 3. A z order passed to addChild is replaced
        // here.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
        const Size& size = item->getContentSize();
        length += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    switch (_direction)
    {
    case Direction::VERTICAL:
        setInnerContainerSize(Size(_contentSize.width, length));
        break;
    case Direction::HORIZONTAL:
        setInnerContainerSize(Size(length, _contentSize.height));
        break;
    default:
        break;
    }
}

void ListView::doLayout()
{
    Layout::doLayout();
    if (_refreshViewDirty)
    {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // refreshView takes the inner container's cross size from the list's content size, so a resize
    // makes it stale.
    _refreshViewDirty = true;
}

// ---- touch ----

void ListView::selectedItemEvent(TouchEventType event)
{
    // A callback may drop the last outside reference to this list.
    retain();
    if (_eventCallback)
    {
        // interceptTouchEvent filters out MOVED, so from there anything other than BEGAN is
        // reported as the end.
        const EventType selection = event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START
                                                                   : EventType::ON_SELECTED_ITEM_END;
        _eventCallback(this, static_cast<int>(selection));
    }
    release();
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // The base runs first because it may take the touch over as a scroll; the highlight is read
    // after that, and a sender no longer highlighted reports nothing. The sender must not be null.
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event != TouchEventType::MOVED && sender->isHighlighted())
    {
        selectedItemEvent(event);
    }
}

// ---- cloning ----

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copyClonedWidgetChildren(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    // A copy: cloning cannot change the model's list, but the walk must not depend on it.
    const Vector<Widget*> items = model->_items;
    // Appending the copies in list order keeps the indices; a failed clone is skipped, which moves
    // the later copies up by one.
    for (Widget* item : items)
    {
        if (Widget* copy = item->clone())
        {
            pushBackCustomItem(copy);
        }
    }
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    ScrollView::copySpecialProperties(widget);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
}

} // namespace ui
} // namespace engine
