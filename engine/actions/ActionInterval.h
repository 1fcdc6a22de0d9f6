#pragma once

#include "engine/actions/Action.h"

namespace engine
{

// Base of the timed actions. The first step of a run delivers progress 0 whatever its time step and does not
// count that time; later steps accumulate and the run ends in the frame whose total reaches the duration.
class ActionInterval : public FiniteTimeAction
{
public:
    // A duration of exactly 0 is stored as FLT_EPSILON, so progress is always defined.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }
    bool isFirstTick() const { return _firstTick; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

} // namespace engine
