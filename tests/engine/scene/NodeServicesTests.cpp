/*
 * Checks how opacity and colour pass from a node to its children, and how a node works with the
 * action manager, the scheduler and its components. The service tests step the manager or the
 * scheduler by hand, 0.1 at a time, so callbacks arrive at known points. They call onEnter and
 * onExit directly to switch a node between running and paused, and small subclasses count the
 * calls they receive. Exit pauses actions and timers while cleanup removes them, and several cases
 * turn on that difference.
 */
#include "NodeProbe.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/scene/Component.h"

namespace
{

using engine::Color3B;
using engine::Node;
using nodetest::NodeTest;
using nodetest::Probe;

using NodeColour = NodeTest;

TEST_F(NodeColour, CascadingOpacityMultipliesDownAndDisablingRestoresTheRealValues)
{
    Probe* parent = Probe::make("p");
    Probe* child = Probe::make("c");
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(200);
    EXPECT_EQ(child->getDisplayedOpacity(), 100); // 200 * 128 / 255 = 100.39, truncated
    EXPECT_EQ(child->getOpacity(), 200);

    // Switching the cascade off has to recompute the child at once, as no setter runs on it
    // afterwards. The parent goes on showing its own 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
}

TEST_F(NodeColour, CascadeReachesGrandchildrenOnlyThroughCascadingNodes)
{
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setCascadeOpacityEnabled(true);
    root->setOpacity(102);
    // The middle node's own opacity is still 255, so it shows 255 * 102 / 255 = 102. It does not
    // cascade yet, so the leaf stays at 255.
    EXPECT_EQ(middle->getDisplayedOpacity(), 102);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);

    // Setting the flag alone must push the value the middle node already displays, 102, down to
    // the leaf.
    middle->setCascadeOpacityEnabled(true);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 102);
}

TEST_F(NodeColour, DisablingColourCascadeWhitensChildrenAndKeepsTheParentsOwnDisplayedColour)
{
    Node* grand = Node::create();
    Probe* parent = Probe::make("p");
    Probe* child = Probe::make("c");
    grand->addChild(parent);
    parent->addChild(child);
    grand->setCascadeColorEnabled(true);
    grand->setColor(Color3B(255, 0, 255));
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 255));
    // Each channel is multiplied separately: 128 * 255 / 255 = 128, 255 * 0 / 255 = 0 and 255 *
    // 255 / 255 = 255.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 0, 255));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 255));

    const int updatesBefore = child->colorUpdates;
    parent->setCascadeColorEnabled(false);
    // The child loses the grandparent's tint along with the parent's: green goes from 0 back to
    // 255. The parent still takes its tint from the grandparent, so its own green stays 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 255, 255));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 0, 255));
    // A rise is enough here; the test leaves open how many updates one switch causes.
    EXPECT_GT(child->colorUpdates, updatesBefore);
}

TEST_F(NodeColour, NewChildTakesTheTintAndFadeOfACascadingParentAtOnce)
{
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(255, 128, 0));
    parent->setOpacity(51);
    Probe* child = Probe::make("c");
    child->setColor(Color3B(255, 255, 255));
    // Colour and opacity were set before the child existed in the tree, so addChild itself has to
    // apply them. The opacity becomes 255 * 51 / 255 = 51.
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
}

// Counts progress updates; used to see whether the node's actions are stepped.
class Counter : public engine::ActionInterval
{
public:
    // The first reference goes to the autorelease pool, so callers must not release the action
    // themselves.
    static Counter* create(float duration)
    {
        auto* action = new Counter();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    // A copy shares the duration but starts with fresh counters.
    Counter* clone() const override { return create(_duration); }
    Counter* reverse() const override { return nullptr; }
    void update(float t) override
    {
        ++updates;
        last = t;
    }
    int updates = 0;
    float last = -1;
};

class NodeServices : public NodeTest
{
protected:
    // A node that was given no manager of its own registers its actions here, so stepping this
    // object is what moves them.
    engine::ActionManager* actions() { return engine::Director::getInstance()->getActionManager(); }
    engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }
};

TEST_F(NodeServices, ActionOnANodeThatIsNotRunningWaitsUntilItEnters)
{
    Node* node = Node::create();
    Counter* counter = Counter::create(1.0f);
    // The action is registered and gets its target straight away, but it is held paused because
    // the node has not entered.
    node->runAction(counter);
    EXPECT_EQ(counter->getTarget(), node);
    actions()->update(0.1f);
    EXPECT_EQ(counter->updates, 0);

    node->onEnter();
    actions()->update(0.1f);
    EXPECT_EQ(counter->updates, 1);

    // Exit pauses the action without removing it: the count stays at 1, and the action is still
    // registered until cleanup.
    node->onExit();
    actions()->update(0.1f);
    EXPECT_EQ(counter->updates, 1);

    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(NodeServices, StopByTagAndLookupGoThroughTheManager)
{
    Node* node = Node::create();
    node->onEnter();
    Counter* tagged = Counter::create(1.0f);
    tagged->setTag(4);
    // This untagged action runs beside the tagged one, so the count of 1 after stopActionByTag
    // proves that only the tagged action went.
    node->runAction(Counter::create(1.0f));
    node->runAction(tagged);
    EXPECT_EQ(node->getActionByTag(4), tagged);
    node->stopActionByTag(4);
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    node->onExit();
}

class TimedNode : public Node
{
public:
    static TimedNode* create()
    {
        auto* node = new TimedNode();
        node->autorelease();
        return node;
    }
    void tick(float) { ++ticks; }
    // The base call must stay, because Node::update is what passes the step on to the components.
    void update(float delta) override
    {
        ++updates;
        Node::update(delta);
    }
    int ticks = 0;
    int updates = 0;
};

TEST_F(NodeServices, ScheduleOnceCallsOnceAfterTheDelayCountedWhileRunning)
{
    TimedNode* node = TimedNode::create();
    node->scheduleOnce(schedule_selector(TimedNode::tick), 1.0f);
    EXPECT_TRUE(node->isScheduled(schedule_selector(TimedNode::tick)));
    // Thirty steps of 0.1 make about 3 seconds, well past the 1 second delay, so a timer that
    // counted paused time would have fired.
    for (int i = 0; i < 30; ++i)
    {
        scheduler()->update(0.1f); // paused: the node is not running
    }
    EXPECT_EQ(node->ticks, 0);

    node->onEnter();
    // Again about three times the delay: a timer that repeated would show more than one tick.
    for (int i = 0; i < 30; ++i)
    {
        scheduler()->update(0.1f);
    }
    EXPECT_EQ(node->ticks, 1);
    node->onExit();
    node->cleanup();
}

TEST_F(NodeServices, UnscheduleWithNullIsIgnoredAndCleanupRemovesTimersAndUpdate)
{
    TimedNode* node = TimedNode::create();
    node->onEnter();
    node->schedule(schedule_selector(TimedNode::tick));
    node->scheduleUpdate();
    // The null selector must leave the timers in place; the loop below still sees ticks and
    // updates.
    node->unschedule(nullptr);
    for (int i = 0; i < 3; ++i)
    {
        scheduler()->update(0.1f);
    }
    const int ticks = node->ticks;
    // The number of ticks is left open, while the per-frame update must come exactly once per
    // step.
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(node->updates, 3);

    node->onExit();
    node->cleanup();
    // Entering again rules out that the timers are merely paused: the counts can stay the same
    // only if cleanup removed them.
    node->onEnter();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, ticks);
    EXPECT_EQ(node->updates, 3);
    EXPECT_FALSE(node->isScheduled(schedule_selector(TimedNode::tick)));
    node->onExit();
}

TEST_F(NodeServices, NodeDroppedWithoutCleanupLeavesNoTimerBehind)
{
    // A scheduler of the node's own: whatever the node leaves behind is all that it holds.
    auto* own = new engine::Scheduler();
    TimedNode* node = TimedNode::create();
    // This has to come before the scheduling calls, so that the update and the timer are
    // registered with this scheduler and not with the director's.
    node->setScheduler(own);
    node->retain();
    node->onEnter();
    node->scheduleUpdate();
    node->schedule(schedule_selector(TimedNode::tick));
    own->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    EXPECT_TRUE(node->isScheduled(schedule_selector(TimedNode::tick)));
    // The returned set is used as a probe for whether the scheduler still holds a target. The call
    // also pauses the node, so resumeTarget undoes that side effect.
    EXPECT_FALSE(own->pauseAllTargets().empty());
    own->resumeTarget(node);
    node->onExit();
    node->release();
    // The count was 1 from create and 2 after retain, then 1 after release. Clearing the pool
    // drops the last reference, so the node is destroyed here with its timers still registered.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(own->pauseAllTargets().empty());
    own->update(0.1f); // would call into the freed node if anything were left
    own->release();
}

TEST_F(NodeServices, ChildRemovedWithoutCleanupResumesItsActionsWhenItEntersAgain)
{
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);
    first->onEnter();
    second->onEnter();
    // The duration of 10 is far longer than the few steps taken, so the action cannot finish
    // during the test.
    Counter* counter = Counter::create(10.0f);
    child->runAction(counter);
    actions()->update(0.1f);
    EXPECT_EQ(counter->updates, 1);

    // Holds the child while it has no parent; the reference is given back once the second parent
    // owns it.
    child->retain();
    // Passing false skips cleanup, so the action stays with the manager, paused by the exit.
    first->removeChild(child, false);
    actions()->update(0.1f);
    EXPECT_EQ(counter->updates, 1);

    // The second parent is already running, so adding the child makes it enter and resumes the
    // action that was started under the first parent.
    second->addChild(child);
    child->release();
    actions()->update(0.1f);
    EXPECT_EQ(counter->updates, 2);
    second->removeAllChildren();
    first->onExit();
    second->onExit();
}

class NamedComponent : public engine::Component
{
public:
    static NamedComponent* create(const std::string& name)
    {
        auto* component = new NamedComponent();
        component->setName(name);
        component->autorelease();
        return component;
    }
    void onEnter() override { ++enters; }
    void onExit() override { ++exits; }
    void update(float) override { ++updates; }
    int enters = 0;
    int exits = 0;
    int updates = 0;
};

TEST_F(NodeServices, ComponentsAreKeptByNameAndUpdatedWithTheNode)
{
    Node* node = Node::create();
    NamedComponent* first = NamedComponent::create("move");
    NamedComponent* second = NamedComponent::create("move");
    EXPECT_FALSE(node->removeComponent("move"));
    EXPECT_TRUE(node->addComponent(first));
    // A name can be held once per node: the second component is refused and does not replace the
    // first.
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(node->getComponent("move"), first);
    EXPECT_EQ(first->getOwner(), node);
    // The node itself never entered; adding the component is enough to call its onEnter.
    EXPECT_EQ(first->enters, 1);

    // Disabling does not keep the component from being updated: the count still goes to 1.
    first->setEnabled(false);
    node->update(0.1f);
    EXPECT_EQ(first->updates, 1);

    EXPECT_TRUE(node->removeComponent(second)); // not stored, but the container exists
    EXPECT_TRUE(node->removeComponent("move"));
    EXPECT_EQ(first->exits, 1);
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_FALSE(node->removeComponent("move"));
}

TEST_F(NodeServices, RemovingAllComponentsStopsTheNodesUpdate)
{
    TimedNode* node = TimedNode::create();
    node->onEnter();
    node->addComponent(NamedComponent::create("a"));
    node->scheduleUpdate();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    // This also ends the update that the test scheduled itself, so a node that needs update for
    // other work must schedule it again.
    node->removeAllComponents();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

} // namespace

namespace
{

class SelfRemovingComponent : public engine::Component
{
public:
    static SelfRemovingComponent* create(const std::string& name, int* updates)
    {
        auto* component = new SelfRemovingComponent();
        component->setName(name);
        // The count lives with the caller, because the component may be gone by the time it is
        // read. The pointed-to int must outlive the component.
        component->_updates = updates;
        component->autorelease();
        return component;
    }
    void update(float) override
    {
        ++*_updates;
        // Removes every component of the owner, itself included, while the container is walking them.
        getOwner()->removeComponent("a");
        getOwner()->removeComponent("b");
    }

private:
    int* _updates = nullptr;
};

using NodeComponents = nodetest::NodeTest;

TEST_F(NodeComponents, ComponentsRemovedDuringTheUpdateWalkAreSkippedAndFreedSafely)
{
    int updates = 0;
    Node* owner = Node::create();
    // Keeps the owner alive when the pool is cleared below.
    owner->retain();
    owner->addComponent(SelfRemovingComponent::create("a", &updates));
    owner->addComponent(SelfRemovingComponent::create("b", &updates));
    // Only the owner's reference to each component is left now.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    owner->update(0.1f);
    // Whichever component is walked first removes the other before its turn, so the total is 1 and
    // not 2.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(owner->getComponent("a"), nullptr);
    EXPECT_EQ(owner->getComponent("b"), nullptr);
    owner->release();
}

} // namespace
