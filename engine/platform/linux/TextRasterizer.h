#pragma once

#include "engine/math/Color.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine
{

// Draws a UTF-8 text into a premultiplied RGBA bitmap with FreeType, finding fonts by name through
// fontconfig (the installed fonts plus those under the resource root). A character the font lacks is taken
// from an installed font that has it (Simplified Chinese preferred), else drawn as the font's missing
// glyph; a line is as tall as the tallest font it uses. Lines break at '\n' and, within a width constraint,
// where Unicode's line-breaking rules allow (ICU's): never before a closing mark or a full-width comma or
// stop, never after an opening mark; inside a word only when that word alone is too wide. Main thread only:
// fonts, glyphs, the line breaker and the buffers a call lays out in are kept for the next call.
class TextRasterizer
{
public:
    struct Request
    {
        std::string text;
        // A family, PostScript or file name; directories and the extension are ignored.
        std::string fontName;
        int fontSize = 0;         // pixels
        int horizontal = 3;       // 1 left, 2 right, 3 centre
        int vertical = 1;         // 1 top, 2 bottom, 3 centre
        int constraintWidth = 0;  // 0: unbounded
        int constraintHeight = 0; // 0: unbounded
        Color3B fill = Color3B(255, 255, 255);
        bool stroke = false;
        Color3B strokeColor = Color3B(0, 0, 0);
        float strokeSize = 0.0f;
    };

    struct Bitmap
    {
        unsigned char* pixels = nullptr; // malloc'ed, width * height * 4 bytes, rows from the top
        int width = 0;
        int height = 0;
    };

    // Most pixels a text bitmap may have (64 MiB of RGBA): no screen shows more, and a layout's text area
    // can ask for gigabytes.
    static constexpr long long kMaxPixels = 4096LL * 4096LL;

    // False (nothing allocated) when no font can be had, the size is not positive, or the bitmap would be
    // wider or taller than `maxSide` or hold more than kMaxPixels.
    static bool render(const Request& request, int maxSide, Bitmap& out);

    // The size the text takes, rounded up; false when no font can be had.
    static bool measure(const Request& request, int& width, int& height);

    // The lines the text breaks into, in UTF-8, each without its '\n' and the white space it ends with;
    // false when no font can be had.
    static bool breakLines(const Request& request, std::vector<std::string>& lines);

    // The font file for a name: an exact match by family, PostScript or full name or file name, else
    // the system's sans-serif font. Empty when even that is missing.
    static std::string findFontFile(const std::string& name);
    // Whether a font of exactly that name exists (no fallback).
    static bool hasFont(const std::string& name);
    // How many times fontconfig has been searched for fonts that cover characters a font lacks; for tests.
    static size_t fallbackSearchCount();
};

} // namespace engine
