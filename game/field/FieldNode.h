#pragma once

#include <new>

// The engine's create pattern for the field's node classes: construct, init, autorelease; null when init
// fails.
template <class T> T* createFieldNode()
{
    T* node = new (std::nothrow) T();
    if (node && node->init())
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}
