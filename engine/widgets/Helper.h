#pragma once

#include <string>

namespace engine
{
namespace ui
{

class Widget;

// Lookups and text cuts shared by the widgets.
class Helper
{
public:
    // The root when its action tag matches, else the first match among its widget descendants, depth first
    // in child order; null when none matches or the root is null.
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // `length` UTF-8 characters from character number `start` (npos: to the end). Text whose characters
    // cannot be told apart (a byte that starts no character, a character cut short by the end) gives an
    // empty string.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);
};

} // namespace ui
} // namespace engine
