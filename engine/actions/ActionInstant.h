#pragma once

#include <functional>

#include "engine/actions/Action.h"
#include "engine/math/Vec2.h"

namespace engine
{

// Base of the actions that do their whole work in one update; done as soon as they have been stepped once.
// Starting one does not run it.
class ActionInstant : public FiniteTimeAction
{
public:
    bool isDone() const override;
    void step(float dt) override;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

protected:
    ActionInstant() = default;
};

class Show : public ActionInstant
{
public:
    static Show* create();

    void update(float t) override;
    ActionInstant* reverse() const override;
    Show* clone() const override;

protected:
    Show() = default;
};

class Hide : public ActionInstant
{
public:
    static Hide* create();

    void update(float t) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;

protected:
    Hide() = default;
};

// Removes its target from the parent; with cleanup the target's actions (this one's sequence included) are
// dropped too, which the action manager survives.
class RemoveSelf : public ActionInstant
{
public:
    static RemoveSelf* create(bool cleanup = true);

    void update(float t) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

    bool isCleanup() const { return _isNeedCleanUp; }

protected:
    RemoveSelf() = default;

    bool _isNeedCleanUp = true;
};

class Place : public ActionInstant
{
public:
    static Place* create(const Vec2& position);

    void update(float t) override;
    Place* reverse() const override;
    Place* clone() const override;

protected:
    Place() = default;

    Vec2 _position;
};

// A call back into the game: a member function of a retained selector target, or else a function object.
class CallFunc : public ActionInstant
{
public:
    typedef void (Ref::*SEL_CallFunc)();

    static CallFunc* create(const std::function<void()>& func);
    // The selector form: `selector` is called on `selectorTarget`, which is retained while held.
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);

    ~CallFunc() override;

    virtual void execute();

    void update(float t) override;
    CallFunc* reverse() const override;
    CallFunc* clone() const override;

    bool initWithTarget(Ref* selectorTarget);
    Ref* getTargetCallback() const { return _selectorTarget; }

protected:
    CallFunc() = default;

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

// A call back that receives the node the action runs on.
class CallFuncN : public CallFunc
{
public:
    typedef void (Ref::*SEL_CallFuncN)(Node*);

    static CallFuncN* create(const std::function<void(Node*)>& func);
    static CallFuncN* create(Ref* selectorTarget, SEL_CallFuncN selector);

    ~CallFuncN() override;

    void execute() override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;

    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

} // namespace engine
