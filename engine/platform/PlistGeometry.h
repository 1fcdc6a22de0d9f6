#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <string>
#include <vector>

namespace engine
{

// Geometry texts of property lists: {x,y}, {w,h} and {{x,y},{w,h}}. Malformed texts give the zero value.

// Takes the text between the first "{" and the first "}" and splits it at ","; true only for exactly two
// non-empty pieces (otherwise `parts` is emptied).
bool splitWithForm(const std::string& content, std::vector<std::string>& parts);

Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);
Rect RectFromString(const std::string& text);

} // namespace engine
