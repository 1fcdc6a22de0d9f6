/*
 * Steps the running actions of all nodes once per update call. Each node with actions has an entry
 * in a uthash table keyed by the node pointer, and that entry holds a reference to the node until
 * it is deleted. A step may call back into the add and remove functions, so the action and the
 * entry being worked on are only marked and kept alive, and update lets go of them after the step.
 * Single removals shift the entry's loop index, and deleting an entry moves the manager's
 * successor pointer, which keeps update's loops on course.
 */
#include "engine/actions/ActionManager.h"

#include <cstdlib>

#include <uthash.h>

#include "engine/actions/Action.h"
#include "engine/core/PtrArray.h"
#include "engine/scene/Node.h"

namespace engine
{

// Entries come from calloc and no constructor runs, so zero bytes must be a valid start state for
// every field.
struct ActionTargetEntry
{
    ptrArray* actions;
    Node* target;
    // Signed because removing index 0 while it is being stepped takes it to -1, and the loop's
    // increment then brings it back to 0.
    ptrdiff_t actionIndex;
    Action* currentAction;
    // Set once currentAction has been given an extra reference: it prevents a second retain and
    // tells update to release that one.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace
{

// Must run before an append. With room for 4, the fifth action finds count equal to capacity and
// the array grows first.
void ensureActionCapacity(ActionTargetEntry* entry)
{
    if (entry->actions == nullptr)
    {
        entry->actions = ptrArrayNew(4);
    }
    else if (entry->actions->count == entry->actions->capacity)
    {
        ptrArrayDoubleCapacity(entry->actions);
    }
}

Action* actionAt(const ActionTargetEntry* entry, ptrdiff_t index)
{
    return static_cast<Action*>(entry->actions->items[index]);
}

ptrdiff_t actionCount(const ActionTargetEntry* entry)
{
    return entry->actions != nullptr ? entry->actions->count : 0;
}

} // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    ActionTargetEntry* entry = _targets;
    while (entry != nullptr)
    {
        // Read the successor first, since the removal can free the entry together with its hash
        // links.
        auto* next = static_cast<ActionTargetEntry*>(entry->hh.next);
        removeAllActionsFromTarget(entry->target);
        entry = next;
    }
}

ActionTargetEntry* ActionManager::findEntry(const Node* target) const
{
    ActionTargetEntry* entry = nullptr;
    if (target != nullptr)
    {
        // The key is the pointer value itself, hence the address of the local variable; entry ends
        // up null when nothing matches.
        HASH_FIND_PTR(_targets, &target, entry);
    }
    return entry;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (action == nullptr || target == nullptr)
    {
        return;
    }

    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr)
    {
        entry = static_cast<ActionTargetEntry*>(std::calloc(1, sizeof(ActionTargetEntry)));
        if (entry == nullptr)
        {
            std::exit(-1);
        }
        entry->paused = paused;
        target->retain();
        // The hash key is this field, so it has to be set before the entry is added to the table.
        entry->target = target;
        HASH_ADD_PTR(_targets, target, entry);
    }

    ensureActionCapacity(entry);
    ptrArrayAppendObject(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr)
    {
        return;
    }

    if (entry->actions != nullptr)
    {
        // An action that is still in the array while its step runs would lose the array's
        // reference below, so it gets one that update drops later.
        if (entry->currentAction != nullptr && !entry->currentActionSalvaged &&
            ptrArrayContainsObject(entry->actions, entry->currentAction))
        {
            entry->currentAction->retain();
            entry->currentActionSalvaged = true;
        }
        ptrArrayRemoveAllObjects(entry->actions);
    }

    // Update is still using this entry, so only mark it. If the same step then adds a new action,
    // the entry is no longer empty and survives.
    if (entry == _currentTarget)
    {
        _currentTargetSalvaged = true;
    }
    else
    {
        deleteTargetEntry(entry);
    }
}

void ActionManager::removeAction(Action* action)
{
    if (action == nullptr)
    {
        return;
    }
    // Update calls this right after stop, so the lookup depends on the last target outliving the
    // stop.
    ActionTargetEntry* entry = findEntry(action->getLastTarget());
    if (entry == nullptr || entry->actions == nullptr)
    {
        return;
    }
    ptrdiff_t index = ptrArrayGetIndexOfObject(entry->actions, action);
    if (index >= 0)
    {
        removeActionAtIndex(index, entry);
    }
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr)
    {
        return;
    }
    for (ptrdiff_t i = 0; i < actionCount(entry); ++i)
    {
        Action* action = actionAt(entry, i);
        if (action->getTag() == tag && action->getLastTarget() == target)
        {
            removeActionAtIndex(i, entry);
            // Only the first match goes. Leaving at once is also necessary because the removal may
            // have freed the entry that the loop condition reads.
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr)
    {
        return nullptr;
    }
    for (ptrdiff_t i = 0; i < actionCount(entry); ++i)
    {
        Action* action = actionAt(entry, i);
        if (action->getTag() == tag)
        {
            return action;
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    ActionTargetEntry* entry = findEntry(target);
    return entry != nullptr ? static_cast<size_t>(actionCount(entry)) : 0;
}

void ActionManager::pauseTarget(Node* target)
{
    if (ActionTargetEntry* entry = findEntry(target))
    {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target)
{
    if (ActionTargetEntry* entry = findEntry(target))
    {
        entry->paused = false;
    }
}

void ActionManager::removeActionAtIndex(ptrdiff_t index, ActionTargetEntry* entry)
{
    Action* action = actionAt(entry, index);
    if (action == entry->currentAction && !entry->currentActionSalvaged)
    {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }

    // Close the gap before the release: the release may destroy the action, and whatever its destructor sets
    // off must already see a consistent array.
    ptrArrayRemoveObjectAtIndex(entry->actions, index, false);
    // Keeps the loop in update in step with the shifted array. While index 2 is stepped, removing
    // index 1 or 2 sets the index to 1, and the increment moves on to 2, which now holds the
    // former number 3.
    if (entry->actionIndex >= index)
    {
        --entry->actionIndex;
    }
    action->release();

    if (entry->actions->count == 0)
    {
        if (entry == _currentTarget)
        {
            _currentTargetSalvaged = true;
        }
        else
        {
            deleteTargetEntry(entry);
        }
    }
}

void ActionManager::deleteTargetEntry(ActionTargetEntry* entry)
{
    // Unlink first: releasing the actions and the target may run destructors that call back in here, and the
    // update loop must not be left holding a successor that such a call deletes.
    if (entry == _nextTarget)
    {
        _nextTarget = static_cast<ActionTargetEntry*>(entry->hh.next);
    }
    HASH_DEL(_targets, entry);
    ptrArrayFree(entry->actions);
    // The entry is freed before the release, so the pointer must be copied out of it.
    Node* target = entry->target;
    std::free(entry);
    target->release();
}

void ActionManager::update(float dt)
{
    for (ActionTargetEntry* entry = _targets; entry != nullptr;)
    {
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        // The flag is tested once per entry: pausing a node from one of its own steps takes effect
        // with the next update.
        if (!entry->paused && actionCount(entry) > 0)
        {
            // The count is read again each round, so an action appended during a step is reached
            // in this same pass.
            for (entry->actionIndex = 0; entry->actionIndex < actionCount(entry); ++entry->actionIndex)
            {
                entry->currentAction = actionAt(entry, entry->actionIndex);
                if (entry->currentAction == nullptr)
                {
                    continue;
                }

                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);

                if (entry->currentActionSalvaged)
                {
                    // Removed during its own step: drop the reference that kept it alive.
                    entry->currentAction->release();
                }
                else if (entry->currentAction->isDone())
                {
                    entry->currentAction->stop();
                    Action* action = entry->currentAction;
                    // Cleared first so that removeActionAtIndex doesn't take the extra reference,
                    // which nothing on this path would release.
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                entry->currentAction = nullptr;
            }
        }

        // Read only after the steps, as they may have added or deleted entries. It lives in a
        // member so that deleteTargetEntry can move it on if the releases below delete that entry
        // too.
        _nextTarget = static_cast<ActionTargetEntry*>(entry->hh.next);
        if (_currentTargetSalvaged && actionCount(entry) == 0)
        {
            _currentTarget = nullptr;
            deleteTargetEntry(entry);
        }
        entry = _nextTarget;
    }
    _currentTarget = nullptr;
    _nextTarget = nullptr;
}

} // namespace engine
