/*
 * Drives an ActionManager by hand and compares a text log with the exact order in which actions
 * are updated, asked whether they are done, stopped and destroyed. Probe actions and probe nodes
 * write into one log owned by the fixture, and their hooks let a test change the manager from
 * inside an update or a node's destructor. The fixture's run() leaves the manager with the sole
 * reference to an action, so a destroyed line marks the moment the manager lets go. Some tests
 * drop their node reference before the update, which leaves the manager's entry as the node's
 * owner.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

namespace
{

using engine::Action;
using engine::ActionManager;
using engine::Node;
using actiontest::Log;

// An interval action that logs what the manager does to it and can run a hook from its update.
class ProbeAction : public actiontest::LoggingInterval
{
public:
    // Not autoreleased: the test hands its reference over explicitly.
    static ProbeAction* make(float duration, Log* log, const std::string& name)
    {
        auto* action = new ProbeAction();
        action->initLogging(duration, log, name);
        return action;
    }
    // The base part with the name and the log pointer is still intact here, so the last line can
    // be written. The log must therefore outlive each probe.
    ~ProbeAction() override { record("destroyed"); }

    ProbeAction* clone() const override { return nullptr; }
    ProbeAction* reverse() const override { return nullptr; }

    void update(float t) override
    {
        // One decimal rounds the progress, so 0.01 is logged as 0.0. A text such as "update 1.0"
        // fits in 16 characters with its terminator.
        char text[16];
        std::snprintf(text, sizeof(text), "update %.1f", t);
        record(text);
        // The line is logged before the hook runs, so whatever the hook destroys appears after it.
        if (onUpdate)
        {
            onUpdate();
        }
    }
    void stop() override
    {
        record("stop");
        ActionInterval::stop();
    }
    bool isDone() const override
    {
        // isDone() is const while record() appends to the log, hence the cast.
        const_cast<ProbeAction*>(this)->record("isDone");
        return ActionInterval::isDone();
    }

    std::function<void()> onUpdate;
};

// A node that reports its destruction and can run a hook from its destructor.
class ProbeNode : public Node
{
public:
    static ProbeNode* make(Log* log = nullptr, const std::string& name = "")
    {
        auto* node = new ProbeNode();
        node->_log = log;
        node->setName(name);
        return node;
    }
    // The hook runs before the node logs its own end, so anything it removes is logged first.
    // getName() still works because the Node part is destroyed after this body.
    ~ProbeNode() override
    {
        if (onDestroy)
        {
            onDestroy();
        }
        if (_log != nullptr)
        {
            _log->push_back(getName() + " node destroyed");
        }
    }
    std::function<void()> onDestroy;

private:
    Log* _log = nullptr;
};

// Gives each test a fresh manager and log. TearDown releases the manager while the log member
// still exists, because actions left in it write their destroyed line at that point.
class ActionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager = new ActionManager(); }
    void TearDown() override { manager->release(); }

    // Gives the manager the only reference, as after the autorelease pool has been drained.
    ProbeAction* run(Node* node, float duration, const std::string& name, bool paused = false)
    {
        ProbeAction* action = ProbeAction::make(duration, &log, name);
        // Adding comes before releasing: dropping the action's single reference first would
        // destroy it before the manager could hold it.
        manager->addAction(action, node, paused);
        action->release();
        // The caller gets a borrowed pointer that dangles once the manager drops the action.
        return action;
    }

    ActionManager* manager = nullptr;
    Log log;
};

// The first step counts as time zero whatever its dt, so three steps of 0.5 give 0, 0.5 and 1.0.
// At 1.0 isDone() turns true, and within that same update the manager calls stop() and releases
// the action.
TEST_F(ActionManagerTest, OneSecondActionSteppedByHalfSecondsIsDoneOnTheThirdStepThenStoppedAndReleased)
{
    Node* node = ProbeNode::make();
    run(node, 1.0f, "a");
    manager->update(0.5f);
    manager->update(0.5f);
    manager->update(0.5f);
    Log expected = {"a update 0.0", "a isDone", "a update 0.5", "a isDone",
                    "a update 1.0", "a isDone", "a stop",       "a destroyed"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
    node->release();
}

// With zero duration, a is at 0 in the first frame and at 1.0 in the second, where it is removed
// in the middle of the node's turn. b takes its place in the list and must not be passed over. Its
// progress is 0.1 / 10 = 0.01, logged as 0.0.
TEST_F(ActionManagerTest, WhenTheFirstActionFinishesTheSecondMovesUpAndIsStillSteppedThatFrame)
{
    Node* node = ProbeNode::make();
    run(node, 0.0f, "a");
    run(node, 10.0f, "b");
    manager->update(0.1f);
    log.clear();
    manager->update(0.1f);
    Log expected = {"a update 1.0", "a isDone", "a stop", "a destroyed", "b update 0.0", "b isDone"};
    EXPECT_EQ(log, expected);
    node->release();
}

// The action empties its own node's list while its update is still on the call stack. b is
// destroyed at once, but a has to live until update returns, which is why its destroyed line comes
// after b's.
TEST_F(ActionManagerTest, ActionThatStopsEveryActionOfItsNodeSurvivesItsStepAndIsReleasedOnce)
{
    ProbeNode* node = ProbeNode::make(&log, "n");
    ProbeAction* self = run(node, 1.0f, "a");
    run(node, 1.0f, "b");
    self->onUpdate = [this, node]() { manager->removeAllActionsFromTarget(node); };
    node->release(); // the entry keeps the node alive

    // Afterwards self and node both dangle, so the check reads nothing but the log.
    manager->update(0.1f);

    // No isDone, no stop for a removed action; b was never stepped; the emptied entry went at the end of the
    // node's turn and took the last reference to the node with it.
    Log expected = {"a update 0.0", "b destroyed", "a destroyed", "n node destroyed"};
    EXPECT_EQ(log, expected);
}

TEST_F(ActionManagerTest, ActionThatStopsEverythingAndStartsANewActionKeepsTheEntryAndTheNewOneWaitsAFrame)
{
    Node* node = ProbeNode::make();
    ProbeAction* self = run(node, 1.0f, "a");
    self->onUpdate = [this, node]()
    {
        // The list is emptied and filled again within one turn, so the entry is not empty when the
        // turn ends and is kept. c gets its first step in the next update.
        manager->removeAllActionsFromTarget(node);
        run(node, 1.0f, "c");
    };

    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u);
    Log expected = {"a update 0.0", "a destroyed"};
    EXPECT_EQ(log, expected);

    log.clear();
    manager->update(0.1f);
    expected = {"c update 0.0", "c isDone"};
    EXPECT_EQ(log, expected);
    node->release();
}

// The hook removes one entry that was already visited and one that is still ahead. Neither may
// disturb the walk: t finishes its step, last is stepped once, and n is destroyed without being
// updated.
TEST_F(ActionManagerTest, RemovingEveryActionOfOtherTargetsWhileSteppingIsSafe)
{
    // Entries in creation order: before, current, next, last.
    ProbeNode* before = ProbeNode::make(&log, "before");
    ProbeNode* current = ProbeNode::make(&log, "current");
    ProbeNode* next = ProbeNode::make(&log, "next");
    ProbeNode* last = ProbeNode::make(&log, "last");
    run(before, 5.0f, "b");
    ProbeAction* trigger = run(current, 5.0f, "t");
    run(next, 5.0f, "n");
    run(last, 5.0f, "l");
    // Dropping the test's references leaves the entries as the nodes' last owners, so removing a
    // node's actions destroys the node immediately.
    for (Node* node : {static_cast<Node*>(before), static_cast<Node*>(current), static_cast<Node*>(next),
                       static_cast<Node*>(last)})
    {
        node->release();
    }
    trigger->onUpdate = [&]()
    {
        manager->removeAllActionsFromTarget(before);
        manager->removeAllActionsFromTarget(next);
    };

    manager->update(0.1f);
    Log expected = {"b update 0.0",          "b isDone",    "t update 0.0",        "b destroyed",
                    "before node destroyed", "n destroyed", "next node destroyed", "t isDone",
                    "l update 0.0",          "l isDone"};
    EXPECT_EQ(log, expected);
    manager->removeAllActionsFromTarget(current);
    manager->removeAllActionsFromTarget(last);
}

// a's hook empties first's entry, and when that entry goes at the end of the turn the node dies
// with it. Its destructor then removes second's entry while the manager is still inside update. s
// is never stepped, and second's line precedes first's because the hook runs before ProbeNode
// logs.
TEST_F(ActionManagerTest, NodeDestroyedAtTheEndOfItsTurnMayRemoveTheNextEntryFromItsDestructor)
{
    ProbeNode* first = ProbeNode::make(&log, "first");
    ProbeNode* second = ProbeNode::make(&log, "second");
    ProbeAction* self = run(first, 1.0f, "a");
    run(second, 1.0f, "s");
    self->onUpdate = [this, first]() { manager->removeAllActionsFromTarget(first); };
    first->onDestroy = [this, second]() { manager->removeAllActionsFromTarget(second); };
    first->release();
    second->release();

    manager->update(0.1f);
    Log expected = {"a update 0.0", "a destroyed", "s destroyed", "second node destroyed",
                    "first node destroyed"};
    EXPECT_EQ(log, expected);
}

// Entries are walked in order of creation. early has had its turn, so early2 waits; middle is
// having its turn, so middle2 runs right after m; fresh gets a new entry at the end and runs last,
// although it was added before middle2.
TEST_F(ActionManagerTest, ActionsAddedDuringUpdateRunThisFrameOnlyWhenTheirEntryIsStillAhead)
{
    Node* early = ProbeNode::make();
    Node* middle = ProbeNode::make();
    Node* fresh = ProbeNode::make();
    run(early, 5.0f, "e");
    ProbeAction* trigger = run(middle, 5.0f, "m");
    bool fired = false;
    trigger->onUpdate = [&]()
    {
        if (fired)
        {
            return;
        }
        fired = true;
        run(early, 5.0f, "early2");
        run(fresh, 5.0f, "fresh");
        run(middle, 5.0f, "middle2");
    };

    manager->update(0.1f);
    Log expected = {"e update 0.0",       "e isDone",       "m update 0.0",     "m isDone",
                    "middle2 update 0.0", "middle2 isDone", "fresh update 0.0", "fresh isDone"};
    EXPECT_EQ(log, expected);
    for (Node* node : {early, middle, fresh})
    {
        manager->removeAllActionsFromTarget(node);
        node->release();
    }
}

TEST_F(ActionManagerTest, PausedEntryStartsTheActionButDoesNotStepItUntilResumed)
{
    Node* node = ProbeNode::make();
    ProbeAction* action = run(node, 1.0f, "a", true);
    // Adding starts the action straight away even when paused: its target is set before any
    // update.
    EXPECT_EQ(action->getTarget(), node);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());

    // A second add keeps the entry's flag whatever it asks for.
    run(node, 1.0f, "b", false);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());

    // Both actions begin at 0.0 after resuming, so the paused frames were not counted.
    manager->resumeTarget(node);
    manager->update(0.1f);
    Log expected = {"a update 0.0", "a isDone", "b update 0.0", "b isDone"};
    EXPECT_EQ(log, expected);
    manager->removeAllActionsFromTarget(node);
    node->release();
}

TEST_F(ActionManagerTest, PausingANodeWithoutActionsIsNotRemembered)
{
    Node* node = ProbeNode::make();
    // There is no entry to mark yet, so nothing is stored and the paused argument of the later add
    // decides.
    manager->pauseTarget(node);
    run(node, 1.0f, "a", false);
    manager->update(0.1f);
    EXPECT_EQ(log, Log({"a update 0.0", "a isDone"}));
    manager->removeAllActionsFromTarget(node);
    node->release();
}

TEST_F(ActionManagerTest, TagLookupsAndRemovalTakeTheFirstMatchInOrderOfAddition)
{
    Node* node = ProbeNode::make();
    ProbeAction* first = run(node, 1.0f, "first");
    ProbeAction* second = run(node, 1.0f, "second");
    first->setTag(7);
    second->setTag(7);

    EXPECT_EQ(manager->getActionByTag(7, node), first);
    manager->removeActionByTag(7, node);
    // The manager held the sole reference, so first dangles from here on. Removal logs no stop
    // line.
    EXPECT_EQ(log, Log({"first destroyed"}));
    EXPECT_EQ(manager->getActionByTag(7, node), second);
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);
    manager->removeActionByTag(8, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u);
    manager->removeAllActionsFromTarget(node);
    node->release();
}

TEST_F(ActionManagerTest, RemoveActionLooksOnlyInTheEntryOfTheLastTarget)
{
    Node* holder = ProbeNode::make();
    Node* other = ProbeNode::make();
    ProbeAction* action = run(holder, 1.0f, "a");
    // This changes the target stored in the action, while the manager still files it under holder.
    // removeAction() goes by the action's target, finds no entry for other and removes nothing.
    action->startWithTarget(other);

    manager->removeAction(action);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(holder), 1u);

    // Pointing the action back at holder makes the same call succeed.
    action->startWithTarget(holder);
    manager->removeAction(action);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(holder), 0u);
    EXPECT_EQ(log, Log({"a destroyed"}));
    holder->release();
    other->release();
}

TEST_F(ActionManagerTest, NullAndUnknownArgumentsAreIgnored)
{
    Node* node = ProbeNode::make();
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    // The node exists but was never given an action, so it is as unknown to the manager as a null
    // one.
    manager->removeAllActionsFromTarget(node);
    manager->removeActionByTag(1, node);
    manager->pauseTarget(nullptr);
    EXPECT_EQ(manager->getActionByTag(1, nullptr), nullptr);
    manager->update(0.1f);
    node->release();
}

TEST_F(ActionManagerTest, AnActionKeepsItsNodeAliveUntilItsLastActionIsRemoved)
{
    ProbeNode* node = ProbeNode::make(&log, "n");
    run(node, 1.0f, "a");
    run(node, 1.0f, "b");
    node->release();
    EXPECT_TRUE(log.empty());

    // Neither action was given a tag, and -1 matches such actions, so each call takes the oldest
    // one left. After a is gone the node is still held through b; the second removal frees both.
    manager->removeActionByTag(-1, node);
    EXPECT_EQ(log, Log({"a destroyed"}));
    manager->removeActionByTag(-1, node);
    EXPECT_EQ(log, Log({"a destroyed", "b destroyed", "n node destroyed"}));
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEveryActionAndNode)
{
    ProbeNode* node = ProbeNode::make(&log, "n");
    run(node, 1.0f, "a");
    node->release();
    manager->release();
    // TearDown releases whatever manager points to, so the destroyed one must be replaced.
    manager = new ActionManager();
    EXPECT_EQ(log, Log({"a destroyed", "n node destroyed"}));
}

} // namespace
