#pragma once

#include <string>
#include <vector>

namespace engine
{

class Ref;

// Owns one reference per `addObject` call and gives them back at `clear`. Pools push themselves onto the
// PoolManager's stack when made and pop themselves when destroyed.
class AutoreleasePool
{
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object) { _managedObjects.push_back(object); }

    // Releases every object present when the call begins, in the order added. Objects autoreleased while the
    // clear runs (from destructors) stay for the next clear.
    void clear();

    bool contains(const Ref* object) const;
    size_t getObjectCount() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::vector<Ref*> _releasing;
    std::string _name;
    bool _clearing = false;
};

// Process-wide stack of pools; the last one is current. Created on first use together with the one pool
// "engine autorelease pool".
class PoolManager
{
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _releasePoolStack.back(); }
    void push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }
    bool isObjectInPools(const Ref* object) const;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();

    void pop() { _releasePoolStack.pop_back(); }

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace engine
