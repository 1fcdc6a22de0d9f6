/*
 * Shares font atlases between users who ask for the same configuration. Each getter builds a text
 * key, returns the stored atlas with an extra reference if there is one, and otherwise creates a
 * font and stores the atlas made from it. The map holds plain pointers and takes no reference
 * itself, so every atlas obtained here has to be given back through releaseFontAtlas, which
 * removes the entry before the last reference goes.
 */
#include "engine/text/FontAtlasCache.h"

#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontCharMap.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"

namespace engine
{

std::unordered_map<std::string, FontAtlas*>& FontAtlasCache::atlasMap()
{
    // A function-local static is built on the first call, so the map is ready even if the cache is
    // used during static initialisation.
    static std::unordered_map<std::string, FontAtlas*> map = [] {
        std::unordered_map<std::string, FontAtlas*> m;
        m.max_load_factor(1.0f);
        return m;
    }();
    return map;
}

// The name encodes file, glyph set, distance field and size: "a.ttf", 25, DYNAMIC with a distance
// field gives "a.ttf_DYNAMIC_df25".
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphs,
                                             bool useDistanceField)
{
    std::string name = fontFileName;
    switch (glyphs)
    {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField)
        name += "df";
    name += std::to_string(size);
    return name;
}

bool FontAtlasCache::hasKey(const std::string& key)
{
    return atlasMap().count(key) != 0;
}

// The retain gives each caller a reference of its own, to be matched by one releaseFontAtlas.
FontAtlas* FontAtlasCache::lookup(const std::string& key)
{
    auto found = atlasMap().find(key);
    if (found == atlasMap().end())
        return nullptr;
    found->second->retain();
    return found->second;
}

// Takes no extra reference: the one the new atlas comes with passes to the caller. A null font or
// a failed atlas leaves the map untouched, so a later request tries again.
FontAtlas* FontAtlasCache::store(const std::string& key, Font* font)
{
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas)
        return nullptr;
    atlasMap()[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config)
{
    // An outline switches the distance field off, even when the configuration asks for it.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    int fontSize = config.fontSize;
    // Distance-field text ignores the requested size, so requests for sizes 12 and 40 share one
    // atlas. At content scale 2 the size becomes 25.
    if (useDistanceField)
        fontSize = static_cast<int>(50 / Director::getInstance()->getContentScaleFactor());
    // The outline size is part of the key because it changes the page format and line height. For
    // size 24 with outline 2 the key is "a.ttf_DYNAMIC_24_outline_2".
    const std::string key =
        generateFontName(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField) + "_outline_" +
        std::to_string(config.outlineSize);
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    FontFreeType* font = FontFreeType::create(config.fontFilePath, fontSize, config.glyphs, config.customGlyphs,
                                              useDistanceField, config.outlineSize);
    return store(key, font);
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return store(key, FontFNT::create(fontFileName, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return store(key, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    if (!texture)
        return nullptr;
    // A texture has no file name here, so its numeric name identifies it, along with the cell size
    // and start character: texture 7 with 16 by 24 cells from 48 gives "name:7_16_24_48".
    const std::string name = StringUtils::format(
        "name:%u_%d_%d_%d", static_cast<unsigned>(texture->getName()), itemWidth, itemHeight, startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return store(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    std::string name =
        StringUtils::format("name:%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
    if (name.size() > 249)
        name.resize(249);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return store(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

// Searches by pointer because the caller has no key, so the cost grows with the number of cached
// atlases. For null or an atlas that is not in the map it returns false and releases nothing.
bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    auto& map = atlasMap();
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        if (it->second == atlas)
        {
            // A count of 1 means the release below destroys the atlas, so its entry must go first
            // or lookup would later find a dangling pointer.
            if (atlas->getReferenceCount() == 1)
                map.erase(it);
            atlas->release();
            return true;
        }
    }
    return false;
}

} // namespace engine
