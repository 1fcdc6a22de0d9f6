/*
 * Asks the owner for per-frame updates in onEnter, which does nothing when no owner is set.
 */
#include "engine/studio/ComController.h"

#include <new>

#include "engine/scene/Node.h"
#include "engine/studio/Autoreleased.h"

namespace studio
{

ComController::ComController()
{
    _name = "ComController";
}

ComController* ComController::create()
{
    return initAutoreleased(new (std::nothrow) ComController());
}

void ComController::onEnter()
{
    if (_owner != nullptr)
    {
        _owner->scheduleUpdate();
    }
}

} // namespace studio
