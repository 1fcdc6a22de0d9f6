/*
 * Keeps untyped pointers in one heap block and lets callers insert or remove at an index while the
 * order of the rest is kept. The pointers are stored and moved, but what they point to is left
 * alone. An index out of range changes nothing.
 */
#include "engine/core/ValueArray.h"

#include <cstdlib>
#include <cstring>

namespace engine
{

valueArray* valueArrayNew(ptrdiff_t capacity)
{
    if (capacity <= 0)
        capacity = 7;
    auto* array = static_cast<valueArray*>(std::malloc(sizeof(valueArray)));
    if (!array)
        return nullptr;
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (!array->items)
    {
        std::free(array);
        return nullptr;
    }
    return array;
}

void valueArrayFree(valueArray* array)
{
    if (!array)
        return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

void valueArrayInsertValueAtIndex(valueArray* array, void* value, ptrdiff_t index)
{
    if (index < 0 || index > array->count)
        return;
    ptrdiff_t newCount = array->count + 1;
    // Growth comes one insertion early: with capacity 7 the seventh insertion makes newCount 7 and
    // reallocates to 14 slots.
    if (newCount >= array->capacity)
    {
        ptrdiff_t capacity = newCount * 2;
        auto* items =
            static_cast<void**>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(void*)));
        if (!items)
            std::abort();
        array->items = items;
        array->capacity = capacity;
    }
    std::memmove(&array->items[index + 1], &array->items[index],
                 static_cast<size_t>(array->count - index) * sizeof(void*));
    array->items[index] = value;
    array->count = newCount;
}

void valueArrayRemoveValueAtIndex(valueArray* array, ptrdiff_t index)
{
    if (index < 0 || index >= array->count)
        return;
    array->count--;
    // count is already lowered, so count - index is the number of items behind the gap: removing
    // index 1 of 4 moves 3 - 1 = 2.
    std::memmove(&array->items[index], &array->items[index + 1],
                 static_cast<size_t>(array->count - index) * sizeof(void*));
}

} // namespace engine
