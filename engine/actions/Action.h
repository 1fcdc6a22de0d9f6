#pragma once

#include <string>

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"

namespace engine
{

class Node;

// Something that changes one node over time. The action manager starts it on a target, steps it once per
// frame and stops it when it is done. Targets are never retained.
class Action : public Ref, public Clonable
{
public:
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    virtual std::string description() const;
    Action* clone() const override;
    virtual Action* reverse() const;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt);
    // t is the progress of the run: 0 at the start, 1 at the end.
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node of the most recent start; it survives `stop`. The manager finds an action's entry by it.
    Node* getLastTarget() const { return _lastTarget; }
    void setLastTarget(Node* target) { _lastTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action();

    Node* _lastTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a known duration in seconds.
class FiniteTimeAction : public Action
{
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

} // namespace engine
