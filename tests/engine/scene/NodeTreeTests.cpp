/*
 * Checks the tree side of a node: how children are ordered, found, added and removed, how enter
 * and exit travel through the tree, and what happens when a callback changes the tree during such
 * a walk. Probes write their events into a shared log, and the tests compare that log as a whole,
 * so the order of events matters as much as their presence. Tests that expect a \"destroyed\"
 * entry first clear the autorelease pool, because its reference would otherwise keep the node
 * alive after removal. They retain the parent beforehand for the same reason.
 */
#include <string>
#include <vector>

#include "NodeProbe.h"

namespace
{

using engine::Node;
using nodetest::Log;
using nodetest::NodeTest;
using nodetest::Probe;

// Reads the list as it stands and does not sort it, so a test can see the order both before and
// after a sort.
std::vector<std::string> childNames(Node* parent)
{
    std::vector<std::string> names;
    for (Node* child : parent->getChildren())
    {
        names.push_back(child->getName());
    }
    return names;
}

using NodeTree = NodeTest;

TEST_F(NodeTree, ChildrenSortByLocalZOrderThenByArrivalWhenTheListIsSorted)
{
    Node* parent = Node::create();
    parent->addChild(Probe::make("a"), 1);
    parent->addChild(Probe::make("b"), -1);
    parent->addChild(Probe::make("c"), 0);
    parent->addChild(Probe::make("d"), 1);
    parent->addChild(Probe::make("e"), -1);

    // Lookups see the order of addition until the next sort.
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    parent->sortAllChildren();
    // The z of -1 comes first with b before e, as they were added, then c with 0, then a and d
    // with 1.
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b", "e", "c", "a", "d"}));
}

TEST_F(NodeTree, ReorderWithTheSameZMovesBehindEqualSiblingsButSetLocalZOrderWithTheSameValueDoesNothing)
{
    Node* parent = Node::create();
    Node* a = Probe::make("a");
    Node* b = Probe::make("b");
    Node* c = Probe::make("c");
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    parent->addChild(c, 0);
    parent->sortAllChildren();

    // The value does not change, so the child gets no new arrival number and keeps its place in
    // front of b and c.
    a->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b", "c"}));

    // Unlike the setter, this hands out a new arrival number even for the same z, so a now sorts
    // behind its equals.
    parent->reorderChild(a, 0);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b", "c", "a"}));

    b->setLocalZOrder(5);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(NodeTree, OrderOfArrivalIsHandedOutByEveryAddAndReorderInIncreasingSteps)
{
    Node* parent = Node::create();
    Node* never = Node::create();
    // 0 stands for a node that has not been added to a parent; the numbers handed out start at 1.
    EXPECT_EQ(never->getOrderOfArrival(), 0);
    EXPECT_GE(Node::getGlobalOrderOfArrival(), 1);

    Node* a = Node::create();
    Node* b = Node::create();
    // The counter is shared by all nodes and other tests advance it, so the test compares with the
    // next number and not with fixed ones.
    const int next = Node::getGlobalOrderOfArrival();
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_EQ(a->getOrderOfArrival(), next);
    EXPECT_EQ(b->getOrderOfArrival(), next + 1);
    parent->reorderChild(a, 3);
    // The two adds took next and next + 1, and the reorder took a third number. The old number of
    // the node is not used again.
    EXPECT_EQ(a->getOrderOfArrival(), next + 2);
    EXPECT_EQ(a->getLocalZOrder(), 3);
}

struct AddCase
{
    const char* label;
    int form; // 0 addChild(c), 1 addChild(c, z), 2 addChild(c, z, tag), 3 addChild(c, z, name)
    int expectedTag;
    const char* expectedName;
    int expectedZ;
};

class NodeAddForms : public NodeTest, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(NodeAddForms, ShortFormsKeepTheTagAndTheNamedFormLeavesIt)
{
    const AddCase& c = GetParam();
    Node* parent = Node::create();
    Node* child = Node::create();
    // Tag, name and z all get a value beforehand, which shows what each form overwrites and what
    // it leaves alone.
    child->setTag(11);
    child->setName("own");
    child->setLocalZOrderValue(4);
    switch (c.form)
    {
    case 0:
        // This form has no z argument, so the child's own z of 4 must survive. The other forms
        // replace it with 2.
        parent->addChild(child);
        break;
    case 1:
        parent->addChild(child, 2);
        break;
    case 2:
        parent->addChild(child, 2, 99);
        break;
    default:
        parent->addChild(child, 2, std::string("given"));
        break;
    }
    EXPECT_EQ(child->getTag(), c.expectedTag);
    EXPECT_EQ(child->getName(), c.expectedName);
    EXPECT_EQ(child->getLocalZOrder(), c.expectedZ);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(parent->getChildByName(c.expectedName), child);
}

// The label becomes part of the test's name, so each one must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, NodeAddForms,
                         ::testing::Values(AddCase{"child", 0, 11, "own", 4},
                                           AddCase{"childZ", 1, 11, "own", 2},
                                           AddCase{"childZTag", 2, 99, "own", 2},
                                           AddCase{"childZName", 3, 11, "given", 2}),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return info.param.label; });

TEST_F(NodeTree, LookupsFindTheFirstDirectChildOnly)
{
    Node* parent = Node::create();
    Node* untagged = Node::create();
    Node* tagged = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(tagged, 0, 3);
    parent->addChild(untagged);
    tagged->addChild(grandchild, 0, 4);
    grandchild->setName("deep");

    // A node that was given no tag answers to -1, so -1 cannot serve as a tag of one's own.
    EXPECT_EQ(parent->getChildByTag(-1), untagged);
    EXPECT_EQ(parent->getChildByTag(3), tagged);
    // Tag 4 and the name \"deep\" belong to a grandchild, which these lookups do not reach.
    EXPECT_EQ(parent->getChildByTag(4), nullptr);
    EXPECT_EQ(parent->getChildByName("deep"), nullptr);
    EXPECT_EQ(parent->getChildByName(""), untagged);
}

TEST_F(NodeTree, RejectsNullChildrenAndChildrenThatAlreadyHaveAParent)
{
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(nullptr);
    first->addChild(child);
    // A child that has a parent is refused, even by that same parent, so it cannot appear in the
    // list twice. To move a node it has to be removed first.
    first->addChild(child);
    second->addChild(child);
    // This node has no parent, so the rule about existing parents does not cover the case; adding
    // a node to itself has to be refused separately.
    first->addChild(first);
    EXPECT_EQ(first->getChildrenCount(), 1u);
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), first);
}

TEST_F(NodeTree, EnterRunsParentFirstAndMarksItRunningOnlyAfterItsChildren)
{
    Probe* parent = Probe::make("p", &log);
    Probe* child = Probe::make("c", &log);
    parent->addChild(child);
    bool runningInCallback = true;
    // The callback runs inside the parent's onEnter, after the parent's own entry and before its
    // children enter.
    parent->setOnEnterCallback(
        [&]()
        {
            log.push_back("p callback");
            runningInCallback = parent->isRunning();
        });

    parent->onEnter();
    EXPECT_EQ(log, (Log{"p enter", "p callback", "c enter"}));
    // The parent is marked as running last, so code in the callback or in a child's onEnter still
    // sees it as not running.
    EXPECT_FALSE(runningInCallback);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());

    log.clear();
    parent->onExit();
    // Exit goes from parent to child as well, and afterwards neither is running.
    EXPECT_EQ(log, (Log{"p exit", "c exit"}));
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeTree, AddingToARunningParentEntersTheChildAndFinishesItsTransitionOnlyIfTheParentsHasFinished)
{
    Probe* parent = Probe::make("p");
    parent->onEnter();

    Probe* early = Probe::make("early", &log);
    // The parent has entered but its transition has not finished, so the child enters at once and
    // gets no enterFinished yet.
    parent->addChild(early);
    EXPECT_EQ(log, (Log{"early enter (parent running)"}));
    EXPECT_TRUE(early->isRunning());

    parent->onEnterTransitionDidFinish();
    log.clear();
    Probe* late = Probe::make("late", &log);
    // Now the parent's transition is over, and nobody will announce it again, so addChild has to
    // deliver both events to the newcomer.
    parent->addChild(late);
    EXPECT_EQ(log, (Log{"late enter (parent running)", "late enterFinished"}));
    parent->onExit();
}

TEST_F(NodeTree, RemovingFromARunningParentExitsBeforeReleasingAndFromAnIdleParentDoesNeither)
{
    Probe* parent = Probe::make("p");
    parent->retain();
    parent->addChild(Probe::make("idle", &log));
    // Leaves the parent's reference as the only one to the child, so the removal destroys it on
    // the spot and the log can show it.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    parent->removeChildByName("idle", false);
    // The child never ran, so there is no exit to report, and false leaves out the cleanup.
    EXPECT_EQ(log, (Log{"idle destroyed"}));

    log.clear();
    parent->addChild(Probe::make("live", &log));
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    parent->onEnter();
    log.clear();
    parent->removeChildByName("live", true);
    // The child has to be out of the running state and cleaned up before its last reference goes,
    // since these steps still call into it.
    EXPECT_EQ(log, (Log{"live exitStart", "live exit", "live cleanup", "live destroyed"}));
    parent->onExit();
    parent->release();
}

TEST_F(NodeTree, RemoveAllChildrenExitsAndCleansEveryChildInOrderThenReleasesThem)
{
    Probe* parent = Probe::make("p");
    parent->retain();
    parent->addChild(Probe::make("a", &log));
    parent->addChild(Probe::make("b", &log));
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    parent->onEnter();
    log.clear();
    parent->removeAllChildren();
    // Two passes: every child exits and is cleaned up in list order, and only then are they
    // released. A child can therefore still reach its siblings while it leaves.
    EXPECT_EQ(log, (Log{"a exitStart", "a exit", "a cleanup", "b exitStart", "b exit", "b cleanup",
                        "a destroyed", "b destroyed"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
    parent->release();
}

TEST_F(NodeTree, RemovalOfStrangersAndParentlessNodesDoesNothing)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* stranger = Node::create();
    parent->addChild(child, 0, 1);
    // None of these four calls finds anything to remove, and each must leave the one child in
    // place.
    parent->removeChild(stranger);
    parent->removeChildByTag(2);
    parent->removeChildByName("nobody");
    stranger->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    child->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(NodeTree, GetSceneIsNullForDetachedNodesAndForTreesNotRootedInAScene)
{
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    // Having no parent does not make a plain node a scene: the root reports null for itself too.
    EXPECT_EQ(root->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), nullptr);
}

TEST_F(NodeTree, DescriptionHasTheTagAndNoClosingBracket)
{
    Node* node = Node::create();
    node->setTag(7);
    // The text is compared exactly, so adding the closing bracket would fail here.
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 7");
}

TEST_F(NodeTree, UserObjectIsRetainedAndReleasedWhenReplaced)
{
    Node* node = Node::create();
    Node* object = Node::create();
    node->setUserObject(object);
    // One reference is held by the pool and one by the node.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    // Setting the same object again must not add a reference; a count of 3 would be a leak.
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

class Enumerate : public NodeTest
{
protected:
    void SetUp() override
    {
        // root
        //   item1: sub1, sub2 (sub2 has leaf)
        //   item22
        //   xitem3
        //   pane: item4
        root = Node::create();
        Node* item1 = named("item1", root);
        named("sub1", item1);
        named("leaf", named("sub2", item1));
        named("item22", root);
        named("xitem3", root);
        named("item4", named("pane", root));
    }

    // Returns the new node so that calls can be nested, as for the leaf under sub2.
    Node* named(const std::string& name, Node* parent)
    {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node);
        return node;
    }

    // The default limit of 100 is far above the eight nodes below the root, so the search runs to
    // its end unless a test asks for less.
    std::vector<std::string> find(const std::string& path, size_t stopAfter = 100)
    {
        std::vector<std::string> found;
        root->enumerateChildren(path,
                                [&](Node* node)
                                {
                                    found.push_back(node->getName());
                                    // Returning true ends the search. With stopAfter 1 the first
                                    // match is recorded and nothing more is visited.
                                    return found.size() >= stopAfter;
                                });
        return found;
    }

    // Owned by the autorelease pool alone, so a test that clears the pool must retain it first.
    Node* root = nullptr;
};

TEST_F(Enumerate, PathsMatchByLevelAndWholeName)
{
    struct Case
    {
        const char* path;
        std::vector<std::string> expected;
    };
    // The results are compared in the order in which they are found. A path of several levels
    // reports the node at its last level, and xitem3 is absent from the item searches because the
    // whole name has to match.
    const Case cases[] = {
        {"item[[:digit:]]+", {"item1", "item22"}}, // a letter in front does not match
        {"item4", {}},                             // only direct children
        {"item1/sub[[:digit:]]", {"sub1", "sub2"}},
        {"pane/item4", {"item4"}},
        {"//item[[:digit:]]+", {"item1", "item22", "item4"}},
        {"//leaf", {"leaf"}},
        {"//sub2/leaf", {"leaf"}},
        {"sub1/..", {"sub1"}}, // "/.." puts an any-alphanumeric level in front
        {"//sub1/..", {"sub1"}},
        {"[", {}}, // an invalid expression matches nothing
        {"", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(find(c.path), c.expected) << c.path;
    }
}

TEST_F(Enumerate, RecursiveSearchNeverReturnsTheStartNodeAndStopsAtTheFirstTrue)
{
    // Gives the start node a name that the path would match, so the empty result shows that it is
    // left out of its own search.
    root->setName("root");
    EXPECT_EQ(find("//root"), std::vector<std::string>{});
    // The full search finds item1, item22 and item4; here it stops after the first.
    EXPECT_EQ(find("//item[[:digit:]]+", 1), std::vector<std::string>{"item1"});
}

} // namespace

namespace
{

using engine::Node;
using nodetest::Log;
using nodetest::NodeTest;
using nodetest::Probe;

using NodeTreeReentry = NodeTest;

TEST_F(NodeTreeReentry, ChildThatRemovesItselfOnExitIsNotFreedUnderItsOwnCallAndItsSiblingStillExits)
{
    Probe* parent = Probe::make("p");
    parent->retain();
    Probe* leaving = Probe::make("leaving", &log);
    Probe* sibling = Probe::make("sibling", &log);
    parent->addChild(leaving);
    parent->addChild(sibling);
    // The removal happens while the parent is still walking its children in onExit.
    leaving->setOnExitCallback([leaving]() { leaving->removeFromParent(); });
    // From here on the parent holds the only reference, so the removal in the callback gives up
    // the child's last owner. The walk must hold its own until the child's onExit has returned.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    parent->onEnter();
    log.clear();

    parent->onExit();
    // The exit is logged once, although removeFromParent runs inside it. The child is destroyed
    // before the sibling's turn, and the sibling must not be skipped because the list became
    // shorter.
    EXPECT_EQ(log, (Log{"leaving exit", "leaving cleanup", "leaving destroyed", "sibling exit"}));
    EXPECT_FALSE(sibling->isRunning());
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    parent->release();
}

TEST_F(NodeTreeReentry, ChildThatRemovesASiblingOnEnterLeavesAConsistentTree)
{
    Probe* parent = Probe::make("p");
    parent->retain();
    Probe* first = Probe::make("first", &log);
    Probe* victim = Probe::make("victim", &log);
    Probe* last = Probe::make("last", &log);
    parent->addChild(first);
    parent->addChild(victim);
    parent->addChild(last);
    // At this point the victim is still waiting for its turn to enter, so the walk would reach a
    // freed node if it relied on the old list alone.
    first->setOnEnterCallback([parent]() { parent->removeChildByName("victim"); });
    engine::PoolManager::getInstance()->getCurrentPool()->clear();

    parent->onEnter();
    // The victim never entered, so it is cleaned up and destroyed without an enter or an exit. The
    // last child still gets its turn.
    EXPECT_EQ(log, (Log{"first enter", "victim cleanup", "victim destroyed", "last enter"}));
    EXPECT_TRUE(last->isRunning());
    parent->onExit();
    parent->release();
}

TEST_F(NodeTreeReentry, RemoveAllChildrenSurvivesAChildThatLeavesOnItsOwnDuringExit)
{
    Probe* parent = Probe::make("p");
    parent->retain();
    Probe* leaving = Probe::make("leaving", &log);
    parent->addChild(leaving);
    parent->addChild(Probe::make("other", &log));
    // The child takes itself out while removeAllChildren is making it exit, so both try to remove
    // the same node.
    leaving->setOnExitCallback([leaving]() { leaving->removeFromParent(); });
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    parent->onEnter();
    log.clear();

    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Only the final entry is fixed; the order of the other events is left open.
    EXPECT_EQ(log.back(), "other destroyed");
    parent->onExit();
    parent->release();
}

} // namespace
