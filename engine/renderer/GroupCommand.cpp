/*
 * Gives each group command a render queue number from a pool that reuses released numbers before
 * the renderer has to create another queue. The pool is reached through the Director's renderer,
 * so commands skip the exchange when there is none.
 */
#include "engine/renderer/GroupCommand.h"

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"

namespace engine
{

namespace
{
GroupCommandManager* manager()
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    return renderer != nullptr ? renderer->getGroupCommandManager() : nullptr;
}
} // namespace

GroupCommandManager::GroupCommandManager() = default;

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID()
{
    // True marks a number in use, false a free one: with {3: true, 5: false} this hands out 5 and
    // creates no queue.
    for (auto& entry : _groupMapping)
    {
        if (!entry.second)
        {
            entry.second = true;
            return entry.first;
        }
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    const int groupID = renderer != nullptr ? renderer->createRenderQueue() : 0;
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _groupMapping[groupID] = false;
}

GroupCommand::GroupCommand() : _renderQueueID(0)
{
    _type = Type::GROUP_COMMAND;
    if (GroupCommandManager* groups = manager())
    {
        _renderQueueID = groups->getGroupID();
    }
}

GroupCommand::~GroupCommand()
{
    if (GroupCommandManager* groups = manager())
    {
        groups->releaseGroupID(_renderQueueID);
    }
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    if (GroupCommandManager* groups = manager())
    {
        // Released first, so that the pool can reuse this number instead of growing.
        groups->releaseGroupID(_renderQueueID);
        _renderQueueID = groups->getGroupID();
    }
}

} // namespace engine
