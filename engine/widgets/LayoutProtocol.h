#pragma once

#include "engine/math/Geometry.h"

#include <vector>

namespace engine
{

class Node;

namespace ui
{

class LayoutManager;

// What a layout manager sees of the container it places children in.
class LayoutProtocol
{
public:
    virtual ~LayoutProtocol() = default;

    // A new autoreleased manager for one pass, or null when the container places nothing.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    // The children to place, in the order the container sorted them.
    virtual const std::vector<Node*>& getLayoutElements() = 0;
    virtual void doLayout() = 0;
};

} // namespace ui
} // namespace engine
