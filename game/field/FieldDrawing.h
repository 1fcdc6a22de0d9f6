#pragma once

#include "engine/math/Vec2.h"
#include "game/data/CMapData.h"

#include <string>

namespace engine
{
class Node;
class Sprite;
} // namespace engine

// Small drawing steps the field's parts share.
namespace fielddraw
{

// A sprite of a named frame of the loaded sheets; null for an unknown frame.
engine::Sprite* frameSprite(const std::string& name);

// Removes every child of the layer that carries the tag.
void removeTagged(engine::Node* layer, int tag);

// Adds a cell effect of the kind (CMapEffect::Kind) to the layer and plays it; nothing for an unknown kind.
void addEffect(unsigned kind, const engine::Vec2& position, engine::Node* layer, int tag = -1, int z = 0);

// The anchor cell of what stands on the cell (the cell itself when it is the anchor or has none).
inline const CMapData& anchorOf(const CMapData& cell)
{
    return (!cell.isAnchor && cell.anchor) ? *cell.anchor : cell;
}

} // namespace fielddraw
