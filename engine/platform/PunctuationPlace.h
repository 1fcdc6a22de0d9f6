#pragma once

#include <algorithm>
#include <cmath>

namespace engine
{

// Full-width punctuation as Simplified Chinese sets it: the comma, full stop and enumeration comma in the
// bottom left corner of the em box, the colon, semicolon and exclamation mark in its left half. Fonts drawn
// for several CJK locales (the game's among them) centre or raise these marks.
//
// Moves a glyph's ink box (left bearing, and top bearing above the baseline, in pixels) for such a mark;
// descender is the face's (negative) descender in pixels. Only a mark that fills a full em and whose ink is
// narrower than half of it is moved: a narrow mark already stands where its font put it.
inline void placeFullWidthPunctuation(char32_t letter, int advance, int ppem, int descender, int inkWidth,
                                      int inkHeight, int& left, int& top)
{
    bool bottom = false;
    switch (letter)
    {
    case 0x3001: // 、
    case 0x3002: // 。
    case 0xFF0C: // ，
    case 0xFF0E: // ．
        bottom = true;
        break;
    case 0xFF01: // ！
    case 0xFF1A: // ：
    case 0xFF1B: // ；
        break;
    default:
        return;
    }
    if (advance < ppem * 9 / 10 || inkWidth * 2 >= advance)
        return;
    left = std::min(left, static_cast<int>(std::lround(advance * 0.1f)));
    if (bottom)
        top = inkHeight + descender; // its ink ends at the em box's bottom, where the ideographs end
}

} // namespace engine
