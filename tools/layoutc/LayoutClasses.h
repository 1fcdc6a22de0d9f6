#pragma once

#include "tools/layoutc/LayoutDocument.h"

#include <string>

namespace layoutc
{

// Whether the reader's loader for `className` does anything with a regular property of that name. Class
// names the engine does not know are the game's own layout roots, read as layers.
bool propertyTakesEffect(const std::string& className, const std::string& propertyName);

// Refuses the first regular property that the reader would drop for its node's class (such as a content
// size on a nine-slice sprite, which only its preferred size sizes): false with "file:line: message".
bool checkPropertyEffects(const Document& document, const std::string& fileName, std::string& error);

} // namespace layoutc
