/*
 * Checks parseGlyphs, which turns a text drawing of a bitmap font into glyphs with a code point, a
 * source line and a grid of ink. One test reads a correct source and looks at chosen pixels; the
 * other runs a table of faulty sources and compares the whole error message. Both hand the text
 * over directly, so no font file is needed.
 */
#include "tools/bmfont/BitmapFont.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A pixel row repeated.
std::string repeated(const std::string& row, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += row + "\n";
    return out;
}

// A complete empty glyph, for cases whose fault must not be a lack of rows.
const std::string kBlankRows = repeated("........", bmfont::CELL);

struct BadSource
{
    std::string text;
    const char* error;
};

} // namespace

TEST(GlyphSource, ReadsTheFaceAndEveryBlockInOrder)
{
    // The source mixes what the parser has to accept: a CR LF line end that must not stick to the
    // face name, blank lines, an indented comment, an escaped quote as a character, and two glyphs
    // drawn side by side.
    const std::string text = "# a comment\n"
                             "font tiny\r\n"
                             "\n"
                             "chars \"A\\\"\"\n"
                             "#....... .......#\n" +
                             repeated("........ ........", bmfont::CELL - 1) +
                             "   # between blocks\n"
                             "chars \"中\"\n" +
                             repeated("########", bmfont::CELL);
    bmfont::Font font;
    std::string error;
    ASSERT_TRUE(bmfont::parseGlyphs(text, "t.glyphs", font, error)) << error;
    EXPECT_EQ(font.face, "tiny");
    ASSERT_EQ(font.glyphs.size(), 3u);
    EXPECT_EQ(font.glyphs[0].codepoint, uint32_t('A'));
    EXPECT_EQ(font.glyphs[1].codepoint, uint32_t('"'));
    EXPECT_EQ(font.glyphs[2].codepoint, 0x4E2Du);
    EXPECT_EQ(font.glyphs[0].line, 4);
    EXPECT_EQ(font.glyphs[2].line, 14);
    EXPECT_TRUE(font.glyphs[0].ink[0][0]);
    EXPECT_FALSE(font.glyphs[0].ink[0][7]);
    // Ink is indexed by row, then column. The second group of the first pixel row has its only "#"
    // in column 7.
    EXPECT_TRUE(font.glyphs[1].ink[0][7]);
    EXPECT_FALSE(font.glyphs[1].ink[1][7]);
    EXPECT_TRUE(font.glyphs[2].ink[7][3]);
}

TEST(GlyphSource, RefusesMalformedSourcesWithTheLine)
{
    const BadSource cases[] = {
        {"font a b\n", "t.glyphs:1: expected 'font NAME'"},
        {"font \n", "t.glyphs:1: expected 'font NAME'"},
        {"font a\nglyph \"A\"\n", "t.glyphs:2: expected 'font NAME' or 'chars \"...\"'"},
        {" font a\n", "t.glyphs:1: expected 'font NAME' or 'chars \"...\"'"},
        {"font a\nchars \"A\n" + kBlankRows, "t.glyphs:2: expected 'chars \"...\"' with UTF-8 characters"},
        {"font a\nchars A\n" + kBlankRows, "t.glyphs:2: expected 'chars \"...\"' with UTF-8 characters"},
        {"font a\nchars \"\"\n", "t.glyphs:2: expected 'chars \"...\"' with UTF-8 characters"},
        {"font a\nchars \"\xff\"\n" + kBlankRows,
         "t.glyphs:2: expected 'chars \"...\"' with UTF-8 characters"},
        {"font a\nchars \"AA\"\n", "t.glyphs:2: character U+65 drawn twice"},
        {"font a\nchars \"A\"\n" + kBlankRows + "chars \"A\"\n" + kBlankRows,
         "t.glyphs:11: character U+65 drawn twice"},
        {"font a\nchars \"A\"\n........\n", "t.glyphs:4: expected 1 groups of 8 pixels, got 0"},
        {"font a\nchars \"A\"\n........\n........", "t.glyphs:2: a 'chars' block needs 8 rows of pixels"},
        {"font a\nchars \"AB\"\n........\n", "t.glyphs:3: expected 2 groups of 8 pixels, got 1"},
        {"font a\nchars \"A\"\n.......\n", "t.glyphs:3: pixel group '.......' is not 8 of '.' and '#'"},
        {"font a\nchars \"A\"\n....x...\n", "t.glyphs:3: pixel group '....x...' is not 8 of '.' and '#'"},
        {"chars \"A\"\n" + kBlankRows, "t.glyphs:1: no 'font NAME' line"},
        {"# nothing drawn\nfont a\n", "t.glyphs:1: no glyphs"},
    };
    for (const BadSource& bad : cases)
    {
        bmfont::Font font;
        std::string error;
        EXPECT_FALSE(bmfont::parseGlyphs(bad.text, "t.glyphs", font, error)) << bad.text;
        // The whole message is compared, so a change of wording in the parser has to be repeated
        // in the table.
        EXPECT_EQ(error, bad.error) << bad.text;
    }
}
