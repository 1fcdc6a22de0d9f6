#pragma once

#include "engine/controls/Control.h"
#include "engine/core/Ref.h"

namespace engine
{
namespace extension
{

// One registered handler of one control event: a target (not retained) and its member function.
class Invocation : public Ref
{
public:
    static Invocation* create(Ref* target, Control::Handler action, Control::EventType controlEvent);

    virtual Control::Handler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual Control::EventType getControlEvent() const { return _controlEvent; }

    // Calls the action on the target with (sender, the event); nothing when either is missing.
    void invoke(Ref* sender);

private:
    friend class Control;

    Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent);

    Control::Handler _action = nullptr;
    Ref* _target = nullptr;
    Control::EventType _controlEvent;
    // Set when the control drops it, so a dispatch already under way skips it.
    bool _removed = false;
};

} // namespace extension
} // namespace engine
