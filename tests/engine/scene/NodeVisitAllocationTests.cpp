#include <cstdlib>
#include <new>

#include "NodeProbe.h"

// Counts every allocation made through the global operator new of this test program.
namespace
{
long g_allocations = 0;
}

void* operator new(std::size_t size)
{
    ++g_allocations;
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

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
    const long before = g_allocations;
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(g_allocations - before, 0);
}

} // namespace
