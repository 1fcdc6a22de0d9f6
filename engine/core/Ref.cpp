/*
 * Implements the end of an object's life: release() deletes it at 0, so a caller without another
 * reference must not touch it afterwards.
 */
#include "engine/core/Ref.h"

#include "engine/core/AutoreleasePool.h"

namespace engine
{
namespace
{
uint32_t s_objectCount = 0;
} // namespace

Ref::Ref() : _referenceCount(1), _objectId(++s_objectCount), _scriptHandlerId(0), _scriptObject(nullptr) {}

Ref::~Ref() = default;

void Ref::release()
{
    --_referenceCount;
    if (_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace engine
