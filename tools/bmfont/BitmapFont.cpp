/*
 * Turns a text drawing of 8x8 glyphs into a font page image and the .fnt text that describes it.
 * parseGlyphs() walks the source with a GlyphReader, which carries the current line, the font
 * being filled and the characters already seen, and hands each statement to the handler found in a
 * keyword table. renderPage() and fntText() then place glyphs purely by their index in
 * Font::glyphs, so both have to use the same grid arithmetic and the same glyph order. Parsing
 * stops at the first error, which is reported with its file and line.
 */
#include "tools/bmfont/BitmapFont.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace bmfont
{

namespace
{

// A grid step of 10 pixels: the 8-pixel cell plus one empty pixel on either side.
constexpr int PITCH = CELL + 2;
// Twelve steps of 10 take 120 pixels, so the page comes out 128 wide whatever the number of
// glyphs.
constexpr int COLUMNS = 12;
const tools::Rgba INK = {255, 255, 255, 255};
const tools::Rgba SHADOW = {34, 28, 52, 255};

// The result is false in every case, so a caller can record the message and give up in one return
// statement.
bool fail(std::string& error, const std::string& file, int line, const std::string& message)
{
    error = file + ":" + std::to_string(line) + ": " + message;
    return false;
}

// Code points of a UTF-8 text; false on a malformed sequence.
bool decodeUtf8(const std::string& text, std::vector<uint32_t>& out)
{
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow: 0xC3 >> 5 is 6, so one follows.
        // A stray continuation byte (0x80 to 0xBF) or a byte from 0xF8 up gives -1 and is refused.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
        {
            return false;
        }
        // Shifting the mask drops the length bits of the lead byte: 0x1F, 0x0F or 0x07 for one,
        // two or three more bytes. For C3 A9, 0xC3 & 0x1F is 3, and the loop makes (3 << 6) | 0x29
        // = 0xE9.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80)
            {
                return false;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Accepts both \n and \r\n endings. The loop runs while start equals the size too, so "a\n" gives
// "a" and an empty line, and an empty text gives one empty line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Splits at runs of spaces and tabs. Blanks at either end add no empty word, because a word is
// stored only when it has length.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        {
            ++i;
        }
        if (i > start)
        {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// Applied by parseGlyphs() between statements, not to the rows of a chars block. There a leading
// '#' is ink, and a blank line is an error rather than skipped.
bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#';
}

// One pass over a glyph source: its lines, the one being read, and what has been gathered so far.
struct GlyphReader
{
    // The references point at variables of parseGlyphs() and its caller, so a reader must not
    // outlive that call.
    const std::vector<std::string>& lines;
    const std::string& fileName;
    Font& font;
    std::string& error;
    // Spans the whole source, so a character repeated in a later chars block is caught as well.
    std::set<uint32_t> seen;
    // Zero-based index into lines; number() adds one for messages. Both readChars() and the loop
    // in parseGlyphs() advance it.
    size_t n = 0;

    const std::string& line() const { return lines[n]; }
    int number() const { return static_cast<int>(n) + 1; }
    bool fail(int lineNumber, const std::string& message) const
    {
        // The qualified name is needed because the member fail() hides the free function.
        return bmfont::fail(error, fileName, lineNumber, message);
    }
};

// The text between the first quote of a line and the next unescaped one (\" and \\ escape); false when the
// quote is never closed.
bool quotedText(const std::string& line, std::string& out)
{
    const size_t open = line.find('"');
    // Without an opening quote the loop starts at the end of the line, does not run, and the
    // function returns false.
    for (size_t i = open == std::string::npos ? line.size() : open + 1; i < line.size(); ++i)
    {
        // Takes the character after a backslash as it is, so \" adds a quote without closing the
        // text. A backslash that ends the line has nothing to escape and is kept as an ordinary
        // character.
        if (line[i] == '\\' && i + 1 < line.size())
        {
            out.push_back(line[++i]);
        }
        else if (line[i] == '"')
        {
            return true;
        }
        else
        {
            out.push_back(line[i]);
        }
    }
    return false;
}

// font NAME
bool readFont(GlyphReader& reader)
{
    const std::vector<std::string> w = words(reader.line());
    if (w.size() != 2)
    {
        return reader.fail(reader.number(), "expected 'font NAME'");
    }
    reader.font.face = w[1];
    return true;
}

// One glyph per character of a chars line, each drawn once in the whole source.
bool startBlock(GlyphReader& reader, const std::vector<uint32_t>& codepoints, std::vector<Glyph>& block)
{
    block.resize(codepoints.size());
    for (size_t k = 0; k < codepoints.size(); ++k)
    {
        // insert() reports false for a character already in the set. Each one is added as it is
        // visited, so a repeat within the same line is found too.
        if (!reader.seen.insert(codepoints[k]).second)
        {
            return reader.fail(reader.number(),
                               "character U+" + std::to_string(codepoints[k]) + " drawn twice");
        }
        block[k].codepoint = codepoints[k];
        block[k].line = reader.number();
    }
    return true;
}

// The line under the reader as one row of pixels of every glyph in the block.
bool readPixelRow(GlyphReader& reader, int row, std::vector<Glyph>& block)
{
    const std::vector<std::string> groups = words(reader.line());
    if (groups.size() != block.size())
    {
        return reader.fail(reader.number(), "expected " + std::to_string(block.size()) +
                                                " groups of 8 pixels, got " + std::to_string(groups.size()));
    }
    for (size_t k = 0; k < groups.size(); ++k)
    {
        // The length test also guarantees that the column loop below stays inside the group.
        if (groups[k].size() != CELL || groups[k].find_first_not_of(".#") != std::string::npos)
        {
            return reader.fail(reader.number(), "pixel group '" + groups[k] + "' is not 8 of '.' and '#'");
        }
        for (int col = 0; col < CELL; ++col)
        {
            block[k].ink[row][col] = groups[k][static_cast<size_t>(col)] == '#';
        }
    }
    return true;
}

// chars "..." and the 8 rows under it, which the reader moves past.
bool readChars(GlyphReader& reader)
{
    // Kept because reader.n moves on; a block cut short is reported at its chars line rather than
    // past the end of the file.
    const int charsLine = reader.number();
    std::string chars;
    std::vector<uint32_t> codepoints;
    if (!quotedText(reader.line(), chars) || !decodeUtf8(chars, codepoints) || codepoints.empty())
    {
        return reader.fail(charsLine, "expected 'chars \"...\"' with UTF-8 characters");
    }
    std::vector<Glyph> block;
    if (!startBlock(reader, codepoints, block))
    {
        return false;
    }
    for (int row = 0; row < CELL; ++row)
    {
        // Advancing before each row leaves n on the last pixel row at the end, so the ++n in
        // parseGlyphs() lands on the line after the block.
        if (++reader.n >= reader.lines.size())
        {
            return reader.fail(charsLine, "a 'chars' block needs 8 rows of pixels");
        }
        if (!readPixelRow(reader, row, block))
        {
            return false;
        }
    }
    // Appended only after eight good rows. This order decides each glyph's place on the page.
    reader.font.glyphs.insert(reader.font.glyphs.end(), block.begin(), block.end());
    return true;
}

// Maps a statement's opening word to its handler; a new statement needs one entry here and a
// function that leaves n on the last line it used.
const struct
{
    const char* keyword; // with the space after it, at the start of the line
    bool (*read)(GlyphReader&);
} kStatements[] = {
    {"font ", readFont},
    {"chars ", readChars},
};

} // namespace

bool parseGlyphs(const std::string& text, const std::string& fileName, Font& font, std::string& error)
{
    font = Font();
    const std::vector<std::string> lines = splitLines(text);
    GlyphReader reader{lines, fileName, font, error, {}, 0};
    for (; reader.n < lines.size(); ++reader.n)
    {
        const std::string& line = reader.line();
        if (isBlank(line))
        {
            continue;
        }
        // rfind() with position 0 tests for a prefix, so an indented keyword does not match and
        // ends in the error below.
        const auto* statement = std::find_if(std::begin(kStatements), std::end(kStatements),
                                             [&](const auto& s) { return line.rfind(s.keyword, 0) == 0; });
        if (statement == std::end(kStatements))
        {
            return reader.fail(reader.number(), "expected 'font NAME' or 'chars \"...\"'");
        }
        if (!statement->read(reader))
        {
            return false;
        }
    }
    if (font.face.empty())
    {
        return reader.fail(1, "no 'font NAME' line");
    }
    if (font.glyphs.empty())
    {
        return reader.fail(1, "no glyphs");
    }
    return true;
}

namespace
{

// Smallest power of two not below the given length, which callers pass in pixels: 120 gives 128
// and 30 gives 32.
int pageSide(int cells)
{
    int side = 1;
    while (side < cells)
    {
        side *= 2;
    }
    return side;
}

} // namespace

tools::Image renderPage(const Font& font, Style style)
{
    // Division rounded up, so a partly filled row counts: 26 glyphs give (26 + 11) / 12 = 3 rows,
    // 30 pixels, and a page 32 high.
    const int rows = (static_cast<int>(font.glyphs.size()) + COLUMNS - 1) / COLUMNS;
    tools::Image page(pageSide(COLUMNS * PITCH), pageSide(rows * PITCH));
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        const Glyph& glyph = font.glyphs[i];
        // The added 1 leaves the empty border pixel. Glyph 13 sits in column 1 of row 1, so left
        // and top are both 11.
        const int left = static_cast<int>(i % COLUMNS) * PITCH + 1;
        const int top = static_cast<int>(i / COLUMNS) * PITCH + 1;
        for (int row = 0; row < CELL; ++row)
        {
            for (int col = 0; col < CELL; ++col)
            {
                if (glyph.ink[row][col])
                {
                    page.at(left + col, top + row) = INK;
                }
                else if (style == Style::SHADOW && row > 0 && col > 0 && glyph.ink[row - 1][col - 1])
                {
                    // Reached only for an empty pixel whose upper left neighbour is ink, so a
                    // shadow never covers ink. It also stays inside the 8x8 cell, which keeps the
                    // border between glyphs empty.
                    page.at(left + col, top + row) = SHADOW;
                }
            }
        }
    }
    return page;
}

std::string fntText(const Font& font, const std::string& pageFile)
{
    // Rendered only to learn the page size. The style does not affect that size, so the text also
    // fits a page drawn with shadows.
    const tools::Image page = renderPage(font, Style::PLAIN);
    std::string out = "info face=\"" + font.face +
                      "\" size=8 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
                      "padding=0,0,0,0 spacing=2,2\n";
    out += "common lineHeight=8 base=7 scaleW=" + std::to_string(page.width()) +
           " scaleH=" + std::to_string(page.height()) + " pages=1 packed=0\n";
    out += "page id=0 file=\"" + pageFile + "\"\n";
    out += "chars count=" + std::to_string(font.glyphs.size()) + "\n";
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        // Must match left and top in renderPage(), or the engine would cut the glyphs out at the
        // wrong place.
        const int x = static_cast<int>(i % COLUMNS) * PITCH + 1;
        const int y = static_cast<int>(i / COLUMNS) * PITCH + 1;
        out += "char id=" + std::to_string(font.glyphs[i].codepoint) + " x=" + std::to_string(x) +
               " y=" + std::to_string(y) +
               " width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n";
    }
    return out;
}

} // namespace bmfont
