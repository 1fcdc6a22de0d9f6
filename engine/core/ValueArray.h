#pragma once

#include <cstddef>

namespace engine
{

// A growable C array of pointer-sized values; owns nothing the values point to.
struct valueArray
{
    ptrdiff_t count;
    ptrdiff_t capacity;
    void** items;
};

// Capacity 0 gives 7.
valueArray* valueArrayNew(ptrdiff_t capacity);
void valueArrayFree(valueArray* array);
// Keeps one slot free after every insertion.
void valueArrayInsertValueAtIndex(valueArray* array, void* value, ptrdiff_t index);
void valueArrayRemoveValueAtIndex(valueArray* array, ptrdiff_t index);

} // namespace engine
