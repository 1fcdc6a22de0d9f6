/*
 * Measures, breaks and draws text with TextRasterizer and checks sizes, lines, pixels, allocations
 * and the number of font searches. Most expected sizes are themselves measured from simpler
 * strings, since advances depend on the installed fonts. The helpers build a request, then either
 * only measure it or render it into an Image that owns its pixels. The results rest on the
 * machine's fonts: WenQuanYi Zen Hei, DejaVu Sans, Unifont and Unifont CSUR are used by name,
 * while Helvetica must be absent.
 */
#include "engine/platform/linux/TextRasterizer.h"

#include "engine/core/StringUtils.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using engine::TextRasterizer;

// The em in pixels. A Chinese character advances by about this much.
constexpr int kSize = 24;
const char* const kWelcome = "欢迎来到神殿";

// The default font is one that is not installed, so a plain request exercises the fallback. The
// red fill has no blue in it, which lets the stroke test tell fill from outline.
TextRasterizer::Request request(const std::string& text, const std::string& font = "Helvetica")
{
    TextRasterizer::Request r;
    r.text = text;
    r.fontName = font;
    r.fontSize = kSize;
    r.horizontal = 1;
    r.fill = engine::Color3B(255, 0, 0);
    return r;
}

// A rendered bitmap kept as a vector, so a failed assertion cannot leak it.
struct Image
{
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;

    // Four bytes a pixel, rows packed without padding; the fourth byte is alpha.
    const unsigned char* at(int x, int y) const
    {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    // Pixels with any coverage in the columns [from, to).
    int ink(int from, int to) const
    {
        int count = 0;
        for (int y = 0; y < height; ++y)
        {
            // Columns outside the bitmap are skipped, so a range may reach past its edges.
            for (int x = std::max(from, 0); x < std::min(to, width); ++x)
            {
                count += at(x, y)[3] > 0;
            }
        }
        return count;
    }
    // The coverage of some columns as one list, so two glyph cells of equal width can be compared
    // as shapes. Unlike ink it does not clamp: the range must lie within the bitmap.
    std::vector<unsigned char> alphaOf(int from, int to) const
    {
        std::vector<unsigned char> out;
        for (int y = 0; y < height; ++y)
        {
            for (int x = from; x < to; ++x)
            {
                out.push_back(at(x, y)[3]);
            }
        }
        return out;
    }
};

bool render(const TextRasterizer::Request& r, Image& image)
{
    TextRasterizer::Bitmap bitmap;
    if (!TextRasterizer::render(r, 4096, bitmap))
    {
        return false;
    }
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.pixels.assign(bitmap.pixels, bitmap.pixels + static_cast<size_t>(bitmap.width) * bitmap.height * 4);
    // The bitmap's pixels belong to the caller and are released with free, once they are copied.
    // On failure the image is left as it was.
    std::free(bitmap.pixels);
    return true;
}

std::string utf8(const std::u32string& text)
{
    std::string out;
    EXPECT_TRUE(engine::StringUtils::UTF32ToUTF8(text, out));
    return out;
}

int widthOf(const std::string& text, const std::string& font = "Helvetica")
{
    // Starting from -1 keeps a failed measurement from passing as the size of an empty text.
    int width = -1;
    int height = -1;
    EXPECT_TRUE(TextRasterizer::measure(request(text, font), width, height)) << text;
    return width;
}

int heightOf(const std::string& text, const std::string& font = "Helvetica")
{
    int width = -1;
    int height = -1;
    EXPECT_TRUE(TextRasterizer::measure(request(text, font), width, height)) << text;
    return height;
}

class TextRasterizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Chinese text needs a font that covers it; the project's setup installs one.
        ASSERT_TRUE(TextRasterizer::hasFont("WenQuanYi Zen Hei"));
        // With a real Helvetica installed, the comparisons with DejaVu Sans would no longer hold.
        ASSERT_FALSE(TextRasterizer::hasFont("Helvetica")) << "the Latin name must fall back to sans-serif";
    }
};

TEST_F(TextRasterizerTest, ChineseInALatinFontIsDrawnFullWidthWithADistinctGlyphPerCharacter)
{
    Image image;
    ASSERT_TRUE(render(request(kWelcome), image));
    // Six characters of 24 pixels make 144, give or take 2 for each.
    EXPECT_NEAR(image.width, 6 * kSize, 6 * 2) << "each advance is about one em, not a narrow box";
    EXPECT_EQ(image.width, widthOf(kWelcome));
    EXPECT_EQ(image.height, heightOf(kWelcome));

    const int cell = image.width / 6;
    std::vector<std::vector<unsigned char>> cells;
    for (int i = 0; i < 6; ++i)
    {
        // An eighth of the cell's em square: for a cell 24 wide, more than 72 of 576 pixels must
        // be covered.
        EXPECT_GT(image.ink(i * cell, (i + 1) * cell), cell * kSize / 8) << "glyph " << i;
        cells.push_back(image.alphaOf(i * cell, (i + 1) * cell));
    }
    for (int i = 0; i < 6; ++i)
    {
        for (int j = i + 1; j < 6; ++j)
        {
            EXPECT_TRUE(cells[i] != cells[j])
                << "glyphs " << i << " and " << j << " look alike, as boxes would";
        }
    }

    // The line is as tall as the fallback face needs: nothing is cut at the top or bottom edge.
    for (int x = 0; x < image.width; ++x)
    {
        // Ink in the outermost rows would suggest a glyph clipped there.
        EXPECT_EQ(image.at(x, 0)[3], 0) << "column " << x;
        EXPECT_EQ(image.at(x, image.height - 1)[3], 0) << "column " << x;
    }
}

TEST_F(TextRasterizerTest, CharactersTheRequestedFaceHasKeepItsAdvances)
{
    const int latin = widthOf("Hi");
    const int chinese = widthOf("你好");
    ASSERT_GT(latin, 0);
    // The unknown name resolves to the sans-serif face, which is DejaVu Sans here.
    EXPECT_EQ(latin, widthOf("Hi", "DejaVu Sans")) << "ASCII stays in the sans-serif face";
    // A precondition of the test: if both faces gave "Hi" the same width, drawing it with the
    // wrong one would go unnoticed.
    ASSERT_NE(latin, widthOf("Hi", "WenQuanYi Zen Hei")) << "the Chinese face's Latin would be told apart";
    EXPECT_NEAR(chinese, 2 * kSize, 2);
    struct Case
    {
        const char* text;
        int expected;
    };
    // On one line the widths add up exactly whatever the order of the scripts, even when they
    // alternate. Over two lines the wider one counts.
    const Case cases[] = {
        {"Hi你好", latin + chinese},
        {"你好Hi", latin + chinese},
        {"H你i好", latin + chinese},
        {"Hi\n你好", std::max(latin, chinese)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(widthOf(c.text), c.expected) << c.text;
    }
    EXPECT_NEAR(widthOf("Hi你好") - latin, 2 * kSize, 4) << "two em wider than the Latin part";
}

TEST_F(TextRasterizerTest, LineHeightCoversEveryFaceTheTextUses)
{
    const int latin = heightOf("Hi");
    const int chinese = heightOf("你好");
    const int mixed = heightOf("Hi你好");
    EXPECT_GT(mixed, latin) << "the Chinese face is taller than the Latin one";
    EXPECT_EQ(mixed, chinese);
    // The height is the tallest used anywhere in the text, so the line with only "Hi" becomes as
    // tall as the Chinese one.
    EXPECT_EQ(heightOf("Hi\n你好"), 2 * mixed) << "one line height for the whole text";
    EXPECT_EQ(heightOf("Hi", "DejaVu Sans"), latin) << "Latin alone is as tall as before";
}

TEST_F(TextRasterizerTest, WrappingMeasuresChineseWithTheFallbackAdvances)
{
    const int one = widthOf("你");
    const int lineHeight = heightOf("你");
    EXPECT_NEAR(one, kSize, 2);
    TextRasterizer::Request r = request("你好你好你好");
    // Room for three and a half characters: three fit, so six take two lines.
    r.constraintWidth = 3 * one + one / 2;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(TextRasterizer::measure(r, width, height));
    EXPECT_EQ(width, 3 * one);
    EXPECT_EQ(height, 2 * lineHeight);

    Image image;
    ASSERT_TRUE(render(r, image));
    // Measuring reports the widest line, three characters, while the bitmap takes the full width
    // that was asked for.
    EXPECT_EQ(image.width, r.constraintWidth);
    EXPECT_EQ(image.height, 2 * lineHeight);
    EXPECT_GT(image.ink(0, one), 0);
    // One column of tolerance allows for a glyph's edge reaching past its advance.
    EXPECT_EQ(image.ink(3 * one + 1, image.width), 0) << "no fourth character on a line";
}

TEST_F(TextRasterizerTest, LinesBreakWhereUnicodesLineBreakingRulesAllow)
{
    struct Case
    {
        const char* text;
        const char* widest; // the constraint is this text's width: the longest line that may stand
        std::vector<std::string> lines;
    };
    // A break drops the space it falls on: "Hello brave ne" would fit, but "new" moves down whole
    // and leaves "Hello brave". The twelve m's are cut at 5, 5 and 2, and the last two share their
    // line with "is".
    const Case cases[] = {
        // A closing mark goes up with what it closes, taking the last character with it.
        {"使用1GP，解放『粉碎岩石的力量\n』么？",
         "使用1GP，解放『粉碎岩石的力量",
         {"使用1GP，解放『粉碎岩石的力量", "』么？"}},
        {"使用1GP，解放『粉碎岩石的力量』么？",
         "使用1GP，解放『粉碎岩石的力量",
         {"使用1GP，解放『粉碎岩石的力", "量』么？"}},
        // Nor does a full-width comma start a line.
        {"打开通知之后，在收集了贡品的时候，\n或者体力恢复了的时候，\n都会收到通知！",
         "打开通知之后，在收集了贡品的时候",
         {"打开通知之后，在收集了贡品的时", "候，", "或者体力恢复了的时候，", "都会收到通知！"}},
        // An opening mark goes down with what it opens; a full-width colon stays behind.
        {"他说：『你好』", "他说：『", {"他说：", "『你好』"}},
        {"Hello brave new world", "Hello brave ne", {"Hello brave", "new world"}},
        {"欢迎来到Quorax神殿", "欢迎来到Quora", {"欢迎来到", "Quorax神殿"}},
        // Only a word wider than the line is cut inside.
        {"mmmmmmmmmmmm is long", "mmmmm", {"mmmmm", "mmmmm", "mm is", "long"}},
        {"第一行\n\n第三行，很长很长", "第三行，很", {"第一行", "", "第三行，很", "长很长"}},
        {"不用换行。", "不用换行。", {"不用换行。"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextRasterizer::Request r = request(c.text, "WenQuanYi Zen Hei");
        // The limit is measured in the font of the request, so the widest text fits exactly and
        // one more character does not.
        r.constraintWidth = widthOf(c.widest, "WenQuanYi Zen Hei");
        std::vector<std::string> lines;
        ASSERT_TRUE(TextRasterizer::breakLines(r, lines));
        EXPECT_EQ(lines, c.lines);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(TextRasterizer::measure(r, width, height));
        // Measuring must agree with breakLines: no line is wider than the limit, and the count
        // gives the height.
        EXPECT_LE(width, r.constraintWidth);
        // An empty line takes a full line's height as well.
        EXPECT_EQ(height, static_cast<int>(c.lines.size()) * heightOf("你", "WenQuanYi Zen Hei"));
    }
}

// A text area a layout gives may ask for gigabytes: a bitmap past 4096 x 4096 pixels is refused, whatever its
// sides, and nothing is allocated for it.
TEST_F(TextRasterizerTest, BitmapsPastTheLargestAreaAreRefused)
{
    // The largest area is 16777216 pixels. One more row on 4096 x 4096 passes it, and so does
    // 32767 x 513 with 16809471, where 512 rows would still fit. 30000 x 30000 would need 3.6
    // billion bytes.
    const struct
    {
        int width;
        int height;
        bool drawn;
    } cases[] = {
        {30000, 30000, false}, {4096, 4097, false}, {32767, 513, false},
        {4096, 4096, true},    {32767, 64, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TextRasterizer::Request r = request("hi");
        r.constraintWidth = c.width;
        r.constraintHeight = c.height;
        TextRasterizer::Bitmap bitmap;
        // The limit passed here is 32767 instead of the helper's 4096, so that the wide bitmaps
        // are judged by their area.
        EXPECT_EQ(TextRasterizer::render(r, 32767, bitmap), c.drawn);
        EXPECT_EQ(bitmap.pixels != nullptr, c.drawn);
        if (c.drawn)
        {
            EXPECT_EQ(bitmap.width, c.width);
            EXPECT_EQ(bitmap.height, c.height);
        }
        // A refused bitmap has null pixels, which free accepts.
        std::free(bitmap.pixels);
    }
}

TEST_F(TextRasterizerTest, LayingATextOutAgainAllocatesNothing)
{
    // Without a working counter a count of zero would mean nothing.
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    TextRasterizer::Request r =
        request("打开通知之后，在收集了贡品的时候，\n或者体力恢复了的时候，\n都会收到通知！");
    r.constraintWidth = 15 * kSize;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(TextRasterizer::measure(r, width, height)); // finds the fonts, glyphs and the line breaker
    // Made after the first layout, so what that one had to set up is not counted.
    qxtest::AllocationCounter counter;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(TextRasterizer::measure(r, width, height));
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(TextRasterizerTest, StrokeOutlinesChineseGlyphsInTheStrokeColour)
{
    TextRasterizer::Request r = request("你好");
    r.stroke = true;
    r.strokeColor = engine::Color3B(0, 0, 255);
    r.strokeSize = 2.0f;
    Image image;
    ASSERT_TRUE(render(r, image));
    // A stroke of 2 pixels on each side adds 4 to the width, and likewise to the height.
    EXPECT_EQ(image.width, widthOf("你好") + 4);
    EXPECT_EQ(image.height, heightOf("你好") + 4);

    const int cell = (image.width - 4) / 2;
    EXPECT_NEAR(cell, kSize, 2);
    // The glyphs start 2 pixels in, behind the left stroke, so the cells compared are shifted by
    // as much.
    EXPECT_TRUE(image.alphaOf(2, 2 + cell) != image.alphaOf(2 + cell, 2 + 2 * cell))
        << "two glyphs, not two boxes";
    for (int i = 0; i < 2; ++i)
    {
        int stroked = 0;
        int filled = 0;
        for (int y = 0; y < image.height; ++y)
        {
            for (int x = 2 + i * cell; x < 2 + (i + 1) * cell; ++x)
            {
                const unsigned char* p = image.at(x, y);
                // Clearly blue or clearly red pixels are counted; blended ones along the edges may
                // fall in neither group.
                stroked += p[2] > 128 && p[0] < 64;
                filled += p[0] > 128 && p[2] < 64;
            }
        }
        EXPECT_GT(stroked, 40) << "glyph " << i;
        EXPECT_GT(filled, 10) << "glyph " << i;
    }
}

TEST_F(TextRasterizerTest, CodePointsNoFontHasKeepTheRequestedFacesMissingGlyph)
{
    const std::string unmapped = "\xF4\x8F\xBF\xBD"; // U+10FFFD, private use
    // The second round meets whatever the first look-up left remembered, and must give the same
    // result.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int width = widthOf(unmapped);
        EXPECT_GT(width, 0);
        EXPECT_EQ(width, widthOf(unmapped, "DejaVu Sans"));
        // Three outcomes side by side: the requested face, no face at all and the Chinese
        // fallback. The box must not disturb its neighbours' advances.
        EXPECT_EQ(widthOf("a" + unmapped + "你"), widthOf("a") + width + widthOf("你"));
        Image image;
        ASSERT_TRUE(render(request(unmapped), image));
        EXPECT_GT(image.ink(0, image.width), 0) << "the missing-glyph box is drawn";
    }
}

// fontconfig is searched once per block of code points: the block's other code points are found among the
// fonts it offered then, be it the first of them, another, or none.
TEST_F(TextRasterizerTest, FallbacksAreSearchedForOncePerBlock)
{
    ASSERT_TRUE(TextRasterizer::hasFont("Unifont"));
    ASSERT_TRUE(TextRasterizer::hasFont("Unifont CSUR"));
    // The width of the missing-glyph box, which tells a character drawn with a real font from one
    // that no font has.
    const int missing = widthOf(utf8(U"\U0010FFFD"));
    // A block is 256 code points: U+3105 to U+31F0 share one, and U+E000 and U+E0FF are the ends
    // of another. The order of the rows matters, since a 0 relies on an earlier row having
    // searched the block. A 1 needs a block that nothing has looked up before.
    const struct
    {
        char32_t c;
        size_t searches;
        const char* font; // the font it is drawn with; null: the requested face's missing glyph
    } cases[] = {
        {0x3105, 1, "WenQuanYi Zen Hei"}, // Bopomofo: the block's first look-up
        {0x3106, 0, "WenQuanYi Zen Hei"},
        {0x31F0, 0, "Unifont"}, // a Katakana extension the block's first font lacks
        {0x31A0, 0, "Unifont"},
        {0xE000, 1, "Unifont CSUR"}, // private use that one font covers
        {0xE0FF, 0, "Unifont CSUR"},
        {0xE100, 1, nullptr}, // private use no font covers
        {0xE101, 0, nullptr},
        {0xE150, 0, "Unifont CSUR"}, // yet the block's first miss hides no other font's
        {0xF0000, 1, "Unifont CSUR"},
        {0xF00FF, 0, "Unifont CSUR"},
    };
    for (const auto& c : cases)
    {
        const std::string text = utf8(std::u32string(1, c.c));
        // The counter is a running total, so only the difference belongs to this character.
        const size_t before = TextRasterizer::fallbackSearchCount();
        const int width = widthOf(text);
        EXPECT_EQ(TextRasterizer::fallbackSearchCount() - before, c.searches) << std::hex << c.c;
        if (c.font != nullptr)
        {
            EXPECT_EQ(width, widthOf(text, c.font)) << std::hex << c.c;
            EXPECT_NE(width, missing) << std::hex << c.c;
        }
        else
        {
            EXPECT_EQ(width, missing) << std::hex << c.c;
        }
    }
}

TEST_F(TextRasterizerTest, ATextOfThousandsOfPrivateUseCharactersSearchesOncePerBlock)
{
    std::u32string text;
    // These ranges lie outside the blocks of the test above, so the two do not use up each other's
    // first look-ups.
    for (char32_t c = 0xE200; c < 0xEA00; ++c)
    {
        text += c;
    }
    for (char32_t c = 0xF1000; c < 0xF2000; ++c)
    {
        text += c;
    }
    // 2048 / 256 + 4096 / 256 = 8 + 16 = 24 blocks for 6144 characters.
    const size_t blocks = (0xEA00 - 0xE200) / 256 + (0xF2000 - 0xF1000) / 256;
    TextRasterizer::Request r = request(utf8(text));
    r.constraintWidth = 40 * kSize;
    int width = 0;
    int height = 0;
    const size_t before = TextRasterizer::fallbackSearchCount();
    ASSERT_TRUE(TextRasterizer::measure(r, width, height));
    EXPECT_LE(TextRasterizer::fallbackSearchCount() - before, blocks);
    r.fontSize = kSize + 1;
    ASSERT_TRUE(TextRasterizer::measure(r, width, height));
    // The starting count is not taken again, so both layouts together must stay within 24: another
    // font size may not start the searches over.
    EXPECT_LE(TextRasterizer::fallbackSearchCount() - before, blocks);
}

} // namespace
