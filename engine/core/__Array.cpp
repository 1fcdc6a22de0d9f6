/*
 * Builds autoreleased arrays on top of a ptrArray and copies them element by element; create and
 * clone both go through createWithCapacity, so a failed allocation reaches their callers as null.
 */
#include "engine/core/__Array.h"

#include <new>

namespace engine
{

__Array* __Array::create()
{
    return createWithCapacity(7);
}

__Array* __Array::createWithCapacity(ptrdiff_t capacity)
{
    auto* array = new (std::nothrow) __Array();
    if (!array)
        return nullptr;
    array->data = ptrArrayNew(capacity);
    if (!array->data)
    {
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

__Array::~__Array()
{
    ptrArrayFree(data);
}

void __Array::addObject(Ref* object)
{
    if (object)
        ptrArrayAppendObjectWithResize(data, object);
}

Ref* __Array::getObjectAtIndex(ptrdiff_t index) const
{
    if (!data || index < 0 || index >= data->count)
        return nullptr;
    return data->items[index];
}

__Array* __Array::clone() const
{
    // An empty source still asks for one slot.
    __Array* copy = createWithCapacity(count() > 0 ? count() : 1);
    if (!copy)
        return nullptr;
    for (ptrdiff_t i = 0; i < count(); ++i)
    {
        Ref* element = data->items[i];
        if (!element)
            break;
        auto* clonable = dynamic_cast<Clonable*>(element);
        if (!clonable)
            continue;
        Clonable* cloned = clonable->clone();
        // The array takes Ref objects, so a clone of another kind would be left without an owner
        // and is deleted here.
        if (auto* ref = dynamic_cast<Ref*>(cloned))
            copy->addObject(ref);
        else
            delete cloned;
    }
    return copy;
}

} // namespace engine
