/*
 * Builds a tree of 73 nodes, visits it once, then moves, scales and reorders nodes and checks that
 * a second visit makes no allocation. What the first visit allocates is left out, as the counter
 * does not exist yet.
 */
#include "NodeProbe.h"
#include "support/AllocationCounter.h"

namespace
{

using engine::Mat4;
using engine::Node;
using engine::Vec2;

using NodeVisitAllocation = nodetest::NodeTest;

TEST_F(NodeVisitAllocation, AFrameOfVisitingAllocatesNothingEvenWhenNodesMoveAndReorder)
{
    Node* root = Node::create();
    Node* moving = nullptr;
    Node* reordered = nullptr;
    for (int i = 0; i < 8; ++i)
    {
        Node* branch = Node::create();
        root->addChild(branch, i % 3 - 1);
        for (int j = 0; j < 8; ++j)
        {
            Node* leaf = Node::create();
            branch->addChild(leaf, j % 2 == 0 ? -j : j);
            moving = leaf;
        }
        reordered = branch;
    }
    root->visit(nullptr, Mat4::IDENTITY, 0);

    moving->setPosition(Vec2(3, 4));
    root->setScale(2.0f);
    reordered->setLocalZOrder(-5);
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    // Created after the three changes, so that their own allocations stay out of the count.
    qxtest::AllocationCounter counter;
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
