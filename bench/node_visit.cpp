/*
 * Measures how long a scene tree takes to visit when nothing, the root or some of the leaves moved
 * since the last pass. The three benchmarks build the same tree through makeTree and differ only
 * in what they change before a visit. Visits get a null renderer and the nodes are plain ones, so
 * the time goes to walking the tree and its transforms, not to drawing. The caller owns the root
 * and releases it at the end, after which the collected leaf pointers are no longer usable.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// A tree of 1 + 10 + 100 + 1,000 nodes with mixed z orders.
engine::Node* makeTree(std::vector<engine::Node*>& leaves)
{
    engine::Node* root = engine::Node::create();
    root->retain();
    for (int i = 0; i < 10; ++i)
    {
        engine::Node* branch = engine::Node::create();
        // The orders run -1, 0, 1, -1 and so on, so the branches are not added in z order and have
        // to be sorted.
        root->addChild(branch, i % 3 - 1);
        for (int j = 0; j < 10; ++j)
        {
            engine::Node* twig = engine::Node::create();
            branch->addChild(twig, j % 2 == 0 ? -1 : 1);
            for (int k = 0; k < 10; ++k)
            {
                engine::Node* leaf = engine::Node::create();
                leaf->setPosition(static_cast<float>(k), static_cast<float>(j));
                // Orders -5 to 4: five leaves lie below zero and five at zero or above.
                twig->addChild(leaf, k - 5);
                leaves.push_back(leaf);
            }
        }
    }
    // Leaves the tree held by the root's retain and by parents holding their children; the vector
    // holds plain pointers.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

// A frame in which nothing moved: no world matrix is recomputed.
void BM_VisitStill(benchmark::State& state)
{
    std::vector<engine::Node*> leaves;
    engine::Node* root = makeTree(leaves);
    // The first visit does the one-time work on a new tree, so it is kept out of the timing.
    root->visit(nullptr, engine::Mat4::IDENTITY, 0);
    for (auto _ : state)
    {
        root->visit(nullptr, engine::Mat4::IDENTITY, 0);
    }
    root->release();
}
BENCHMARK(BM_VisitStill);

// A frame in which the root moved: every world matrix is recomputed.
void BM_VisitRootMoved(benchmark::State& state)
{
    std::vector<engine::Node*> leaves;
    engine::Node* root = makeTree(leaves);
    float x = 0.0f;
    for (auto _ : state)
    {
        root->setPositionX(x += 1.0f);
        root->visit(nullptr, engine::Mat4::IDENTITY, 0);
    }
    root->release();
}
BENCHMARK(BM_VisitRootMoved);

// A tenth of the leaves move every frame.
void BM_VisitSomeLeavesMoved(benchmark::State& state)
{
    std::vector<engine::Node*> leaves;
    engine::Node* root = makeTree(leaves);
    float y = 0.0f;
    for (auto _ : state)
    {
        y += 1.0f;
        // Leaves were collected twig by twig, ten at a time, so a stride of 10 picks the first
        // leaf of each twig: 100 moved leaves spread over the whole tree.
        for (size_t i = 0; i < leaves.size(); i += 10)
        {
            leaves[i]->setPositionY(y);
        }
        root->visit(nullptr, engine::Mat4::IDENTITY, 0);
    }
    root->release();
}
BENCHMARK(BM_VisitSomeLeavesMoved);

} // namespace
