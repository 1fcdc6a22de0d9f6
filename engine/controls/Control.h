#pragma once

#include <unordered_map>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/Layer.h"

namespace engine
{

class Touch;
class Event;

namespace extension
{

class Invocation;

// The base of touch controls: enabled, selected and highlighted flags, a state picking the per-state look, a
// one-by-one touch listener that swallows what it claims, and per event bit a list of (target, handler)
// pairs run in registration order.
class Control : public Layer
{
public:
    // Single bits, scanned from the lowest whenever a mask is taken.
    enum class EventType : int
    {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    static constexpr int EVENT_BIT_COUNT = 9;

    enum class State : int
    {
        NORMAL = 1,
        HIGHLIGHTED = 2,
        DISABLED = 4,
    };

    // A member function of the target's class; the target is a Ref subclass.
    using Handler = void (Ref::*)(Ref* sender, EventType event);

    static Control* create();

    ~Control() override;

    bool init() override;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // State 1 when enabled, 4 when not.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    // Leaves the state alone; the button sets it.
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Rebuilds the look; nothing here.
    virtual void needsLayout() {}

    // Runs the handlers bit by bit, lowest first. The control stays alive until the call returns, whatever
    // the handlers do. A handler removed during the call is not run afterwards; one added during the call
    // first runs at the next event.
    virtual void sendActionsForControlEvents(EventType events);
    // One invocation per set bit; the same pair registered twice runs twice. The target is not retained.
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType events);
    // Target null matches any target; action null any action; both null empty the lists.
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType events);

    // The touch in the control's own space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // The touch in the parent's space lies within the bounding box, edges included.
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }

    // False when an ancestor is hidden.
    bool hasVisibleParents() const;

    // The handlers of one event bit (a single-bit value), in registration order; empty when none.
    const std::vector<Invocation*>& getInvocationsForEvent(EventType event);

protected:
    Control();

    void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType event);
    // Created empty on first use.
    std::vector<Invocation*>& invocationListForEvent(EventType event);

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::unordered_map<int, std::vector<Invocation*>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b)
{
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

inline Control::EventType operator&(Control::EventType a, Control::EventType b)
{
    return static_cast<Control::EventType>(static_cast<int>(a) & static_cast<int>(b));
}

// Casts a member function of a Ref subclass to a control handler.
template <class T> Control::Handler controlHandler(void (T::*handler)(Ref*, Control::EventType))
{
    return static_cast<Control::Handler>(handler);
}

// The smallest rectangle holding both (their sizes may be zero).
Rect unionOfRects(const Rect& a, const Rect& b);

} // namespace extension
} // namespace engine
