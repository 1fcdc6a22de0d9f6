/*
 * Checks that Vector and Map own one reference for each place an element occupies as a value:
 * storing retains, removing or overwriting releases. Items keeps the caller's own reference to
 * each object, so an object held by nothing else reads 1 and each extra place adds 1. Where
 * deletion itself matters, a test releases its reference after storing and counts destructor runs,
 * which leaves the container as sole owner. Destructor hooks let an element inspect the container
 * while it is being removed.
 */
#include "engine/core/Map.h"
#include "engine/core/Vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Counts deletions and can run a hook from its destructor (to touch the container that held it).
class Item : public engine::Ref
{
public:
    explicit Item(int* deletions = nullptr) : _deletions(deletions) {}
    ~Item() override
    {
        if (_deletions)
            ++*_deletions;
        if (onDelete)
            onDelete();
    }
    std::function<void()> onDelete;

private:
    int* _deletions;
};

// Holds the caller's references to a few items and releases them at the end of a test.
struct Items
{
    explicit Items(int n, int* deletions = nullptr)
    {
        for (int i = 0; i < n; ++i)
            all.push_back(new Item(deletions));
    }
    ~Items()
    {
        for (Item* item : all)
            item->release();
    }
    Item* operator[](size_t i) const { return all[i]; }
    std::vector<Item*> all;
};

TEST(Vector, PushBackAndInsertRetainEraseAndClearRelease)
{
    Items items(3);
    engine::Vector<Item*> v;
    v.pushBack(items[0]);
    v.pushBack(items[1]);
    v.insert(0, items[2]);
    // A null element is dropped, which is why the size below is 3 and not 4.
    v.pushBack(nullptr);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v.at(0), items[2]);
    EXPECT_EQ(v.at(1), items[0]);
    EXPECT_EQ(v.at(3), nullptr);
    EXPECT_EQ(v.at(-1), nullptr);
    for (Item* item : items.all)
        EXPECT_EQ(item->getReferenceCount(), 2u);

    v.erase(ptrdiff_t(0));
    EXPECT_EQ(items[2]->getReferenceCount(), 1u);
    v.eraseObject(items[1]);
    EXPECT_EQ(items[1]->getReferenceCount(), 1u);
    v.eraseObject(items[1]); // absent: nothing happens
    EXPECT_EQ(items[1]->getReferenceCount(), 1u);
    v.erase(ptrdiff_t(5)); // out of range: ignored
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(items[0]->getReferenceCount(), 1u);
}

TEST(Vector, DestructionReleasesEveryElementOnce)
{
    int deletions = 0;
    {
        engine::Vector<Item*> v;
        for (int i = 0; i < 4; ++i)
        {
            auto* item = new Item(&deletions);
            // Two places give two references besides the test's own, 3 in all; after the release
            // below the vector's two are the only ones, and both must go for the deletion count to
            // reach 4 over the loop.
            v.pushBack(item);
            v.pushBack(item);
            item->release();
        }
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 4);
}

TEST(Vector, CopyAssignmentRetainsNewAndReleasesOld)
{
    Items items(3);
    engine::Vector<Item*> a{items[0], items[1]};
    engine::Vector<Item*> b{items[2]};
    // items[2] ends at 3: the caller, b and now a. The two old elements of a fall back to the
    // caller's 1.
    a = b;
    EXPECT_EQ(items[0]->getReferenceCount(), 1u);
    EXPECT_EQ(items[1]->getReferenceCount(), 1u);
    EXPECT_EQ(items[2]->getReferenceCount(), 3u);
    EXPECT_TRUE(a.equals(b));

    auto& self = a;
    a = self;
    EXPECT_EQ(items[2]->getReferenceCount(), 3u);
    ASSERT_EQ(a.size(), 1);

    // A move hands over the reference instead of taking another, so the count stays 3 and a is
    // left empty.
    engine::Vector<Item*> c(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(items[2]->getReferenceCount(), 3u);
    b = std::move(c);
    EXPECT_EQ(items[2]->getReferenceCount(), 2u);
    b = engine::Vector<Item*>();
    EXPECT_EQ(items[2]->getReferenceCount(), 1u);
}

// The old elements may be the only owners of the vector being copied in.
TEST(Vector, AssignmentFromAVectorOwnedByAnOldElement)
{
    struct Holder : Item
    {
        engine::Vector<Item*> inner;
    };
    Items items(1);
    auto* holder = new Holder();
    holder->inner.pushBack(items[0]);
    engine::Vector<Item*> v;
    v.pushBack(holder);
    // From here v is the sole owner of holder. The assignment has to retain what inner holds
    // before it releases holder: items[0] goes from 2 to 3 with the new place in v, then back to 2
    // when inner is destroyed.
    holder->release();
    v = holder->inner; // releasing holder destroys the source
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v.at(0), items[0]);
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);
}

TEST(Vector, EraseAllOccurrencesReplaceAndSwap)
{
    Items items(3);
    engine::Vector<Item*> v{items[0], items[1], items[0], items[2], items[0]};
    EXPECT_EQ(items[0]->getReferenceCount(), 4u);
    v.eraseObject(items[0], true);
    EXPECT_EQ(items[0]->getReferenceCount(), 1u);
    ASSERT_EQ(v.size(), 2);

    // The vector goes from {1, 2} to {2, 2} by item index, so items[2] has the caller's reference
    // plus two.
    v.replace(0, items[2]);
    EXPECT_EQ(items[1]->getReferenceCount(), 1u);
    EXPECT_EQ(items[2]->getReferenceCount(), 3u);
    v.replace(1, items[2]); // replacing an element by itself keeps it alive
    EXPECT_EQ(items[2]->getReferenceCount(), 3u);

    v.pushBack(items[1]);
    // Swapping by object uses the first match: {2, 2, 1} becomes {1, 2, 2}. The swap by index then
    // exchanges the ends again, and reverse turns the result round once more.
    v.swap(items[2], items[1]);
    EXPECT_EQ(v.front(), items[1]);
    v.swap(0, 2);
    EXPECT_EQ(v.back(), items[1]);
    EXPECT_EQ(v.getIndex(items[1]), 2);
    EXPECT_EQ(v.getIndex(items[0]), -1);
    EXPECT_TRUE(v.contains(items[2]));
    v.reverse();
    EXPECT_EQ(v.front(), items[1]);

    auto it = v.erase(v.begin(), v.begin() + 2);
    EXPECT_EQ(*it, items[2]);
    v.popBack();
    v.popBack(); // empty: nothing happens
    for (Item* item : items.all)
        EXPECT_EQ(item->getReferenceCount(), 1u);
}

// An element whose destructor looks at the vector finds it already without the element.
TEST(Vector, ReleasingDestructorSeesAConsistentVector)
{
    engine::Vector<Item*> v;
    int deletions = 0;
    auto* a = new Item(&deletions);
    auto* b = new Item(&deletions);
    ptrdiff_t sizeSeen = -1;
    a->onDelete = [&] { sizeSeen = v.size(); };
    v.pushBack(a);
    v.pushBack(b);
    a->release();
    b->release();
    // The element leaves the vector before its release, so the hook sees only b and records 1.
    // clear likewise empties the vector before releasing.
    v.eraseObject(a);
    EXPECT_EQ(sizeSeen, 1);
    b->onDelete = [&] { sizeSeen = v.size(); };
    v.clear();
    EXPECT_EQ(sizeSeen, 0);
    EXPECT_EQ(deletions, 2);
}

TEST(Vector, PushBackOfItselfDoublesTheElements)
{
    Items items(2);
    engine::Vector<Item*> v{items[0], items[1]};
    // Source and destination are the same vector, so only the two elements present at the start
    // may be appended; the count becomes 1 + 2 = 3.
    v.pushBack(v);
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v.at(2), items[0]);
    EXPECT_EQ(items[0]->getReferenceCount(), 3u);
}

TEST(Map, InsertRetainsAndReplacingReleasesTheOldValue)
{
    Items items(2);
    engine::Map<std::string, Item*> m;
    m.insert("a", items[0]);
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);
    m.insert("a", items[1]);
    EXPECT_EQ(items[0]->getReferenceCount(), 1u);
    EXPECT_EQ(items[1]->getReferenceCount(), 2u);
    m.insert("a", items[1]); // the same value again stays alive
    EXPECT_EQ(items[1]->getReferenceCount(), 2u);
    m.insert("b", nullptr);
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(m.at("a"), items[1]);
    EXPECT_EQ(m.at("missing"), nullptr);
    EXPECT_TRUE(m.contains("a"));
    EXPECT_EQ(m.find("b"), m.end());
}

TEST(Map, EraseClearAndDestructionRelease)
{
    int deletions = 0;
    {
        engine::Map<int, Item*> m;
        for (int i = 0; i < 5; ++i)
        {
            auto* item = new Item(&deletions);
            m.insert(i, item);
            item->release();
        }
        EXPECT_EQ(m.erase(2), 1u);
        EXPECT_EQ(m.erase(2), 0u);
        EXPECT_EQ(deletions, 1);
        // Key 0 is present and key 9 is not; an unknown key in the list is skipped, so one more
        // deletion follows.
        m.erase(std::vector<int>{0, 9});
        EXPECT_EQ(deletions, 2);
        auto it = m.find(1);
        ASSERT_NE(it, m.end());
        m.erase(it);
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(m.size(), 2);
    }
    EXPECT_EQ(deletions, 5);
}

TEST(Map, CopyAssignmentAndSelfAssignment)
{
    Items items(2);
    engine::Map<Item*, Item*> a;
    a.insert(items[0], items[1]);
    engine::Map<Item*, Item*> b(a);
    // The caller, a and b each hold items[1], hence 3; items[0] is a key in both maps and still
    // has the caller's 1.
    EXPECT_EQ(items[1]->getReferenceCount(), 3u);
    EXPECT_EQ(items[0]->getReferenceCount(), 1u); // keys are not retained
    auto& self = b;
    b = self;
    EXPECT_EQ(items[1]->getReferenceCount(), 3u);
    b = engine::Map<Item*, Item*>();
    EXPECT_EQ(items[1]->getReferenceCount(), 2u);
    b = a;
    EXPECT_EQ(b.keys(items[1]), std::vector<Item*>{items[0]});
    a.clear();
    b.clear();
    EXPECT_EQ(items[1]->getReferenceCount(), 1u);
    EXPECT_TRUE(b.keys().empty());
}

} // namespace
