#include "game/ui/CWindowBase.h"

#include "game/common/NodeUtility.h"

bool CWindowBase::init()
{
    return engine::Node::init();
}

void CWindowBase::listenToTouches(std::function<bool(engine::Touch*, engine::Event*)> began)
{
    addSwallowingTouchListener(this, std::move(began));
}
