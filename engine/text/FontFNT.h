#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/text/Font.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{

struct BMFontDef
{
    uint32_t charID = 0;
    Rect rect;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct BMFontPadding
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A parsed BMFont file (text or binary), cached per file name for the life of the process.
class BMFontConfiguration : public Ref
{
public:
    static BMFontConfiguration* getCachedConfiguration(const std::string& fntFile);
    // Autoreleased, or null when the file gives no character set.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses bytes as they would come from a file at `fntFile` (which only resolves the image name).
    static BMFontConfiguration* createWithData(const unsigned char* bytes, size_t size, const std::string& fntFile);
    static void purgeCachedConfigurations();

    ~BMFontConfiguration() override = default;

    // Definitions in the order of the file.
    const std::vector<BMFontDef>& getFontDefinitions() const { return _fontDefs; }
    const BMFontDef* getFontDefinition(uint32_t charID) const;
    const std::set<unsigned int>* getCharacterSet() const { return _characterSet.get(); }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    bool hasKerning() const { return !_kerning.empty(); }
    // 0 when the pair is not listed.
    int getKerningAmount(uint32_t key) const;
    size_t getKerningCount() const { return _kerning.size(); }

private:
    BMFontConfiguration() = default;
    bool parse(const unsigned char* bytes, size_t size, const std::string& fntFile);
    bool parseBinary(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseText(const std::string& text, const std::string& fntFile);
    void parseCharacterDefinition(const std::string& line);
    void parseKerningEntry(const std::string& line);
    void addDefinition(const BMFontDef& def);

    std::vector<BMFontDef> _fontDefs;
    std::unordered_map<uint32_t, size_t> _fontDefIndex;
    std::unordered_map<uint32_t, int> _kerning;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unique_ptr<std::set<unsigned int>> _characterSet;
};

// The font of bitmap-font labels: one page, the font image.
class FontFNT : public Font
{
public:
    // Autoreleased; null without a configuration or when its image cannot be loaded.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    void fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const override;
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    void kerningsInto(const std::u16string& text, int* sizes) const;

    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

} // namespace engine
