/*
 * Checks how a ProtectedNode keeps a second child list beside the normal one: draw order,
 * life-cycle calls, removal, colour, opacity and camera mask. Probes write each draw and
 * life-cycle call into the fixture's log, and a Holder parent adds its own draw, so most tests act
 * on the holder and then compare the log as one exact sequence. Nodes are autoreleased, so a test
 * that counts references or expects a destruction retains what it needs and clears the pool
 * itself. No window or renderer is involved.
 */
#include "engine/scene/ProtectedNode.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using engine::Node;
using engine::ProtectedNode;
using Log = std::vector<std::string>;

// Records draws and life-cycle calls under its name.
class Probe : public Node
{
public:
    // The z given here is the probe's own value, set before it has a parent; an add call that
    // names a z replaces it. The caller gets an autoreleased node and must retain it to use it
    // after the pool is cleared.
    static Probe* make(const std::string& name, Log* log, int z = 0)
    {
        auto* node = new Probe();
        node->setName(name);
        node->setLocalZOrderValue(z);
        node->_log = log;
        node->autorelease();
        return node;
    }
    // The Node part outlives this body, so getName() still works when the last entry is written.
    ~Probe() override { record("destroyed"); }

    void draw(engine::Renderer*, const engine::Mat4&, uint32_t) override { record("draw"); }
    void onEnter() override
    {
        // Each override logs first and then calls Node, which keeps the running state right and
        // passes the call on to children.
        record("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("enterFinished");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("exit");
        Node::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Node::cleanup();
    }

    Log* _log = nullptr;

private:
    void record(const std::string& what)
    {
        // A probe built without make() has no log until one is assigned, as with the SelfRemover
        // below.
        if (_log != nullptr)
        {
            _log->push_back(getName() + " " + what);
        }
    }
};

// Parent under test. Its draw entry marks where the node itself comes between its children; its
// life-cycle calls are not logged, so those sequences hold children's entries alone.
class Holder : public ProtectedNode
{
public:
    static Holder* make(Log* log)
    {
        auto* node = new Holder();
        node->init();
        node->_log = log;
        node->autorelease();
        return node;
    }
    // Uses the log without a null check, so a Holder has to come from make() with a real log.
    void draw(engine::Renderer*, const engine::Mat4&, uint32_t) override { _log->push_back("self draw"); }

private:
    Log* _log = nullptr;
};

class ProtectedNodeTest : public ::testing::Test
{
protected:
    // Probes freed here still write "destroyed" into the log. The pool has to be emptied while the
    // fixture, which owns the log, is alive.
    void TearDown() override { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The null renderer is fine because both draw overrides ignore their arguments.
    static void visit(Node* root) { root->visit(nullptr, engine::Mat4::IDENTITY, 0); }

    Log log;
};

// The two lists are not merged by z. Below zero the normal children go first and the protected
// ones second, then the node draws itself, then protected and finally normal children from zero
// up. That is why "normal+1" comes after "protected+2" despite its lower z.
TEST_F(ProtectedNodeTest, DrawsProtectedChildrenAroundTheNormalOnesByZOrder)
{
    Holder* holder = Holder::make(&log);
    holder->addChild(Probe::make("normal+1", &log), 1);
    holder->addChild(Probe::make("normal-1", &log), -1);
    holder->addProtectedChild(Probe::make("protected+2", &log), 2);
    holder->addProtectedChild(Probe::make("protected0", &log), 0);
    holder->addProtectedChild(Probe::make("protected-1", &log), -1);

    visit(holder);

    EXPECT_EQ(log, (Log{"normal-1 draw", "protected-1 draw", "self draw", "protected0 draw",
                        "protected+2 draw", "normal+1 draw"}));
}

// Reordering gives a child a new place in the arrival order even when its z stays 3, so a, b, c
// becomes b, c, a. Moving c to -5 then puts it in front: c, b, a.
TEST_F(ProtectedNodeTest, EqualZKeepsArrivalOrderAndReorderMovesBehindEqualSiblings)
{
    Holder* holder = Holder::make(&log);
    Probe* a = Probe::make("a", &log);
    Probe* b = Probe::make("b", &log);
    Probe* c = Probe::make("c", &log);
    holder->addProtectedChild(a, 3);
    holder->addProtectedChild(b, 3);
    holder->addProtectedChild(c, 3);
    holder->sortAllProtectedChildren();
    EXPECT_EQ(holder->getProtectedChildren(), (std::vector<Node*>{a, b, c}));

    holder->reorderProtectedChild(a, 3);
    holder->sortAllProtectedChildren();
    EXPECT_EQ(holder->getProtectedChildren(), (std::vector<Node*>{b, c, a}));
    holder->reorderProtectedChild(c, -5);
    holder->sortAllProtectedChildren();
    EXPECT_EQ(holder->getProtectedChildren(), (std::vector<Node*>{c, b, a}));
    EXPECT_EQ(c->getLocalZOrder(), -5);
}

// Both kinds of child report the holder as their parent, so the parent pointer cannot tell them
// apart. Passing the hidden child to removeChild() must therefore change nothing, and neither may
// removing all normal children.
TEST_F(ProtectedNodeTest, NormalChildOperationsNeverSeeProtectedChildren)
{
    Holder* holder = Holder::make(&log);
    Probe* normal = Probe::make("normal", &log);
    Probe* hidden = Probe::make("hidden", &log);
    holder->addChild(normal, 0, 7);
    holder->addProtectedChild(hidden, 0, 9);

    EXPECT_EQ(holder->getChildByTag(9), nullptr);
    EXPECT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_EQ(holder->getProtectedChildByTag(9), hidden);
    EXPECT_EQ(holder->getProtectedChildByTag(7), nullptr);
    EXPECT_EQ(hidden->getParent(), holder);
    EXPECT_EQ(hidden->getTag(), 9);

    holder->removeChild(hidden);
    holder->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(holder->getChildrenCount(), 0u);
    ASSERT_EQ(holder->getProtectedChildren().size(), 1u);
    EXPECT_EQ(holder->getProtectedChildren()[0], hidden);
    EXPECT_EQ(hidden->getParent(), holder);
}

// Without a z argument p keeps its 4; with one, q goes from 0 to -2. Neither form touches the tag.
TEST_F(ProtectedNodeTest, ShortAddFormsKeepTheChildsOwnZAndTag)
{
    Holder* holder = Holder::make(&log);
    Probe* p = Probe::make("p", &log, 4);
    p->setTag(21);
    holder->addProtectedChild(p);
    EXPECT_EQ(p->getLocalZOrder(), 4);
    EXPECT_EQ(p->getTag(), 21);

    Probe* q = Probe::make("q", &log);
    q->setTag(22);
    holder->addProtectedChild(q, -2);
    EXPECT_EQ(q->getLocalZOrder(), -2);
    EXPECT_EQ(q->getTag(), 22);
    EXPECT_GT(q->getOrderOfArrival(), p->getOrderOfArrival());
}

// Three refusals: null, a child owned by another node, and the holder itself. The holder has no
// parent, so the parent check alone would let it through.
TEST_F(ProtectedNodeTest, RefusesNullChildrenAndChildrenThatAlreadyHaveAParent)
{
    Holder* holder = Holder::make(&log);
    Holder* other = Holder::make(&log);
    Probe* p = Probe::make("p", &log);
    other->addChild(p);

    holder->addProtectedChild(nullptr);
    holder->addProtectedChild(p);
    holder->addProtectedChild(holder);
    EXPECT_TRUE(holder->getProtectedChildren().empty());
    EXPECT_EQ(p->getParent(), other);
}

// The life-cycle methods are called by hand in the order a scene change uses. In each phase the
// normal child is told before the protected one.
TEST_F(ProtectedNodeTest, ProtectedChildrenEnterAndExitWithTheNodeAfterTheNormalOnes)
{
    Holder* holder = Holder::make(&log);
    holder->addChild(Probe::make("normal", &log));
    holder->addProtectedChild(Probe::make("protected", &log));
    EXPECT_TRUE(log.empty()) << "nothing enters while the node is stopped";

    holder->onEnter();
    holder->onEnterTransitionDidFinish();
    holder->onExitTransitionDidStart();
    holder->onExit();
    holder->cleanup();

    EXPECT_EQ(log, (Log{"normal enter", "protected enter", "normal enterFinished", "protected enterFinished",
                        "normal exitStart", "protected exitStart", "normal exit", "protected exit",
                        "normal cleanup", "protected cleanup"}));
}

TEST_F(ProtectedNodeTest, ChildAddedToARunningNodeEntersAtOnce)
{
    Holder* holder = Holder::make(&log);
    holder->onEnter();
    holder->addProtectedChild(Probe::make("early", &log));
    EXPECT_EQ(log, (Log{"early enter"})) << "transition not finished yet";

    log.clear();
    // This also reaches "early", whose entry is cleared so that the next check sees the late
    // child's calls alone.
    holder->onEnterTransitionDidFinish();
    log.clear();
    holder->addProtectedChild(Probe::make("late", &log));
    EXPECT_EQ(log, (Log{"late enter", "late enterFinished"}));
    // Takes the holder out of the running state before the pool frees it.
    holder->onExit();
}

TEST_F(ProtectedNodeTest, RemovalExitsWhenRunningCleansWhenAskedAndIgnoresStrangers)
{
    Holder* holder = Holder::make(&log);
    Probe* keep = Probe::make("keep", &log);
    Probe* dropped = Probe::make("dropped", &log);
    Probe* stranger = Probe::make("stranger", &log);
    keep->retain();
    dropped->retain();
    holder->addProtectedChild(keep, 0, 1);
    holder->addProtectedChild(dropped, 0, 2);
    holder->onEnter();
    log.clear();

    holder->removeProtectedChild(stranger);
    holder->removeProtectedChildByTag(99);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(holder->getProtectedChildren().size(), 2u);

    // Without cleanup the child gets just the two exit calls. Its count goes from 1 at creation to
    // 2 by retain() and 3 by the add, then back to 2 as the holder lets go.
    holder->removeProtectedChildByTag(2, false);
    EXPECT_EQ(log, (Log{"dropped exitStart", "dropped exit"}));
    EXPECT_EQ(dropped->getParent(), nullptr);
    EXPECT_EQ(dropped->getReferenceCount(), 2u) << "ours and the pool's";

    log.clear();
    holder->removeProtectedChild(keep, true);
    EXPECT_EQ(log, (Log{"keep exitStart", "keep exit", "keep cleanup"}));
    EXPECT_TRUE(holder->getProtectedChildren().empty());
    holder->onExit();
    keep->release();
    dropped->release();
}

TEST_F(ProtectedNodeTest, RemoveAllExitsEachInOrderThenReleasesThem)
{
    Holder* holder = Holder::make(&log);
    // Clearing the pool below would otherwise free the holder. After that clear the holder has the
    // sole reference to a and b, so their destruction shows as soon as it drops them.
    holder->retain();
    holder->addProtectedChild(Probe::make("a", &log));
    holder->addProtectedChild(Probe::make("b", &log));
    holder->onEnter();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();

    // Both destructions come after the last cleanup: the children stay alive until every one of
    // them has been told.
    holder->removeAllProtectedChildren();
    EXPECT_EQ(log, (Log{"a exitStart", "a exit", "a cleanup", "b exitStart", "b exit", "b cleanup",
                        "a destroyed", "b destroyed"}));
    EXPECT_TRUE(holder->getProtectedChildren().empty());
    holder->onExit();
    holder->release();
}

// The exit loop must keep a child alive until its own onExit() returns, and still reach the
// siblings when the list shrinks under it.
TEST_F(ProtectedNodeTest, ChildThatRemovesItselfDuringExitIsNotFreedUnderItsOwnCall)
{
    class SelfRemover : public Probe
    {
    public:
        void onExit() override
        {
            // Runs first because the removal clears the parent and may drop the last lasting
            // reference to this object.
            Probe::onExit();
            static_cast<ProtectedNode*>(getParent())->removeProtectedChild(this);
        }
    };
    Holder* holder = Holder::make(&log);
    holder->retain();
    auto* leaver = new SelfRemover();
    leaver->setName("leaver");
    leaver->_log = &log;
    holder->addProtectedChild(leaver);
    // Leaves the holder's reference as the sole one: 1 from new, 2 after the add, 1 again here.
    leaver->release();
    holder->addProtectedChild(Probe::make("stayer", &log));
    holder->onEnter();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();

    holder->onExit();
    // The removal sends no second exit, since the child is already leaving. "destroyed" precedes
    // "stayer exit", so the loop's hold on a child ends before the next one's turn.
    EXPECT_EQ(log, (Log{"leaver exit", "leaver cleanup", "leaver destroyed", "stayer exit"}));
    ASSERT_EQ(holder->getProtectedChildren().size(), 1u);
    holder->release();
}

// A protected child follows colour and opacity changes with cascading off, while a normal one
// stays at 255 and white until cascading is switched on.
TEST_F(ProtectedNodeTest, ProtectedChildrenFollowTheNodesColourAndOpacityEvenWithoutCascading)
{
    Holder* holder = Holder::make(&log);
    Probe* normal = Probe::make("normal", &log);
    Probe* renderer = Probe::make("renderer", &log);
    holder->addChild(normal);
    holder->addProtectedChild(renderer);

    holder->setOpacity(128);
    holder->setColor(engine::Color3B(255, 0, 128));
    EXPECT_EQ(renderer->getDisplayedOpacity(), 128);
    EXPECT_EQ(renderer->getDisplayedColor(), engine::Color3B(255, 0, 128));
    EXPECT_EQ(normal->getDisplayedOpacity(), 255) << "normal children only follow a cascading node";
    EXPECT_EQ(normal->getDisplayedColor(), engine::Color3B::WHITE);

    holder->setCascadeOpacityEnabled(true);
    holder->setCascadeColorEnabled(true);
    EXPECT_EQ(normal->getDisplayedOpacity(), 128);
    EXPECT_EQ(normal->getDisplayedColor(), engine::Color3B(255, 0, 128));

    // Switching cascading off resets both children to full opacity and white; the holder's own 128
    // stays.
    holder->setCascadeOpacityEnabled(false);
    holder->setCascadeColorEnabled(false);
    EXPECT_EQ(normal->getDisplayedOpacity(), 255);
    EXPECT_EQ(renderer->getDisplayedOpacity(), 255);
    EXPECT_EQ(normal->getDisplayedColor(), engine::Color3B::WHITE);
    EXPECT_EQ(renderer->getDisplayedColor(), engine::Color3B::WHITE);
    EXPECT_EQ(holder->getDisplayedOpacity(), 128);
}

// The opacity is set before the child exists, so the add itself has to hand the 100 down.
TEST_F(ProtectedNodeTest, ChildAddedToACascadingNodeTakesItsLookAtOnce)
{
    Holder* holder = Holder::make(&log);
    holder->setCascadeOpacityEnabled(true);
    holder->setOpacity(100);
    Probe* p = Probe::make("p", &log);
    holder->addProtectedChild(p);
    EXPECT_EQ(p->getDisplayedOpacity(), 100);
}

TEST_F(ProtectedNodeTest, InvisibleNodeDrawsNothingAndDestructionReleasesProtectedChildren)
{
    Holder* holder = Holder::make(&log);
    holder->retain();
    Probe* p = Probe::make("p", &log);
    p->retain();
    holder->addProtectedChild(p);
    holder->setVisible(false);
    visit(holder);
    EXPECT_TRUE(log.empty());

    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    holder->release();
    // The probe outlives its holder, so its parent pointer must be cleared or it would dangle. The
    // count of 1 is the test's own retain().
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(log.empty()) << "no exit or cleanup on destruction";
    p->release();
}

} // namespace

namespace
{

// The mask travels down both lists, and reaches deep through inner's protected list. With false as
// second argument it stops at the node: parent becomes 2 and inner keeps 4.
TEST(ProtectedNodeCameraMask, ReachesProtectedChildrenAndTheirChildren)
{
    ProtectedNode* parent = ProtectedNode::create();
    ProtectedNode* inner = ProtectedNode::create();
    Node* deep = Node::create();
    Node* normal = Node::create();
    inner->addProtectedChild(deep);
    parent->addProtectedChild(inner);
    parent->addChild(normal);
    parent->setCameraMask(4);
    EXPECT_EQ(inner->getCameraMask(), 4);
    EXPECT_EQ(deep->getCameraMask(), 4);
    EXPECT_EQ(normal->getCameraMask(), 4);
    parent->setCameraMask(2, false);
    EXPECT_EQ(parent->getCameraMask(), 2);
    EXPECT_EQ(inner->getCameraMask(), 4);
    // This test has no fixture to empty the pool, so it does so itself.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
