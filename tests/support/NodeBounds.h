#pragma once

// Where a node draws on the screen: the world rectangle of it and of every shown descendant with a size, for
// asserting that parts of a window stand clear of each other.

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace qxtest
{

inline void addWorldBounds(engine::Node* node, bool& any, float& x0, float& y0, float& x1, float& y1)
{
    if (node == nullptr || !node->isVisible())
    {
        return;
    }
    const engine::Size size = node->getContentSize();
    if (size.width > 0.0f && size.height > 0.0f)
    {
        for (const engine::Vec2 corner :
             {engine::Vec2(0, 0), engine::Vec2(size.width, 0), engine::Vec2(0, size.height),
              engine::Vec2(size.width, size.height)})
        {
            const engine::Vec2 p = node->convertToWorldSpace(corner);
            x0 = any ? std::min(x0, p.x) : p.x;
            y0 = any ? std::min(y0, p.y) : p.y;
            x1 = any ? std::max(x1, p.x) : p.x;
            y1 = any ? std::max(y1, p.y) : p.y;
            any = true;
        }
    }
    for (engine::Node* child : node->getChildren())
    {
        addWorldBounds(child, any, x0, y0, x1, y1);
    }
}

// An empty rectangle when nothing under the node shows.
inline engine::Rect worldBounds(engine::Node* node)
{
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    addWorldBounds(node, any, x0, y0, x1, y1);
    return any ? engine::Rect(x0, y0, x1 - x0, y1 - y0) : engine::Rect();
}

// Whether the two rectangles share more than a hairline.
inline bool overlap(const engine::Rect& a, const engine::Rect& b)
{
    return a.getMaxX() > b.getMinX() + 0.5f && b.getMaxX() > a.getMinX() + 0.5f &&
           a.getMaxY() > b.getMinY() + 0.5f && b.getMaxY() > a.getMinY() + 0.5f;
}

} // namespace qxtest
