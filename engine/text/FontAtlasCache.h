#pragma once

#include "engine/math/Vec2.h"
#include "engine/text/Font.h"

#include <string>
#include <unordered_map>

namespace engine
{

class FontAtlas;
class Texture2D;

struct TTFConfig
{
    TTFConfig(const char* filePath = "", int size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection), customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField), outlineSize(outline)
    {
    }

    std::string fontFilePath;
    int fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;
};

// Shares one atlas among every label of the same font configuration. The map holds no reference: each user
// holds one and gives it back through releaseFontAtlas.
class FontAtlasCache
{
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                          int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    static bool releaseFontAtlas(FontAtlas* atlas);
    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphs,
                                        bool useDistanceField);

    // Whether an atlas is cached under the key (for diagnostics).
    static bool hasKey(const std::string& key);

private:
    static FontAtlas* lookup(const std::string& key);
    static FontAtlas* store(const std::string& key, Font* font);
    static std::unordered_map<std::string, FontAtlas*>& atlasMap();
};

} // namespace engine
