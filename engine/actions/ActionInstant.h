#pragma once

#include "engine/actions/Action.h"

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

} // namespace engine
