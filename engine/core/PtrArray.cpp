/*
 * Implements a growable array of retained objects as free functions over a heap-allocated struct.
 * Slots below count are in use, and capacity starts at 1 or more so that doubling can grow it.
 * Removal updates the count and the slot before releasing the object.
 */
#include "engine/core/PtrArray.h"

#include "engine/core/Ref.h"

#include <cstdlib>
#include <cstring>

namespace engine
{

ptrArray* ptrArrayNew(ptrdiff_t capacity)
{
    if (capacity <= 0)
        capacity = 7;
    auto* array = static_cast<ptrArray*>(std::malloc(sizeof(ptrArray)));
    if (!array)
        return nullptr;
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!array->items)
    {
        std::free(array);
        return nullptr;
    }
    return array;
}

void ptrArrayFree(ptrArray*& array)
{
    if (!array)
        return;
    ptrArrayRemoveAllObjects(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void ptrArrayDoubleCapacity(ptrArray* array)
{
    // Running out of memory ends the program. The added slots are not zeroed, so only slots below
    // count may be read.
    ptrdiff_t capacity = array->capacity * 2;
    auto* items =
        static_cast<Ref**>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Ref*)));
    if (!items)
        std::abort();
    array->items = items;
    array->capacity = capacity;
}

void ptrArrayEnsureExtraCapacity(ptrArray* array, ptrdiff_t extra)
{
    // Doubles until the extra items fit: capacity 7 with 7 items and 10 extra goes to 14, then 28.
    while (array->capacity < array->count + extra)
        ptrArrayDoubleCapacity(array);
}

ptrdiff_t ptrArrayGetIndexOfObject(ptrArray* array, Ref* object)
{
    for (ptrdiff_t i = 0; i < array->count; ++i)
    {
        if (array->items[i] == object)
            return i;
    }
    return -1;
}

bool ptrArrayContainsObject(ptrArray* array, Ref* object)
{
    return ptrArrayGetIndexOfObject(array, object) != -1;
}

void ptrArrayAppendObject(ptrArray* array, Ref* object)
{
    object->retain();
    array->items[array->count] = object;
    array->count++;
}

void ptrArrayAppendObjectWithResize(ptrArray* array, Ref* object)
{
    ptrArrayEnsureExtraCapacity(array, 1);
    ptrArrayAppendObject(array, object);
}

void ptrArrayRemoveObjectAtIndex(ptrArray* array, ptrdiff_t index, bool releaseObject)
{
    if (index < 0 || index >= array->count)
        return;
    Ref* object = array->items[index];
    // The lowered count is both the last slot's index and the base of the move length: removing
    // index 1 of 4 shifts 3 - 1 = 2 pointers down and clears slot 3.
    array->count--;
    std::memmove(&array->items[index], &array->items[index + 1],
                 static_cast<size_t>(array->count - index) * sizeof(Ref*));
    array->items[array->count] = nullptr;
    // Released after the slot is gone: a destructor that looks at the array sees it consistent.
    if (releaseObject && object)
        object->release();
}

void ptrArrayRemoveAllObjects(ptrArray* array)
{
    // The count is read again each round, so an object appended by a destructor is released too.
    // The block keeps its capacity.
    while (array->count > 0)
    {
        Ref* object = array->items[--array->count];
        array->items[array->count] = nullptr;
        if (object)
            object->release();
    }
}

} // namespace engine
