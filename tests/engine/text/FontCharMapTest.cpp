/*
 * Tests fonts cut from an image with a fixed grid of cells. A FontCharMap is made from a texture,
 * an image file or a property list, and its atlas maps consecutive character codes to cells. The
 * first tests build the font and its atlas directly and release the atlas themselves, while the
 * cache tests hold atlases in a handle that returns them to FontAtlasCache. Textures belong to the
 * fixture, and files are written to the app's writable folder.
 */
#include "engine/text/FontCharMap.h"
#include "engine/core/Value.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace
{

// Owns every texture made through makeTexture and releases them before the base class takes the
// app down.
class FontCharMapTest : public qxtest::HeadlessAppTest
{
protected:
    void TearDown() override
    {
        for (Texture2D* t : textures)
            t->release();
        HeadlessAppTest::TearDown();
    }

    Texture2D* makeTexture(int width, int height)
    {
        // Four bytes per RGBA pixel, all 255, which is opaque white; the tests look only at
        // geometry.
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 255);
        auto* texture = new Texture2D();
        // Recorded before it is initialised, so TearDown releases it even if initWithData fails.
        textures.push_back(texture);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer does not allow.
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, width, height,
                                          Size(static_cast<float>(width), static_cast<float>(height))));
        return texture;
    }

    // Writes a width x height PNG into the writable folder; returns its full path.
    std::string writePng(const std::string& name, int width, int height)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 200);
        Image image;
        EXPECT_TRUE(
            image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8));
        const std::string path = app->writablePath() + name;
        EXPECT_TRUE(image.saveToFile(path, false));
        return path;
    }

    std::vector<Texture2D*> textures;
};

// An atlas taken from the cache has to go back through the cache, which drops the key with the
// last reference. unique_ptr does not call the deleter for null, so a failed lookup needs no
// special care.
struct AtlasRelease
{
    void operator()(FontAtlas* atlas) const { FontAtlasCache::releaseFontAtlas(atlas); }
};
using AtlasHandle = std::unique_ptr<FontAtlas, AtlasRelease>;

} // namespace

// 160 / 16 gives 10 columns and 64 / 32 gives 2 rows, so the 20 cells cover the codes 48 to 67.
TEST_F(FontCharMapTest, CellsRunLeftToRightThenRowByRow)
{
    FontCharMap* font = FontCharMap::create(makeTexture(160, 64), 16, 32, '0');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCommonLineHeight(), 32.0f);
    EXPECT_EQ(atlas->getTexture(0), textures[0]);

    // First and last cell of each row. Code 57 is cell 9, at U = 9 * 16 = 144; code 58 is cell 10,
    // which starts the second row at V = 32.
    struct Case
    {
        char16_t code;
        float u, v;
    } const cases[] = {{48, 0, 0}, {57, 144, 0}, {58, 0, 32}, {67, 144, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.code));
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c.code, def));
        EXPECT_TRUE(def.validDefinition);
        EXPECT_EQ(def.U, c.u);
        EXPECT_EQ(def.V, c.v);
        EXPECT_EQ(def.width, 16.0f);
        EXPECT_EQ(def.height, 32.0f);
        EXPECT_EQ(def.xAdvance, 16);
        EXPECT_EQ(def.offsetX, 0.0f);
        EXPECT_EQ(def.textureID, 0);
    }
    FontLetterDefinition def;
    // The codes just below and just above the range must not be found.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(47, def));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(68, def));
    // This atlas was made directly, not by the cache, so it is released directly.
    atlas->release();
}

// The 32 x 32 texture holds 32 / 16 = 2 cells in one row. Code 65535 takes the first, and 65536
// wraps to 0 in 16 bits, so code 0 is found at U = 16.
TEST_F(FontCharMapTest, CodesPastSixteenBitsWrapAndReplaceEarlierCells)
{
    // Two cells from 65535: the second one is code 0.
    FontCharMap* font = FontCharMap::create(makeTexture(32, 32), 16, 32, 65535);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0, def));
    EXPECT_EQ(def.U, 16.0f);
    atlas->release();
}

// 8 / 16 is 0 columns in whole numbers. That makes an empty atlas, not an error.
TEST_F(FontCharMapTest, ImageNarrowerThanACellGivesNoLettersButKeepsItsTexture)
{
    FontCharMap* font = FontCharMap::create(makeTexture(8, 64), 16, 32, '0');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition def;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('0', def));
    EXPECT_EQ(atlas->getTexture(0), textures[0]);
    atlas->release();
}

// The advance is the cell width times the scale factor, which passes int's range for the widest cells.
TEST_F(FontCharMapTest, CellsAsWideAsIntGiveNoLettersWithoutOverflow)
{
    // INT_MAX is 2147483647, but as a float it rounds to 2147483648, so the product is out of
    // range even at a scale of exactly 1.
    ASSERT_GE(Director::getInstance()->getContentScaleFactor(), 1.0f);
    // No such cell fits into the 8 x 64 image, so the atlas is valid but holds no letter.
    FontCharMap* font = FontCharMap::create(makeTexture(8, 64), INT_MAX, INT_MAX, '0');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition def;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('0', def));
    atlas->release();
}

// Each way of creating a font must report bad input by returning null.
TEST_F(FontCharMapTest, EmptyCellsOrMissingImagesMakeNoFont)
{
    Texture2D* texture = makeTexture(32, 32);
    EXPECT_EQ(FontCharMap::create(texture, 0, 32, '0'), nullptr);
    EXPECT_EQ(FontCharMap::create(texture, 16, -1, '0'), nullptr);
    // The cast picks the texture overload; a bare nullptr would not say which one is meant.
    EXPECT_EQ(FontCharMap::create(static_cast<Texture2D*>(nullptr), 16, 32, '0'), nullptr);
    EXPECT_EQ(FontCharMap::create(app->writablePath() + "missing.png", 16, 32, '0'), nullptr);

    // A property list naming an image that is not there.
    ValueMap dict{{"textureFilename", Value("missing.png")},
                  {"itemWidth", Value(16)},
                  {"itemHeight", Value(32)},
                  {"firstChar", Value(48)}};
    const std::string plist = app->writablePath() + "missing.plist";
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(dict, plist));
    EXPECT_EQ(FontCharMap::create(plist), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(plist), nullptr);
    // The failed attempt must not have left an entry in the cache.
    EXPECT_FALSE(
        FontAtlasCache::hasKey(FontAtlasCache::generateFontName(plist, 0, GlyphCollection::CUSTOM, false)));
}

TEST_F(FontCharMapTest, KerningIsZeroForEveryLetter)
{
    FontCharMap* font = FontCharMap::create(makeTexture(32, 32), 16, 32, '0');
    ASSERT_NE(font, nullptr);
    // Starts at -1, so the 5 below can only have been written by the call.
    int count = -1;
    // The caller owns the returned array, hence the array form of unique_ptr.
    std::unique_ptr<int[]> kernings(font->getHorizontalKerningForTextUTF16(u"01234", count));
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(kernings[i], 0);
    // Empty text gives null and also resets the count, which still holds 5 from the call before.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

// The list gives a bare file name, which is looked up in the folder of the list itself.
TEST_F(FontCharMapTest, PropertyListNamesAnImageBesideIt)
{
    writePng("digits.png", 160, 64);
    ValueMap dict{{"textureFilename", Value("digits.png")},
                  {"itemWidth", Value(16)},
                  {"itemHeight", Value(32)},
                  {"firstChar", Value(48)},
                  {"version", Value(1)}};
    const std::string plist = app->writablePath() + "digits.plist";
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(dict, plist));

    AtlasHandle atlas(FontAtlasCache::getFontAtlasCharMap(plist));
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition def;
    // Same grid as 160 x 64 above: '9' is code 57, the last cell of row 0, and 'C' is code 67, the
    // last cell of row 1.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('9', def));
    EXPECT_EQ(def.U, 144.0f);
    EXPECT_EQ(def.V, 0.0f);
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('C', def));
    EXPECT_EQ(def.V, 32.0f);

    // The same list shares the atlas; the last release frees its key.
    AtlasHandle again(FontAtlasCache::getFontAtlasCharMap(plist));
    EXPECT_EQ(again.get(), atlas.get());
    const std::string key = FontAtlasCache::generateFontName(plist, 0, GlyphCollection::CUSTOM, false);
    EXPECT_TRUE(FontAtlasCache::hasKey(key));
    // Both handles must be emptied before the key disappears, as each holds one reference.
    again.reset();
    atlas.reset();
    EXPECT_FALSE(FontAtlasCache::hasKey(key));
}

// The texture is the same for a to d, so only the cell size or the first character can separate
// the atlases.
TEST_F(FontCharMapTest, CacheKeysTellTexturesCellsAndFirstCharactersApart)
{
    Texture2D* texture = makeTexture(160, 64);
    AtlasHandle a(FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, '0'));
    AtlasHandle b(FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, '0'));
    AtlasHandle c(FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, 'A'));
    AtlasHandle d(FontAtlasCache::getFontAtlasCharMap(texture, 32, 32, '0'));
    ASSERT_NE(a, nullptr);
    // Equal arguments share one atlas, and each handle still returns its own reference.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_NE(a.get(), d.get());
    EXPECT_NE(c.get(), d.get());

    const std::string png = writePng("cells.png", 64, 32);
    AtlasHandle e(FontAtlasCache::getFontAtlasCharMap(png, 16, 32, '0'));
    ASSERT_NE(e, nullptr);
    // For an image file the key joins the path, the cell width and height, and the first character
    // as a number: '0' is 48.
    EXPECT_TRUE(FontAtlasCache::hasKey(
        FontAtlasCache::generateFontName("name:" + png + "_16_32_48", 0, GlyphCollection::CUSTOM, false)));
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(app->writablePath() + "none.png", 16, 32, '0'), nullptr);

    // Very long file names are cut in the key rather than overflowing it.
    const std::string longName = app->writablePath() + std::string(400, 'x') + ".png";
    // No such file exists, so the result is null; what matters is that building the key copes with
    // over 400 characters.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(longName, 16, 32, '0'), nullptr);
}

// Each case spoils one thing in an otherwise valid list: a negative size, a zero size, sizes left
// out, or no image name.
TEST_F(FontCharMapTest, PropertyListsWithoutUsableCellsMakeNoFont)
{
    writePng("cells.png", 64, 32);
    struct Case
    {
        const char* name;
        ValueMap dict;
    } const cases[] = {
        {"negative width",
         {{"textureFilename", Value("cells.png")},
          {"itemWidth", Value(-16)},
          {"itemHeight", Value(32)},
          {"firstChar", Value(48)}}},
        {"zero height",
         {{"textureFilename", Value("cells.png")},
          {"itemWidth", Value(16)},
          {"itemHeight", Value(0)},
          {"firstChar", Value(48)}}},
        {"no sizes", {{"textureFilename", Value("cells.png")}, {"firstChar", Value(48)}}},
        {"no image", {{"itemWidth", Value(16)}, {"itemHeight", Value(32)}, {"firstChar", Value(48)}}},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to any failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        const std::string plist = app->writablePath() + "bad.plist";
        ASSERT_TRUE(FileUtils::getInstance()->writeToFile(c.dict, plist));
        // Every case writes to the same path, so what FileUtils remembers of earlier lookups is
        // dropped before the list is read.
        FileUtils::getInstance()->purgeCachedEntries();
        EXPECT_EQ(FontCharMap::create(plist), nullptr);
    }
}
