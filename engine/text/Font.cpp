/*
 * Supplies a font's glyph set and turns a raw kerning array into a reusable vector. The glyph set
 * is either a private copy of the caller's text or one of two shared strings built on first use.
 * setCurrentGlyphCollection makes or drops the copy, and getCurrentGlyphCollection prefers the
 * copy to the enum value.
 */
#include "engine/text/Font.h"

#include <memory>

#include <cstring>

namespace engine
{

namespace
{
std::string buildAscii()
{
    std::string s = "\"!";
    for (int c = 0x23; c <= 0x7E; ++c)
        s += static_cast<char>(c);
    // U+00A1..U+00FE as UTF-8 (two bytes each).
    for (int c = 0xA1; c <= 0xFE; ++c)
    {
        // For example, 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    s += ' ';
    return s;
}

std::string buildNehe()
{
    std::string s;
    for (int c = 0x21; c <= 0x7E; ++c)
        s += static_cast<char>(c);
    s += ' ';
    return s;
}
} // namespace

const char* Font::glyphsNehe()
{
    // Built once and kept until the program ends, so the returned pointer outlives any font.
    static const std::string nehe = buildNehe();
    return nehe.c_str();
}

const char* Font::glyphsAscii()
{
    static const std::string ascii = buildAscii();
    return ascii.c_str();
}

Font::~Font()
{
    delete[] _customGlyphs;
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    // The old copy is freed before the new text is read, so customGlyphs must not point into it.
    delete[] _customGlyphs;
    _customGlyphs = nullptr;
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs)
    {
        const size_t length = std::strlen(customGlyphs);
        _customGlyphs = new char[length + 2];
        std::memcpy(_customGlyphs, customGlyphs, length);
        _customGlyphs[length] = 0;
        _customGlyphs[length + 1] = 0;
    }
    _usedGlyphs = glyphs;
}

void Font::fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const
{
    int count = 0;
    const std::unique_ptr<int[]> kernings(getHorizontalKerningForTextUTF16(text, count));
    if (kernings && count > 0)
        out.assign(kernings.get(), kernings.get() + count);
    else
        out.clear();
}

const char* Font::getCurrentGlyphCollection() const
{
    if (_customGlyphs)
        return _customGlyphs;
    // DYNAMIC and CUSTOM get this far only when no text was copied, and then yield null.
    switch (_usedGlyphs)
    {
    case GlyphCollection::NEHE:
        return glyphsNehe();
    case GlyphCollection::ASCII:
        return glyphsAscii();
    default:
        return nullptr;
    }
}

} // namespace engine
