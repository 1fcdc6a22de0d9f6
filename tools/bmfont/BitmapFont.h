#pragma once

// 8x8 bitmap fonts drawn as text: the glyph source format, and the font files the engine's bitmap-font cache
// reads (a text .fnt with one page, and its .png).
//
// Source format ('#' starts a comment line):
//   font norascii8x8          the face name
//   chars "ABC"               the next 8 lines draw these characters (UTF-8; \" and \\ escape)
//   .#####.. ######.. .#####..  one 8-pixel group per character, '#' ink and '.' empty, separated by spaces
//   ...                        (8 lines in all, top row first)

#include "tools/art/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bmfont
{

constexpr int CELL = 8;

struct Glyph
{
    uint32_t codepoint = 0;
    bool ink[CELL][CELL] = {}; // [row][column], row 0 at the top
    int line = 0;
};

struct Font
{
    std::string face;
    std::vector<Glyph> glyphs;
};

// False with "file:line: message".
bool parseGlyphs(const std::string& text, const std::string& fileName, Font& font, std::string& error);

enum class Style
{
    PLAIN,  // white ink
    SHADOW, // white ink with a dark shadow one pixel right and down (the alternate font)
};

// The page image (glyphs in cells of 8 with one empty pixel around each, power-of-two size) and the .fnt text
// that names it as `pageFile`.
tools::Image renderPage(const Font& font, Style style);
std::string fntText(const Font& font, const std::string& pageFile);

} // namespace bmfont
