#include "engine/studio/ComController.h"

#include <new>

#include "engine/scene/Node.h"

namespace studio
{

ComController::ComController()
{
    _name = "ComController";
}

ComController* ComController::create()
{
    auto* component = new (std::nothrow) ComController();
    if (component != nullptr && component->init())
    {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

void ComController::onEnter()
{
    if (_owner != nullptr)
    {
        _owner->scheduleUpdate();
    }
}

} // namespace studio
