#pragma once

#include "engine/core/Clonable.h"
#include "engine/core/PtrArray.h"
#include "engine/core/Ref.h"

namespace engine
{

// A reference-counted array of retained objects, used for property values of the layout reader.
class __Array : public Ref, public Clonable
{
public:
    static __Array* create();
    static __Array* createWithCapacity(ptrdiff_t capacity);

    ~__Array() override;

    void addObject(Ref* object);
    ptrdiff_t count() const { return data ? data->count : 0; }
    Ref* getObjectAtIndex(ptrdiff_t index) const;

    // Deep copy of the leading run of non-null elements; elements that cannot be cloned are skipped.
    __Array* clone() const override;

    ptrArray* data = nullptr;

private:
    __Array() = default;
};

} // namespace engine
