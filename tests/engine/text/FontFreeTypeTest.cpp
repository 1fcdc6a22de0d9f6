/*
 * Checks how glyphs become bitmaps, get packed into atlas pages and are shared through a cache,
 * using an installed CJK font and a tiny fixture font. The atlas tests follow one path: get an
 * atlas from FontAtlasCache, have it prepare the letters, then read the letter definitions back.
 * AtlasHolder returns each atlas at scope end, which matters because use counts and cache keys are
 * themselves under test. Other tests call FontFreeType directly for bitmaps, kerning, distance
 * maps and font files with altered headers.
 */
#include "engine/text/FontFreeType.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using qxtest::TemporaryFolder;

namespace
{
// The font has to be installed at this path. Without it the tests that load it stop at their null
// checks.
const char* const kFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// A unique_ptr<int> would call plain delete, which is undefined for memory from new[]. This pairs
// the kerning array, which the caller owns, with delete[].
struct ArrayDeleter
{
    void operator()(int* p) const { delete[] p; }
};

// Releases the cache's atlases at the end of a test.
struct AtlasHolder
{
    // Takes over the one reference that getFontAtlasTTF handed out; null is accepted and then
    // nothing is released. Don't copy a holder, as both copies would release the same atlas.
    explicit AtlasHolder(FontAtlas* a) : atlas(a) {}
    ~AtlasHolder()
    {
        if (atlas)
            FontAtlasCache::releaseFontAtlas(atlas);
    }
    FontAtlas* atlas;
};
} // namespace

using FontFreeTypeTest = qxtest::HeadlessAppTest;

// Follows the atlas's packing cursor: a new glyph moves it by the glyph's width plus one, a known
// glyph not at all, and a space by the gap alone.
TEST_F(FontFreeTypeTest, RendersLettersOnceAndKeepsSpacesAsEmptyValidLetters)
{
    AtlasHolder holder(FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 20)));
    FontAtlas* atlas = holder.atlas;
    ASSERT_NE(atlas, nullptr);
    EXPECT_GT(atlas->getCommonLineHeight(), 0);
    ASSERT_NE(atlas->getTexture(0), nullptr);

    // The first letter comes twice but may take up one slot, so the other one must start directly
    // behind it.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"欢迎欢"));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'欢', def));
    EXPECT_TRUE(def.validDefinition);
    EXPECT_GT(def.width, 0);
    EXPECT_GT(def.xAdvance, 0);
    // U counts pixels from the left edge of the page, so the first glyph of a fresh atlas starts
    // at 0.
    EXPECT_EQ(def.U, 0);
    FontLetterDefinition second;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'迎', second));
    // One pixel of gap between neighbouring glyphs.
    EXPECT_EQ(second.U, def.width + 1);

    // Both letters are already in the atlas, so asking for them again, in another order, must
    // succeed without moving the cursor.
    const float x = atlas->getPageOriginX();
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"迎欢"));
    EXPECT_EQ(atlas->getPageOriginX(), x);

    ASSERT_TRUE(atlas->prepareLetterDefinitions(u" "));
    FontLetterDefinition space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
    // Width 0 plus the one pixel of gap: a space takes a definition and an advance but no picture.
    EXPECT_EQ(atlas->getPageOriginX(), x + 1);

    // Empty text counts as success, so callers need no special case for it.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u""));
}

// Large, padded or outlined glyphs fill pages quickly; each must lie wholly inside its page.
TEST_F(FontFreeTypeTest, FullPagesStartNewPagesAndEveryGlyphFitsItsPage)
{
    // Three ways to make glyphs bigger: plain at 90 pixels, with a distance field (fifth
    // argument), and with an outline of 3 (sixth argument).
    const TTFConfig configs[] = {TTFConfig(kFont, 90), TTFConfig(kFont, 90, GlyphCollection::DYNAMIC, nullptr, true),
                                 TTFConfig(kFont, 90, GlyphCollection::DYNAMIC, nullptr, false, 3)};
    // 150 different characters from U+4E00 on. None repeats, so each one the font can draw needs a
    // slot of its own, enough to run past the first page.
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 150; ++c)
        text += c;
    for (const TTFConfig& config : configs)
    {
        AtlasHolder holder(FontAtlasCache::getFontAtlasTTF(config));
        ASSERT_NE(holder.atlas, nullptr);
        ASSERT_TRUE(holder.atlas->prepareLetterDefinitions(text));
        EXPECT_GE(holder.atlas->getCurrentPage(), 1)
            << config.outlineSize << " " << holder.atlas->getPageOriginX() << "," << holder.atlas->getPageOriginY()
            << " line " << holder.atlas->getCommonLineHeight();
        // Pages are numbered from 0, so a current page of 1 means two textures.
        EXPECT_EQ(holder.atlas->getTextures().size(), size_t(holder.atlas->getCurrentPage() + 1));
        for (char16_t c : text)
        {
            FontLetterDefinition def;
            ASSERT_TRUE(holder.atlas->getLetterDefinitionForChar(c, def));
            // Letters the font lacks and letters without a picture occupy no area, so there is
            // nothing to check against the page.
            if (!def.validDefinition || def.width == 0)
                continue;
            // U plus width is the first column after the glyph, so being equal to the page width
            // still fits.
            EXPECT_LE(def.U + def.width, FontAtlas::kPageWidth) << int(c);
            EXPECT_LE(def.V + def.height, FontAtlas::kPageHeight) << int(c);
            EXPECT_NE(holder.atlas->getTexture(def.textureID), nullptr);
        }
    }
}

// Pins the cache key: path, collection, size and outline. Requests that lead to the same key share
// an atlas, and a failed load must leave no key behind.
TEST_F(FontFreeTypeTest, CacheKeysIgnoreTheCollectionAndFixTheDistanceFieldSize)
{
    const std::string path = kFont;
    AtlasHolder dynamic(FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 18)));
    // A different collection still yields the same atlas under the DYNAMIC key. Both holders
    // release it, once for each request.
    AtlasHolder nehe(FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 18, GlyphCollection::NEHE)));
    ASSERT_NE(dynamic.atlas, nullptr);
    EXPECT_EQ(dynamic.atlas, nehe.atlas);
    EXPECT_TRUE(FontAtlasCache::hasKey(path + "_DYNAMIC_18_outline_0"));

    // The requested 31 does not show up in the key; df50 takes its place, so distance field
    // requests of different sizes can meet in one atlas.
    AtlasHolder field(FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 31, GlyphCollection::DYNAMIC, nullptr, true)));
    ASSERT_NE(field.atlas, nullptr);
    EXPECT_TRUE(FontAtlasCache::hasKey(path + "_DYNAMIC_df50_outline_0"));
    // The 6 agrees with the six extra columns and rows that makeDistanceMap puts around a glyph.
    EXPECT_EQ(field.atlas->getLetterPadding(), 6);
    // With an outline the distance field is dropped.
    AtlasHolder outlined(
        FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 31, GlyphCollection::DYNAMIC, nullptr, true, 2)));
    ASSERT_NE(outlined.atlas, nullptr);
    // Without the distance field the requested size is back in the key and the letters get no
    // padding.
    EXPECT_TRUE(FontAtlasCache::hasKey(path + "_DYNAMIC_31_outline_2"));
    EXPECT_EQ(outlined.atlas->getLetterPadding(), 0);

    // A bitmap font description is no outline font, so it must give null, and the key it would
    // have had must not exist.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig(QX_TEST_FIXTURES "/text/tiny.fnt", 12)), nullptr);
    EXPECT_FALSE(FontAtlasCache::hasKey(std::string(QX_TEST_FIXTURES "/text/tiny.fnt") + "_DYNAMIC_12_outline_0"));
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("/nonexistent.ttf", 12)), nullptr);
}

// Two sizes mean two atlases but one copy of the file's bytes. The use count follows the fonts
// that hold those bytes.
TEST_F(FontFreeTypeTest, FontFileBytesAreSharedAcrossSizes)
{
    {
        AtlasHolder small(FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 11)));
        AtlasHolder large(FontAtlasCache::getFontAtlasTTF(TTFConfig(kFont, 13)));
        ASSERT_NE(small.atlas, nullptr);
        ASSERT_NE(large.atlas, nullptr);
        EXPECT_EQ(FontFreeType::fontDataUseCount(kFont), 2);
    }
    // The inner block has ended, so both holders have released their atlases and with them the
    // last users of the bytes.
    EXPECT_EQ(FontFreeType::fontDataUseCount(kFont), 0);
}

// Renders the same letter with and without an outline of 2. The outline adds 2 pixels on either
// side, so the advance grows by 2 + 2 = 4.
TEST_F(FontFreeTypeTest, OutlineWidensTheAdvanceAndCentresBothChannels)
{
    // These two fonts bypass the cache and no holder looks after them, so the test releases them
    // itself at the end.
    FontFreeType* plain = FontFreeType::create(kFont, 20, GlyphCollection::DYNAMIC, nullptr, false, 0);
    FontFreeType* outlined = FontFreeType::create(kFont, 20, GlyphCollection::DYNAMIC, nullptr, false, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);

    long w = 0, h = 0, ow = 0, oh = 0;
    Rect rect, outlineRect;
    int advance = 0, outlineAdvance = 0;
    ASSERT_NE(plain->getGlyphBitmap(u'H', w, h, rect, advance), nullptr);
    // An outlined bitmap has two bytes for each pixel, first the outline and then the glyph. Pixel
    // (x, y) therefore starts at (y * ow + x) * 2.
    unsigned char* blend = outlined->getGlyphBitmap(u'H', ow, oh, outlineRect, outlineAdvance);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(outlineAdvance, advance + 4);
    EXPECT_GE(ow, w);
    EXPECT_GE(oh, h);
    EXPECT_EQ(outlineRect.size.width, ow);
    // The glyph sits in the middle, so its channel is set at the centre; the outline reaches the border
    // columns where the glyph does not.
    int outlineOnly = 0;
    // Counts the pixels that the outline covers and the glyph does not. With none, the outline
    // would not reach beyond the letter.
    for (long y = 0; y < oh; ++y)
        for (long x = 0; x < ow; ++x)
            if (blend[(y * ow + x) * 2] > 0 && blend[(y * ow + x) * 2 + 1] == 0)
                ++outlineOnly;
    EXPECT_GT(outlineOnly, 0);
    // Exactly one page at two bytes a pixel, with no slack behind it. The letter is placed where 3
    // columns and 2 rows remain, so most of it has to be cut off.
    std::vector<unsigned char> page(FontAtlas::kPageWidth * FontAtlas::kPageHeight * 2, 0);
    // Placed at the bottom-right corner: clipped, never written past the page.
    outlined->renderCharAt(page.data(), FontAtlas::kPageWidth - 3, FontAtlas::kPageHeight - 2, blend, ow, oh);

    long sw = 0, sh = 0;
    int spaceAdvance = 0;
    // A null bitmap does not mean failure: a space has no pixels, yet its advance is still filled
    // in.
    EXPECT_EQ(plain->getGlyphBitmap(u' ', sw, sh, rect, spaceAdvance), nullptr);
    EXPECT_GT(spaceAdvance, 0);

    int count = 0;
    // One entry for each letter, holding the adjustment towards the letter before it. The first
    // letter has none before it, so its entry is 0.
    std::unique_ptr<int, ArrayDeleter> one(plain->getHorizontalKerningForTextUTF16(u"A", count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(one.get()[0], 0);
    plain->release();
    outlined->release();
}

// Values near 128 mark the glyph's edge; they rise towards the inside and fall with the distance
// outside.
TEST(FontFreeTypeDistanceMap, EdgesSitNearTheMiddleValue)
{
    // A 10 x 12 solid block.
    std::vector<unsigned char> block(10 * 12, 255);
    // The map is a new[] array that the caller owns; the array form of unique_ptr frees it with
    // delete[].
    std::unique_ptr<unsigned char[]> map(FontFreeType::makeDistanceMap(block.data(), 10, 12));
    // 10 glyph columns plus 6 extra make 16. The rows grow from 12 to 18, so 17 is the last row
    // index.
    const int w = 16;
    auto at = [&](int x, int y) { return int(map[y * w + x]); };
    // The glyph sits 3 columns in and at the top row; all 6 extra rows lie below it.
    EXPECT_GE(at(8, 6), 190);                // centre of the block
    EXPECT_NEAR(at(3, 6), 128, 24);          // first column inside
    EXPECT_NEAR(at(2, 6), 128, 24);          // first column outside
    EXPECT_LT(at(0, 6), at(2, 6));           // farther out is lower
    // The block covers columns 3 to 12 and rows 0 to 11, so this corner lies 3 columns and 6 rows
    // away from it.
    EXPECT_LT(at(15, 17), 40);               // the far corner
    EXPECT_NEAR(at(8, 11), 128, 24);         // last glyph row
    EXPECT_LT(at(8, 17), at(8, 12));
}

// The hand-made square font: one square letter, an empty space and nothing else.
TEST_F(FontFreeTypeTest, MissingLettersAreInvalidAndEmptyLettersKeepTheirAdvance)
{
    AtlasHolder holder(FontAtlasCache::getFontAtlasTTF(TTFConfig(QX_TEST_FIXTURES "/text/square.ttf", 20)));
    ASSERT_NE(holder.atlas, nullptr);
    ASSERT_TRUE(holder.atlas->prepareLetterDefinitions(u"A Z"));
    // A letter can be valid with a picture, valid without one, or unknown to the font.
    const struct
    {
        char16_t letter;
        bool valid;
        bool hasImage;
    } cases[] = {{u'A', true, true}, {u' ', true, false}, {u'Z', false, false}};
    for (const auto& c : cases)
    {
        FontLetterDefinition def;
        // The lookup succeeds for the missing Z as well. Callers have to look at validDefinition,
        // not at the return value, to tell whether the font has the letter.
        ASSERT_TRUE(holder.atlas->getLetterDefinitionForChar(c.letter, def)) << char(c.letter);
        EXPECT_EQ(def.validDefinition, c.valid) << char(c.letter);
        EXPECT_EQ(def.width > 0, c.hasImage) << char(c.letter);
    }
    FontLetterDefinition square;
    holder.atlas->getLetterDefinitionForChar(u'A', square);
    EXPECT_EQ(square.xAdvance, 12); // 600 of 1000 units at 20 pixels
}

// The square font with one size in its headers raised past what its 356 bytes can hold: refused before
// FreeType allocates by it. Unchanged, it opens.
TEST_F(FontFreeTypeTest, FontsDeclaringMoreThanTheFileHoldsAreRefused)
{
    // The size limit at the end means nothing unless allocations are really being counted.
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    std::string square;
    {
        Data data = FileUtils::getInstance()->getDataFromFile(QX_TEST_FIXTURES "/text/square.ttf");
        square.assign(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    }
    // An sfnt font starts with a 12-byte header, and the helpers below read the table count from
    // bytes 4 and 5 of it.
    ASSERT_GT(square.size(), 12u);
    // Writes 16 bits with the high byte first, as font files store them: 0x7FFF becomes 7F FF.
    const auto be16At = [](std::string& bytes, size_t at, uint32_t value)
    {
        bytes[at] = static_cast<char>(value >> 8);
        bytes[at + 1] = static_cast<char>(value);
    };
    // Where a table's directory record sits.
    const auto recordOf = [](const std::string& bytes, const char* tag)
    {
        const size_t tables =
            (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
        for (size_t i = 0; i < tables; ++i)
            if (bytes.compare(12 + 16 * i, 4, tag) == 0)
                return 12 + 16 * i;
        return std::string::npos;
    };
    // Bytes 8 to 11 of a record hold the table's offset, high byte first: 00 00 01 2C gives 300.
    const auto tableOf = [](const std::string& bytes, size_t record)
    {
        size_t offset = 0;
        for (size_t i = 8; i < 12; ++i)
            offset = (offset << 8) | static_cast<unsigned char>(bytes[record + i]);
        return offset;
    };
    const size_t maxp = recordOf(square, "maxp");
    const size_t glyf = recordOf(square, "glyf");
    ASSERT_NE(maxp, std::string::npos);
    ASSERT_NE(glyf, std::string::npos);
    const size_t maxpTable = tableOf(square, maxp);

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> change;
        bool opens;
    };
    // Each edit raises one 16-bit field. At glyf + 12 it is the upper half of the table's length,
    // which becomes at least 0x7FFF0000. In maxp, offset 4 is the glyph count and offset 20 the
    // number of function definitions.
    const Case cases[] = {
        {"unchanged", [](std::string&) {}, true},
        {"a table count beyond the directory", [&](std::string& b) { be16At(b, 4, 0xFFFF); }, false},
        {"a table beyond the file", [&](std::string& b) { be16At(b, glyf + 12, 0x7FFF); }, false},
        {"more glyphs than bytes", [&](std::string& b) { be16At(b, maxpTable + 4, 0xFFFF); }, false},
        {"function definitions without programs", [&](std::string& b) { be16At(b, maxpTable + 20, 0xFFFF); },
         false},
    };
    TemporaryFolder folder;
    // Gives each case its own file name. Font bytes are shared by path, so a reused name could mix
    // the cases up.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bytes = square;
        c.change(bytes);
        const std::string path = folder.path() + "font" + std::to_string(index++) + ".ttf";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the font is opened.
        std::ofstream(path, std::ios::binary) << bytes;
        // Started after the file is written, so that the loading of the font is what gets
        // measured.
        qxtest::AllocationCounter counter;
        FontFreeType* font = FontFreeType::create(path, 20, GlyphCollection::DYNAMIC, nullptr);
        if (font != nullptr)
        {
            long width = 0, height = 0;
            Rect rect;
            int advance = 0;
            font->getGlyphBitmap(u'A', width, height, rect, advance); // the glyph slot's own bytes
            font->release();
        }
        EXPECT_EQ(font != nullptr, c.opens);
        // The limit is 1 MiB, generous for a 356-byte font but far below what the raised table
        // length would ask for.
        EXPECT_LT(counter.largest(), 1L << 20);
    }
}
