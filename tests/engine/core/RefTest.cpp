/*
 * Checks reference counting and deferred release. Probe reports its deletion through a counter
 * that belongs to the test, so the result can be read after the object is gone. A new object has
 * one reference; release gives one up at once, while autorelease leaves one to the current pool,
 * which gives it up on clear. The pool is shared by the tests through PoolManager, so a test that
 * depends on its contents clears it first and clears it again after adding objects.
 */
#include "engine/core/Ref.h"
#include "engine/core/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Counts its own deletion and can run a hook from its destructor.
class Probe : public engine::Ref
{
public:
    explicit Probe(int* deletions, std::function<void()> onDelete = nullptr)
        : _deletions(deletions), _onDelete(std::move(onDelete))
    {
    }
    ~Probe() override
    {
        // The count goes up before the hook runs, so a hook already finds its own object counted.
        ++*_deletions;
        if (_onDelete)
            _onDelete();
    }

private:
    int* _deletions;
    std::function<void()> _onDelete;
};

class OtherKind : public engine::Ref
{
};

engine::AutoreleasePool* pool()
{
    return engine::PoolManager::getInstance()->getCurrentPool();
}

TEST(Ref, StartsWithOneReferenceAndDeletesAtZero)
{
    int deletions = 0;
    auto* p = new Probe(&deletions);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_EQ(deletions, 0);
    p->release();
    EXPECT_EQ(deletions, 1);
}

TEST(Ref, IdsCountEveryConstructionWhateverTheType)
{
    int deletions = 0;
    auto* a = new Probe(&deletions);
    auto* b = new OtherKind();
    auto* c = new Probe(&deletions);
    // Only differences are compared exactly, because objects built earlier may have taken ids; one
    // counter serves Probe and OtherKind alike.
    EXPECT_GE(a->getObjectId(), 1u);
    EXPECT_EQ(b->getObjectId(), a->getObjectId() + 1);
    EXPECT_EQ(c->getObjectId(), a->getObjectId() + 2);
    EXPECT_EQ(a->getScriptHandlerId(), 0);
    EXPECT_EQ(a->getScriptObject(), nullptr);
    a->release();
    b->release();
    c->release();
}

TEST(AutoreleasePool, CurrentPoolIsTheEnginePool)
{
    EXPECT_EQ(pool()->getName(), "engine autorelease pool");
    EXPECT_EQ(pool(), engine::PoolManager::getInstance()->getCurrentPool());
}

TEST(AutoreleasePool, ClearDeletesUnretainedObjects)
{
    pool()->clear();
    int deletions = 0;
    auto* p = new Probe(&deletions);
    EXPECT_EQ(p->autorelease(), p);
    // Autorelease does not lower the count by itself: it stays 1 until the clear.
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(pool()->contains(p));
    EXPECT_TRUE(engine::PoolManager::getInstance()->isObjectInPools(p));
    pool()->clear();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(pool()->getObjectCount(), 0u);
}

TEST(AutoreleasePool, RetainedObjectSurvivesWithOneReference)
{
    int deletions = 0;
    auto* p = new Probe(&deletions);
    p->retain();
    // Of the two references the pool gives up one on clear, 2 - 1 = 1, and the test still owns the
    // other.
    p->autorelease();
    pool()->clear();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->release();
    EXPECT_EQ(deletions, 1);
}

TEST(AutoreleasePool, EachAutoreleaseIsOneRelease)
{
    int deletions = 0;
    auto* p = new Probe(&deletions);
    p->retain();
    p->retain();
    // The object enters the pool twice, so a single clear lowers the count from 3 to 1.
    p->autorelease();
    p->autorelease();
    pool()->clear();
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->release();
    EXPECT_EQ(deletions, 1);
}

TEST(AutoreleasePool, ClearingAnEmptyPoolDoesNothing)
{
    pool()->clear();
    pool()->clear();
    EXPECT_EQ(pool()->getObjectCount(), 0u);
}

TEST(AutoreleasePool, ObjectsAutoreleasedDuringClearWaitForTheNextClear)
{
    pool()->clear();
    int deletions = 0;
    int lateDeletions = 0;
    auto* late = new Probe(&lateDeletions);
    // Release order follows the order of addition; the late object arrives from a destructor mid-clear.
    std::vector<int> order;
    auto* first = new Probe(&deletions,
                            [&]
                            {
                                order.push_back(1);
                                // late still has its one reference here; the pool is in the middle
                                // of a clear, so its release is put off and contains finds it
                                // afterwards.
                                late->autorelease();
                            });
    auto* second = new Probe(&deletions, [&] { order.push_back(2); });
    first->autorelease();
    second->autorelease();
    pool()->clear();
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(lateDeletions, 0);
    EXPECT_TRUE(pool()->contains(late));
    pool()->clear();
    EXPECT_EQ(lateDeletions, 1);
}

} // namespace
