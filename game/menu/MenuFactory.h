#pragma once

#include <new>

// The factory of the menus' nodes: allocate, init, autorelease; null when allocation or init fails.
template <class T> T* createMenuNode()
{
    auto* node = new (std::nothrow) T();
    if (node == nullptr)
    {
        return nullptr;
    }
    if (!node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}
