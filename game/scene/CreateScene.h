#pragma once

#include <new>

// The scenes' factory: allocates, runs init and autoreleases; null (and nothing left over) when either fails.
template <class T> T* createScene()
{
    T* scene = new (std::nothrow) T();
    if (scene && scene->init())
    {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}
