/*
 * Checks the byte buffer, the C-style pointer arrays, the legacy string and array classes and
 * string formatting, largely through sizes, capacities and reference counts. Objects made with
 * create() are left to the autorelease pool, so the legacy tests empty it with drainPool to see
 * which references really remain and to leave nothing behind. Counted supplies reference-counted
 * objects that are not strings.
 */
#include "engine/core/Data.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/PtrArray.h"
#include "engine/core/StringUtils.h"
#include "engine/core/ValueArray.h"
#include "engine/core/__Array.h"
#include "engine/core/__String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

class Counted : public engine::Ref
{
};

void drainPool()
{
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

// The block comes from malloc and is handed over to takeBuffer, so the caller must not free it. No
// terminating zero is copied, so the bytes have to be compared by length.
unsigned char* mallocCopy(const char* text)
{
    size_t n = std::strlen(text);
    auto* p = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(p, text, n);
    return p;
}

TEST(Data, CopyMoveAndClear)
{
    engine::Data a;
    EXPECT_TRUE(a.isNull());
    a.copy(reinterpret_cast<const unsigned char*>("abc"), 3);
    ASSERT_EQ(a.getSize(), 3);

    engine::Data b(a);
    EXPECT_NE(b.getBytes(), a.getBytes());
    EXPECT_EQ(std::memcmp(b.getBytes(), "abc", 3), 0);

    engine::Data c(std::move(a));
    // Reading a after the move is deliberate: a moved-from Data must be null and hold no bytes
    // pointer.
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.getBytes(), nullptr);
    EXPECT_EQ(c.getSize(), 3);

    // Moving onto a Data that still holds bytes frees them (ASan would report the leak).
    b = std::move(c);
    EXPECT_EQ(b.getSize(), 3);
    EXPECT_TRUE(c.isNull());

    b.copy(reinterpret_cast<const unsigned char*>("x"), 0);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(b.getBytes(), nullptr);
    EXPECT_TRUE(engine::Data::Null.isNull());
}

TEST(Data, CopyFromOwnBytesAndTakeBuffer)
{
    engine::Data d;
    d.takeBuffer(mallocCopy("hello"), 5);
    // The source lies inside d's own buffer, so copy has to take the bytes before it lets that
    // buffer go. From "hello", offset 1 and length 3 give "ell".
    d.copy(d.getBytes() + 1, 3);
    ASSERT_EQ(d.getSize(), 3);
    EXPECT_EQ(std::memcmp(d.getBytes(), "ell", 3), 0);
    // Taking a new buffer frees the one held before.
    d.takeBuffer(mallocCopy("zz"), 2);
    EXPECT_EQ(std::memcmp(d.getBytes(), "zz", 2), 0);
}

TEST(PtrArray, GrowsByDoublingAndRetainsItsObjects)
{
    engine::ptrArray* array = engine::ptrArrayNew(0);
    EXPECT_EQ(array->capacity, 7);
    Counted* objects[8];
    for (auto& o : objects)
    {
        o = new Counted();
        engine::ptrArrayAppendObjectWithResize(array, o);
        EXPECT_EQ(o->getReferenceCount(), 2u);
    }
    EXPECT_EQ(array->count, 8);
    // The array starts with 7 slots, and the eighth append doubles them to 14.
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(engine::ptrArrayGetIndexOfObject(array, objects[3]), 3);
    EXPECT_FALSE(engine::ptrArrayContainsObject(array, nullptr));

    // With false the array gives up the slot but not its reference, so the count stays 2 and the
    // test drops that reference by hand.
    engine::ptrArrayRemoveObjectAtIndex(array, 3, false);
    EXPECT_EQ(objects[3]->getReferenceCount(), 2u);
    EXPECT_EQ(array->items[3], objects[4]);
    objects[3]->release();
    // This retain raises the count to 3, so the object survives the removal with 2; the two
    // releases that follow then delete it.
    objects[0]->retain();
    engine::ptrArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(objects[0]->getReferenceCount(), 2u);
    objects[0]->release();
    objects[0]->release();
    EXPECT_EQ(array->count, 6);

    // The 6 objects left plus 30 more need 36 slots, so 14 doubles to 28 and then to 56.
    engine::ptrArrayEnsureExtraCapacity(array, 30);
    EXPECT_EQ(array->capacity, 56);

    engine::ptrArrayFree(array);
    EXPECT_EQ(array, nullptr);
    // Index 0 is gone; index 3 lost the array's reference by hand.
    for (int i = 1; i < 8; ++i)
    {
        EXPECT_EQ(objects[i]->getReferenceCount(), 1u);
        objects[i]->release();
    }
}

TEST(ValueArray, KeepsOneFreeSlotAndShiftsOnRemoval)
{
    engine::valueArray* array = engine::valueArrayNew(2);
    int a = 1, b = 2, c = 3;
    engine::valueArrayInsertValueAtIndex(array, &a, 0);
    EXPECT_EQ(array->capacity, 2);
    // A second value would fill both slots, and one has to stay free, so the capacity doubles to
    // 4.
    engine::valueArrayInsertValueAtIndex(array, &c, 1);
    EXPECT_EQ(array->capacity, 4);
    engine::valueArrayInsertValueAtIndex(array, &b, 1);
    ASSERT_EQ(array->count, 3);
    EXPECT_EQ(array->items[0], &a);
    EXPECT_EQ(array->items[1], &b);
    EXPECT_EQ(array->items[2], &c);

    engine::valueArrayRemoveValueAtIndex(array, 1);
    ASSERT_EQ(array->count, 2);
    EXPECT_EQ(array->items[0], &a);
    EXPECT_EQ(array->items[1], &c);
    engine::valueArrayFree(array);

    engine::valueArray* defaulted = engine::valueArrayNew(0);
    EXPECT_EQ(defaulted->capacity, 7);
    engine::valueArrayFree(defaulted);
}

TEST(LegacyString, EqualityAndCompare)
{
    auto* ab = engine::__String::create("ab");
    auto* abc = engine::__String::create("abc");
    auto* ab2 = engine::__String::create("ab");
    auto* array = engine::__Array::create();
    EXPECT_FALSE(ab->isEqual(abc));
    EXPECT_FALSE(abc->isEqual(ab));
    EXPECT_TRUE(ab->isEqual(ab2));
    EXPECT_FALSE(ab->isEqual(array));
    EXPECT_FALSE(ab->isEqual(nullptr));
    EXPECT_EQ(ab->compare("ab"), 0);
    EXPECT_LT(ab->compare("abc"), 0);
    drainPool();
}

TEST(LegacyArray, CloneCopiesStringsUpToTheFirstGapAndSkipsOthers)
{
    drainPool();
    auto* source = engine::__Array::create();
    // Without this reference the drain further down would delete source while the test still uses
    // it.
    source->retain();
    source->addObject(engine::__String::create("one"));
    auto* plain = new Counted();
    source->addObject(plain);
    plain->release();
    source->addObject(engine::__String::create("two"));

    auto* copy = source->clone();
    copy->retain();
    drainPool();
    ASSERT_EQ(copy->count(), 2);
    auto* first = dynamic_cast<engine::__String*>(copy->getObjectAtIndex(0));
    auto* second = dynamic_cast<engine::__String*>(copy->getObjectAtIndex(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getString(), "one");
    EXPECT_EQ(second->getString(), "two");
    EXPECT_NE(first, source->getObjectAtIndex(0));
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the clone array holds the only reference";

    auto* empty = engine::__Array::create()->clone();
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(empty->data->capacity, 1);
    copy->release();
    source->release();
    drainPool();
}

TEST(StringUtilsFormat, FormatsAndKeepsAtMost102399Characters)
{
    EXPECT_EQ(engine::StringUtils::format("%d-%s", 42, "x"), "42-x");
    EXPECT_EQ(engine::StringUtils::format("%s", ""), "");
    std::string medium(5000, 'm');
    EXPECT_EQ(engine::StringUtils::format("%s", medium.c_str()), medium);
    std::string big(200000, 'b');
    // The different first character shows that the start of the text is kept; the cut drops the
    // tail and the exclamation mark.
    big[0] = 'A';
    std::string out = engine::StringUtils::format("%s!", big.c_str());
    ASSERT_EQ(out.size(), 102399u);
    EXPECT_EQ(out, big.substr(0, 102399));
}

} // namespace
