#pragma once

#include <cstddef>

namespace engine
{

class Ref;

// A growable C array of retained objects. Items come from calloc/realloc; the struct from malloc.
struct ptrArray
{
    ptrdiff_t count;
    ptrdiff_t capacity;
    Ref** items;
};

// Capacity 0 gives 7.
ptrArray* ptrArrayNew(ptrdiff_t capacity);
// Releases every object (last to first), frees the array and nulls the caller's pointer.
void ptrArrayFree(ptrArray*& array);
void ptrArrayDoubleCapacity(ptrArray* array);
void ptrArrayEnsureExtraCapacity(ptrArray* array, ptrdiff_t extra);
ptrdiff_t ptrArrayGetIndexOfObject(ptrArray* array, Ref* object);
bool ptrArrayContainsObject(ptrArray* array, Ref* object);
// Retains the object and stores it at the end; the caller has made room.
void ptrArrayAppendObject(ptrArray* array, Ref* object);
void ptrArrayAppendObjectWithResize(ptrArray* array, Ref* object);
void ptrArrayRemoveObjectAtIndex(ptrArray* array, ptrdiff_t index, bool releaseObject);
void ptrArrayRemoveAllObjects(ptrArray* array);

} // namespace engine
