/*
 * Implements the actions that take effect in a single update: visibility, removal from the parent,
 * placement and callbacks. A step ignores the time passed and calls update(1), which acts on
 * _target; a composite such as Sequence may call update directly instead. The factories allocate
 * without throwing and return an autoreleased object, or null when allocation fails, so a caller
 * that wants to keep one must retain it. The callback actions route update into the virtual
 * execute and hold a reference on their selector target from initWithTarget until destruction.
 */
#include "engine/actions/ActionInstant.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine
{

bool ActionInstant::isDone() const
{
    // True even before the first step. Sequence::update relies on this to avoid running the same
    // instant action again on later frames.
    return true;
}

void ActionInstant::step(float /*dt*/)
{
    update(1.0f);
}

namespace
{
template <typename T> T* autoreleased(T* object)
{
    // Null comes from a failed nothrow allocation and is passed on to the caller.
    if (object != nullptr)
    {
        object->autorelease();
    }
    return object;
}
} // namespace

// Show / Hide

Show* Show::create()
{
    return autoreleased(new (std::nothrow) Show());
}

void Show::update(float /*t*/)
{
    if (_target != nullptr)
    {
        _target->setVisible(true);
    }
}

ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Show* Show::clone() const
{
    return Show::create();
}

Hide* Hide::create()
{
    return autoreleased(new (std::nothrow) Hide());
}

void Hide::update(float /*t*/)
{
    if (_target != nullptr)
    {
        _target->setVisible(false);
    }
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

Hide* Hide::clone() const
{
    return Hide::create();
}

// RemoveSelf

RemoveSelf* RemoveSelf::create(bool cleanup)
{
    auto* action = new (std::nothrow) RemoveSelf();
    if (action != nullptr)
    {
        action->_isNeedCleanUp = cleanup;
    }
    return autoreleased(action);
}

void RemoveSelf::update(float /*t*/)
{
    // The removal is the last thing done here, so no member is read after the node has let go of
    // its actions.
    if (_target != nullptr)
    {
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
    }
}

// A removal cannot be undone from here, so the reverse is the same removal again.
RemoveSelf* RemoveSelf::reverse() const
{
    return RemoveSelf::create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const
{
    return RemoveSelf::create(_isNeedCleanUp);
}

// Place

Place* Place::create(const Vec2& position)
{
    auto* action = new (std::nothrow) Place();
    if (action != nullptr)
    {
        action->_position = position;
    }
    return autoreleased(action);
}

void Place::update(float /*t*/)
{
    if (_target != nullptr)
    {
        _target->setPosition(_position);
    }
}

// The earlier position is not recorded, so reversing places the node at the same point.
Place* Place::reverse() const
{
    return clone();
}

Place* Place::clone() const
{
    return Place::create(_position);
}

// CallFunc

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    auto* action = new (std::nothrow) CallFunc();
    if (action != nullptr)
    {
        action->_function = func;
    }
    return autoreleased(action);
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector)
{
    auto* action = new (std::nothrow) CallFunc();
    if (action != nullptr)
    {
        action->initWithTarget(selectorTarget);
        action->_callFunc = selector;
    }
    return autoreleased(action);
}

CallFunc::~CallFunc()
{
    if (_selectorTarget != nullptr)
    {
        _selectorTarget->release();
    }
}

bool CallFunc::initWithTarget(Ref* selectorTarget)
{
    // Retain comes before release so that passing the target already held cannot drop its last
    // reference in between.
    if (selectorTarget != nullptr)
    {
        selectorTarget->retain();
    }
    if (_selectorTarget != nullptr)
    {
        _selectorTarget->release();
    }
    _selectorTarget = selectorTarget;
    return true;
}

// The selector wins over the function object. With a selector set but no target nothing is called,
// and _function is not tried either.
void CallFunc::execute()
{
    if (_callFunc != nullptr)
    {
        if (_selectorTarget != nullptr)
        {
            (_selectorTarget->*_callFunc)();
        }
    }
    else if (_function)
    {
        _function();
    }
}

void CallFunc::update(float /*t*/)
{
    execute();
}

CallFunc* CallFunc::reverse() const
{
    // clone is virtual, so a CallFuncN reversed through this method yields a CallFuncN.
    return clone();
}

CallFunc* CallFunc::clone() const
{
    auto* action = new (std::nothrow) CallFunc();
    if (action == nullptr)
    {
        return nullptr;
    }
    // Only the form in use is copied; the copy takes its own reference on the target.
    if (_selectorTarget != nullptr)
    {
        action->initWithTarget(_selectorTarget);
        action->_callFunc = _callFunc;
    }
    else if (_function)
    {
        action->_function = _function;
    }
    return autoreleased(action);
}

// CallFuncN

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    auto* action = new (std::nothrow) CallFuncN();
    if (action != nullptr)
    {
        action->_functionN = func;
    }
    return autoreleased(action);
}

CallFuncN* CallFuncN::create(Ref* selectorTarget, SEL_CallFuncN selector)
{
    auto* action = new (std::nothrow) CallFuncN();
    if (action != nullptr)
    {
        action->initWithTarget(selectorTarget);
        action->_callFuncN = selector;
    }
    return autoreleased(action);
}

// The base destructor releases the selector target.
CallFuncN::~CallFuncN() = default;

// Reached through CallFunc::update. _target is handed over unchecked, so the callback sees
// whatever node the action holds.
void CallFuncN::execute()
{
    if (_callFuncN != nullptr)
    {
        if (_selectorTarget != nullptr)
        {
            (_selectorTarget->*_callFuncN)(_target);
        }
    }
    else if (_functionN)
    {
        _functionN(_target);
    }
}

CallFuncN* CallFuncN::clone() const
{
    auto* action = new (std::nothrow) CallFuncN();
    if (action == nullptr)
    {
        return nullptr;
    }
    if (_selectorTarget != nullptr)
    {
        action->initWithTarget(_selectorTarget);
        action->_callFuncN = _callFuncN;
    }
    else if (_functionN)
    {
        action->_functionN = _functionN;
    }
    return autoreleased(action);
}

} // namespace engine
