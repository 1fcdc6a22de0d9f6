#pragma once

#include <cstddef>

#include "engine/core/Ref.h"

namespace engine
{

class Action;
class Node;
struct ActionTargetEntry;

// Runs every action of every node, one entry per node in the order the entries were made. Actions may stop
// themselves, stop every action of their node or start new actions while they are stepped: the entry and the
// action being stepped are kept alive until the step returns.
class ActionManager : public Ref
{
public:
    ActionManager();
    ~ActionManager() override;

    // Starts the action on the target at once. A new entry takes `paused`; an existing one keeps its flag.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActionsFromTarget(Node* target);
    // Found through the entry of the action's last target. Removed actions get no `stop`.
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // Only entries that exist are touched: a node without actions is not remembered as paused.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    ActionTargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(ptrdiff_t index, ActionTargetEntry* entry);
    void deleteTargetEntry(ActionTargetEntry* entry);

    ActionTargetEntry* _targets = nullptr;
    ActionTargetEntry* _currentTarget = nullptr;
    ActionTargetEntry* _nextTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

} // namespace engine
