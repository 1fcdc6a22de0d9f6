#pragma once

#include <memory>
#include <new>

// The game's plain factory: a new T, initialised by `init` (a callable taking the T*), returned
// autoreleased; null, with nothing left behind, when allocation or initialisation fails.
template <class T, class Init> T* createAutoreleased(Init init)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr)
    {
        return nullptr;
    }
    if (!init(object))
    {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// The same with the object's own init.
template <class T> T* createAutoreleased()
{
    return createAutoreleased<T>([](T* object) { return object->init(); });
}

// A reference that keeps a reference-counted object retained while any copy of it lives, for a callback that
// may run after its owner let the object go.
template <class T> std::shared_ptr<T> retainedRef(T* object)
{
    object->retain();
    return std::shared_ptr<T>(object, [](T* held) { held->release(); });
}
