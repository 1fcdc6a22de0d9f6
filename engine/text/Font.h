#pragma once

#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine
{

class FontAtlas;

enum class GlyphCollection
{
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3
};

// A source of glyphs that a font atlas is built from.
class Font : public Ref
{
public:
    ~Font() override;

    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning value per letter (entry 0 is always 0); a new[] array the caller deletes, or null.
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The same values written into `out` (emptied when there are none), whose storage is reused from call to
    // call: a label whose text changes every frame lays out without allocating.
    virtual void fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const;
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    // NEHE and ASCII ignore the text; DYNAMIC and CUSTOM keep a copy of it (or none when null).
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

    static const char* glyphsNehe();
    static const char* glyphsAscii();

protected:
    Font() = default;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    char* _customGlyphs = nullptr;
};

} // namespace engine
