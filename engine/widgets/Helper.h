#pragma once

#include <string>

namespace engine
{

class Sprite;

namespace ui
{

class Scale9Sprite;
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

    // Shows a file (kind 0) or a sprite frame (kind 1) in the image; any other kind is logged under
    // `owner` and leaves the image as it was.
    static void loadTextureByKind(Scale9Sprite* renderer, const std::string& name, int texType,
                                  const char* owner);
    static void loadTextureByKind(Sprite* sprite, const std::string& name, int texType, const char* owner);
};

} // namespace ui
} // namespace engine
