/*
 * Turns brace-and-comma texts into points, sizes and rectangles. splitWithForm checks and cuts one
 * {a,b} pair; the point and size readers convert its two pieces directly, while the rectangle
 * reader first separates its two inner pairs and passes each through the same check. Any failed
 * step yields the zero value, so a caller cannot tell bad text from real zeros.
 */
#include "engine/platform/PlistGeometry.h"

#include "engine/core/Utils.h"

namespace engine
{

namespace
{

float number(const std::string& text) { return float(utils::atof(text.c_str())); }

} // namespace

bool splitWithForm(const std::string& content, std::vector<std::string>& parts)
{
    parts.clear();
    if (content.empty())
        return false;
    size_t open = content.find('{');
    size_t close = content.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    // A brace left inside means nesting: "{{1,2},{3,4}}" gives "{1,2" here and is refused, so a
    // rectangle is not read as a point.
    std::string inner = content.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos)
        return false;
    size_t start = 0;
    while (true)
    {
        size_t comma = inner.find(',', start);
        if (comma == std::string::npos)
        {
            parts.push_back(inner.substr(start));
            break;
        }
        parts.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    // "{1,2,3}" makes three pieces and "{1,}" an empty second one; both fail.
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
    {
        parts.clear();
        return false;
    }
    return true;
}

Vec2 PointFromString(const std::string& text)
{
    std::vector<std::string> parts;
    if (!splitWithForm(text, parts))
        return Vec2(0.0f, 0.0f);
    return Vec2(number(parts[0]), number(parts[1]));
}

Size SizeFromString(const std::string& text)
{
    std::vector<std::string> parts;
    if (!splitWithForm(text, parts))
        return Size(0.0f, 0.0f);
    return Size(number(parts[0]), number(parts[1]));
}

Rect RectFromString(const std::string& text)
{
    if (text.empty())
        return Rect();
    size_t left = text.find('{');
    // Ends on the third "}", the one closing the outer pair; with fewer, right becomes npos and
    // the text is refused.
    size_t right = text.find('}');
    for (int i = 0; i < 2 && right != std::string::npos; ++i)
        right = text.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos || right < left)
        return Rect();
    std::string content = text.substr(left + 1, right - left - 1);
    size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos)
        return Rect();
    // For "{{1,2},{3,4}}" the content is "{1,2},{3,4}": the first "}" is at 4 and the comma after
    // it at 5, which skips the comma inside the point.
    pointEnd = content.find(',', pointEnd);
    if (pointEnd == std::string::npos)
        return Rect();
    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, pointEnd), point) || !splitWithForm(content.substr(pointEnd + 1), size))
        return Rect();
    return Rect(number(point[0]), number(point[1]), number(size[0]), number(size[1]));
}

} // namespace engine
