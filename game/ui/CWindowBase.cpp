/*
 * Gives windows their touch listener and a one-time notice when they close.
 */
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

void CWindowBase::onExit()
{
    // Read before the base onExit() and the callbacks, so later steps use the parent the window
    // had on leaving.
    engine::Node* parent = getParent();
    std::function<void()> gone = std::move(mGoneCallback);
    mGoneCallback = nullptr;
    engine::Node::onExit();
    // A parent that has stopped running is leaving too, so nothing is reported.
    if (parent == nullptr || !parent->isRunning())
    {
        return;
    }
    onLeft(parent);
    if (gone)
    {
        gone();
    }
}
