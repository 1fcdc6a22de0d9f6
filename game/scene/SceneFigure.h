#pragma once

namespace engine
{
class Node;
}

// Puts the walking figure of a character where a layout's placeholder node stands (beside it, under the
// same parent) and hides the placeholder. Nothing happens without a placeholder.
void standCharacterAt(engine::Node* placeholder, unsigned characterId);
