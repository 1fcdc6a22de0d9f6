#include "engine/core/AutoreleasePool.h"

#include "engine/core/Ref.h"

#include <algorithm>
#include <new>

namespace engine
{

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjects.reserve(150);
    _releasing.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // Releasing may autorelease more objects; drain until nothing is left.
    while (!_managedObjects.empty())
        clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::clear()
{
    if (_clearing)
        return;
    _clearing = true;
    // Swapping keeps both buffers' capacity, so a steady-state clear allocates nothing.
    _releasing.swap(_managedObjects);
    for (Ref* object : _releasing)
        object->release();
    _releasing.clear();
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const
{
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

namespace
{
PoolManager* s_poolManager = nullptr;
} // namespace

PoolManager* PoolManager::getInstance()
{
    if (!s_poolManager)
    {
        // Stored before the first pool exists: the pool's constructor asks for the manager again.
        s_poolManager = new (std::nothrow) PoolManager();
        if (s_poolManager)
            new (std::nothrow) AutoreleasePool("engine autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager()
{
    _releasePoolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    while (!_releasePoolStack.empty())
        delete _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(const Ref* object) const
{
    for (const AutoreleasePool* pool : _releasePoolStack)
    {
        if (pool->contains(object))
            return true;
    }
    return false;
}

} // namespace engine
