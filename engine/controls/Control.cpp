/*
 * Gives a layer its enabled, selected and highlighted state, a touch listener, and a table that
 * maps events to handlers. Event types are bit masks: adding, removing and sending each split a
 * mask into single bits, and every bit has its own list of invocations. The table holds one
 * reference on each invocation, dropped on removal or destruction. Sending works from retained
 * copies of the lists, and the removed flag tells it which entries to skip, so handlers can change
 * the table while it is being walked.
 */
#include "engine/controls/Control.h"

#include <algorithm>
#include <new>

#include "engine/controls/Invocation.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"

namespace engine
{
namespace extension
{

Control::Control() = default;

Control::~Control()
{
    for (auto& entry : _dispatchTable)
    {
        for (Invocation* invocation : entry.second)
        {
            // Marked before the release, so anyone else still holding the invocation can see that
            // it has left the table.
            invocation->_removed = true;
            invocation->release();
        }
    }
    _dispatchTable.clear();
}

Control* Control::create()
{
    auto* control = new (std::nothrow) Control();
    if (control == nullptr)
    {
        return nullptr;
    }
    if (!control->init())
    {
        // Not yet autoreleased, so a plain delete is the right way to drop it.
        delete control;
        return nullptr;
    }
    control->autorelease();
    return control;
}

bool Control::init()
{
    if (!Layer::init())
    {
        return false;
    }
    _state = State::NORMAL;
    // This also sets the state, and each of the three setters asks for a layout.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    if (_eventDispatcher == nullptr)
    {
        return true; // no frame services: the control works, it only takes no touches
    }
    auto* listener = EventListenerTouchOneByOne::create();
    if (listener == nullptr)
    {
        return false;
    }
    // A touch claimed by onTouchBegan is not passed on to listeners further down.
    listener->setSwallowTouches(true);
    // The lambdas capture a bare pointer without retaining the control, so the listener must not
    // call them after the control is gone.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setOpacityModifyRGB(bool value)
{
    _isOpacityModifyRGB = value;
    // Reaches only the children present at the time of the call.
    for (Node* child : _children)
    {
        child->setOpacityModifyRGB(value);
    }
}

bool Control::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    // Declines the touch, so the listener delivers no move, end or cancel for it.
    return false;
}

void Control::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}

void Control::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}

void Control::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}

void Control::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Enabling resets the state to NORMAL whatever it was before; the selected and highlighted
    // flags stay as they are.
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected)
{
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    needsLayout();
}

void Control::sendActionsForControlEvents(EventType events)
{
    // A handler may release the last outside reference; this one keeps the control alive until the
    // loop ends.
    retain();
    for (int bit = 0; bit < EVENT_BIT_COUNT; ++bit)
    {
        // A mask of 5 gives the values 1 and 4, sent in that order. The table is searched afresh
        // for each bit, so a handler added while 1 is sent can already run for 4, but one added
        // for 1 waits for the next send.
        const int value = 1 << bit;
        if ((static_cast<int>(events) & value) == 0)
        {
            continue;
        }
        auto found = _dispatchTable.find(value);
        if (found == _dispatchTable.end() || found->second.empty())
        {
            continue;
        }
        // Handlers may add or remove handlers (or drop the control's other holders): run over a retained copy
        // and skip those removed meanwhile.
        std::vector<Invocation*> snapshot(found->second);
        for (Invocation* invocation : snapshot)
        {
            invocation->retain();
        }
        for (Invocation* invocation : snapshot)
        {
            if (!invocation->_removed)
            {
                invocation->invoke(this);
            }
        }
        for (Invocation* invocation : snapshot)
        {
            invocation->release();
        }
    }
    // May destroy the control, so no member can be touched after it.
    release();
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType events)
{
    for (int bit = 0; bit < EVENT_BIT_COUNT; ++bit)
    {
        const int value = 1 << bit;
        if ((static_cast<int>(events) & value) == 0)
        {
            continue;
        }
        // One invocation per bit: a mask of 5 makes two. Duplicates are not checked, so adding the
        // same pair twice makes it run twice.
        Invocation* invocation = Invocation::create(target, action, static_cast<EventType>(value));
        if (invocation == nullptr)
        {
            continue;
        }
        // The table's own reference, balanced by the release on removal or in the destructor.
        invocation->retain();
        invocationListForEvent(static_cast<EventType>(value)).push_back(invocation);
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType events)
{
    for (int bit = 0; bit < EVENT_BIT_COUNT; ++bit)
    {
        const int value = 1 << bit;
        if ((static_cast<int>(events) & value) != 0)
        {
            removeTargetWithActionForControlEvent(target, action, static_cast<EventType>(value));
        }
    }
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType event)
{
    auto found = _dispatchTable.find(static_cast<int>(event));
    if (found == _dispatchTable.end())
    {
        return;
    }
    std::vector<Invocation*>& list = found->second;
    // A null target or action acts as a wildcard, and both null empty the event's list.
    const bool removeAll = target == nullptr && action == nullptr;
    auto matches = [&](const Invocation* invocation)
    {
        return removeAll || ((target == nullptr || invocation->getTarget() == target) &&
                             (action == nullptr || invocation->getAction() == action));
    };
    // Stable, so the handlers that stay keep their calling order.
    auto keptEnd = std::stable_partition(list.begin(), list.end(),
                                         [&](const Invocation* invocation) { return !matches(invocation); });
    // Copied out and erased before any release, so the list is already consistent if a release
    // runs other code.
    std::vector<Invocation*> removed(keptEnd, list.end());
    list.erase(keptEnd, list.end());
    for (Invocation* invocation : removed)
    {
        // Stops a send in progress from invoking this entry out of its copy.
        invocation->_removed = true;
        invocation->release();
    }
}

std::vector<Invocation*>& Control::invocationListForEvent(EventType event)
{
    // Creates an empty list for an unknown event, even when reached through the getter, which is
    // why sending also tests for empty lists.
    return _dispatchTable[static_cast<int>(event)];
}

const std::vector<Invocation*>& Control::getInvocationsForEvent(EventType event)
{
    return invocationListForEvent(event);
}

Vec2 Control::getTouchLocation(Touch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch)
{
    Vec2 location = touch->getLocation();
    if (_parent != nullptr)
    {
        // The bounding box is in the parent's coordinates, so the touch is converted to those and
        // not to the control's own space.
        location = _parent->convertToNodeSpace(location);
    }
    return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const
{
    // Checks ancestors only; the control's own visibility is not considered.
    for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent())
    {
        if (!parent->isVisible())
        {
            return false;
        }
    }
    return true;
}

// Smallest rectangle covering both, including any gap between them. Two 10 by 10 squares at (0, 0)
// and (5, 5) reach a maximum of 15 on each axis, giving a 15 by 15 square at (0, 0).
Rect unionOfRects(const Rect& a, const Rect& b)
{
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace extension
} // namespace engine
