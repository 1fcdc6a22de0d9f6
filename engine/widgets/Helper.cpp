#include "engine/widgets/Helper.h"

#include "engine/core/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/Widget.h"

namespace engine
{
namespace ui
{

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    if (root == nullptr)
    {
        return nullptr;
    }
    if (root->getActionTag() == tag)
    {
        return root;
    }
    for (Node* node : root->getChildren())
    {
        if (auto* child = dynamic_cast<Widget*>(node))
        {
            if (Widget* found = seekActionWidgetByActionTag(child, tag))
            {
                return found;
            }
        }
    }
    return nullptr;
}

namespace
{

// Bytes of the character whose lead byte is `lead`; 0 for a byte that starts no character.
size_t utf8CharacterLength(unsigned char lead)
{
    if (lead < 0x80)
    {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0)
    {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0)
    {
        return 4;
    }
    return 0;
}

} // namespace

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length)
{
    if (length == 0)
    {
        return std::string();
    }

    // The whole text is checked, not only the part cut out.
    const size_t size = str.size();
    size_t characters = 0;
    size_t begin = std::string::npos;
    size_t end = size;
    for (size_t offset = 0; offset < size;)
    {
        if (characters == start)
        {
            begin = offset;
        }
        else if (begin != std::string::npos && end == size && characters - start == length)
        {
            end = offset;
        }
        const size_t bytes = utf8CharacterLength(static_cast<unsigned char>(str[offset]));
        if (bytes == 0 || bytes > size - offset)
        {
            return std::string();
        }
        offset += bytes;
        ++characters;
    }
    if (begin == std::string::npos)
    {
        return std::string();
    }
    return str.substr(begin, end - begin);
}

void Helper::loadTextureByKind(Scale9Sprite* renderer, const std::string& name, int texType, const char* owner)
{
    switch (texType)
    {
    case 0:
        renderer->initWithFile(name);
        break;
    case 1:
        renderer->initWithSpriteFrameName(name);
        break;
    default:
        log("%s: unknown image kind %d for '%s'", owner, texType, name.c_str());
        break;
    }
}

void Helper::loadTextureByKind(Sprite* sprite, const std::string& name, int texType, const char* owner)
{
    switch (texType)
    {
    case 0:
        sprite->setTexture(name);
        break;
    case 1:
        sprite->setSpriteFrame(name);
        break;
    default:
        log("%s: unknown image kind %d for '%s'", owner, texType, name.c_str());
        break;
    }
}

} // namespace ui
} // namespace engine
