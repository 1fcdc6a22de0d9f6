#pragma once

#include "engine/scene/Component.h"
#include "engine/studio/InputDelegate.h"

namespace studio
{

// A component that also receives touch, key and accelerometer input. Attaching it schedules its owner's
// per-frame update, through which the owner's components are updated.
class ComController : public engine::Component, public InputDelegate
{
public:
    static ComController* create();

    void onEnter() override;
    void onExit() override {}
    void update(float /*delta*/) override {}

protected:
    ComController();
};

} // namespace studio
