/*
 * Tests bitmap fonts from the parsed .fnt file up to the shared atlas. The first tests read a text
 * and a binary file of the same font into BMFontConfiguration and compare the numbers, including
 * damaged binary data built in memory. The later ones go through FontAtlasCache, which needs the
 * headless app, and look at letter definitions, kerning and reference counting. Parsed
 * configurations are cached by file name, so the code that fills this cache purges it again.
 */
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFNT.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace
{
std::string fixture(const char* name)
{
    return std::string(QX_TEST_FIXTURES) + "/text/" + name;
}

// The kerning array comes back as a raw pointer that the caller owns. It is an array, so it needs
// delete[] rather than the plain delete of a default unique_ptr<int>.
struct KerningDeleter
{
    void operator()(int* p) const { delete[] p; }
};
using Kerning = std::unique_ptr<int, KerningDeleter>;

// Compares exactly, without tolerance: both sides should come from the same integers in the files,
// so any difference is a parsing difference.
bool sameDefinition(const FontLetterDefinition& a, const FontLetterDefinition& b)
{
    return a.letter == b.letter && a.U == b.U && a.V == b.V && a.width == b.width && a.height == b.height &&
           a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.textureID == b.textureID &&
           a.validDefinition == b.validDefinition && a.xAdvance == b.xAdvance;
}
} // namespace

// The parameter is the name of a fixture file, so each TEST_P body runs once per format.
class BMFontFormats : public ::testing::TestWithParam<const char*>
{
};

// The text and binary fixtures hold the same font; each must parse to the same values.
TEST_P(BMFontFormats, ParsesPaddingLineHeightCharactersAndKerning)
{
    // create returns null on failure, so the pointer is asserted before any value is read.
    BMFontConfiguration* config = BMFontConfiguration::create(fixture(GetParam()));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getPadding().top, 1);
    EXPECT_EQ(config->getPadding().right, 2);
    EXPECT_EQ(config->getPadding().bottom, 3);
    EXPECT_EQ(config->getPadding().left, 4);
    EXPECT_EQ(config->getCommonHeight(), 12);
    EXPECT_EQ(config->getAtlasName(), fixture("tiny.png"));
    ASSERT_NE(config->getCharacterSet(), nullptr);
    EXPECT_EQ(config->getCharacterSet()->size(), 4u);
    // The count lines ("chars count", "kernings count") are not taken for entries.
    EXPECT_EQ(config->getKerningCount(), 3u);
    // A kerning key holds the first character in the high 16 bits and the second in the low 16: 65
    // and 86 are the pair "AV".
    EXPECT_EQ(config->getKerningAmount((65u << 16) | 86u), -2);

    const BMFontDef* a = config->getFontDefinition(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect.size.width, 8);
    EXPECT_EQ(a->xOffset, 1);
    EXPECT_EQ(a->yOffset, 2);
    EXPECT_EQ(a->xAdvance, 9);
    // This code needs more than 16 bits; the configuration still finds it under its full value.
    const BMFontDef* wide = config->getFontDefinition(0x10042);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->xOffset, -1);
}

// Found through the search paths by its bare name, the file's page image is the one beside it.
TEST_P(BMFontFormats, PageImageLiesBesideTheFileFoundInTheSearchPaths)
{
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    std::vector<std::string> paths = saved;
    // The folder goes in front, so the fixture is found before a file of the same name elsewhere.
    paths.insert(paths.begin(), std::string(QX_TEST_FIXTURES) + "/text");
    files->setSearchPaths(paths);
    BMFontConfiguration* config = BMFontConfiguration::create(GetParam());
    // Put back before the assertion, since a failing ASSERT would leave the test early.
    files->setSearchPaths(saved);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getAtlasName(), fixture("tiny.png"));
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, BMFontFormats, ::testing::Values("tiny.fnt", "tiny_bin.fnt"));

// Missing or empty input gives null, while input with a valid header gives a configuration holding
// whatever could be read.
TEST(BMFontConfiguration, RefusesEmptyAndKeepsWhatFitsInDamagedBinaryFiles)
{
    EXPECT_EQ(BMFontConfiguration::create(fixture("missing.fnt")), nullptr);
    EXPECT_EQ(BMFontConfiguration::createWithData(reinterpret_cast<const unsigned char*>(""), 0, "x.fnt"), nullptr);

    // Only the header: a configuration with an empty character set.
    const unsigned char header[] = {'B', 'M', 'F', 3};
    BMFontConfiguration* empty = BMFontConfiguration::createWithData(header, sizeof header, "x.fnt");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getCharacterSet()->empty());

    // A chars block claiming more bytes than the file holds is not read; a kerning block of 30 bytes is
    // three pairs.
    unsigned char damaged[4 + 5 + 30 + 5] = {'B', 'M', 'F', 3, 5, 30, 0, 0, 0};
    // The array is a 4-byte header, a 5-byte block head (kind 5, then the length 30 in
    // little-endian order), 30 bytes of pairs and a second block head: 44 bytes.
    for (int i = 0; i < 3; ++i)
    {
        // A pair takes 10 bytes: two 4-byte characters and a signed 2-byte amount, low byte first,
        // so FE FF reads as -2. The pairs start at 4 + 5 = 9, and the third one ends at byte 38.
        unsigned char* r = damaged + 9 + i * 10;
        r[0] = static_cast<unsigned char>(65 + i);
        r[4] = 86;
        r[8] = 0xFE; // -2
        r[9] = 0xFF;
    }
    // The second head starts at 9 + 30 = 39 and fills the last five bytes, so nothing at all
    // follows it.
    unsigned char* tail = damaged + 39;
    tail[0] = 4;
    tail[1] = 0xFF; // 255 bytes of characters that are not there
    BMFontConfiguration* partial = BMFontConfiguration::createWithData(damaged, sizeof damaged, "x.fnt");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->getKerningCount(), 3u);
    // Asks for the third pair, 65 + 2 = 67, to show that the loop reached the end of the block.
    EXPECT_EQ(partial->getKerningAmount((67u << 16) | 86u), -2);
    EXPECT_TRUE(partial->getCharacterSet()->empty());
}

// The cache is keyed by the name as written, not by the file it leads to.
TEST(BMFontConfiguration, CachesPerFileName)
{
    BMFontConfiguration* first = BMFontConfiguration::getCachedConfiguration(fixture("tiny.fnt"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BMFontConfiguration::getCachedConfiguration(fixture("tiny.fnt")), first);
    // Another text naming the same file is parsed again.
    BMFontConfiguration* other = BMFontConfiguration::getCachedConfiguration(fixture("../text/tiny.fnt"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    FontFNT::purgeCachedData();
}

// Drops the cached configurations after each test, before the base class takes the app down.
class FontFNTTest : public qxtest::HeadlessAppTest
{
protected:
    void TearDown() override
    {
        FontFNT::purgeCachedData();
        qxtest::HeadlessAppTest::TearDown();
    }
};

TEST_F(FontFNTTest, TextAndBinaryFilesGiveIdenticalLetterDefinitions)
{
    FontAtlas* text = FontAtlasCache::getFontAtlasFNT(fixture("tiny.fnt"));
    FontAtlas* binary = FontAtlasCache::getFontAtlasFNT(fixture("tiny_bin.fnt"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(text->getCommonLineHeight(), 12);
    ASSERT_NE(text->getTexture(0), nullptr);
    // Both files name the same page image, so the two atlases share one texture object.
    EXPECT_EQ(text->getTexture(0), binary->getTexture(0));

    for (char16_t letter : {u'A', u'V', u' ', u'B'})
    {
        FontLetterDefinition a, b;
        ASSERT_TRUE(text->getLetterDefinitionForChar(letter, a)) << int(letter);
        ASSERT_TRUE(binary->getLetterDefinitionForChar(letter, b)) << int(letter);
        EXPECT_TRUE(sameDefinition(a, b)) << int(letter);
        EXPECT_TRUE(a.validDefinition);
    }
    // The character 0x10042 is found under its low 16 bits.
    FontLetterDefinition wide;
    ASSERT_TRUE(text->getLetterDefinitionForChar(u'B', wide));
    // U = 24 and the offset of -1 belong to 0x10042, whose low 16 bits are 0x42, the letter B.
    EXPECT_EQ(wide.U, 24);
    EXPECT_EQ(wide.offsetX, -1);
    FontLetterDefinition space;
    ASSERT_TRUE(text->getLetterDefinitionForChar(u' ', space));
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.xAdvance, 4);

    FontLetterDefinition missing;
    // Set to true beforehand, so that the false afterwards proves the failed lookup wrote it.
    missing.validDefinition = true;
    EXPECT_FALSE(text->getLetterDefinitionForChar(u'Z', missing));
    EXPECT_FALSE(missing.validDefinition);
    // Bitmap atlases are filled once; they render nothing on demand.
    EXPECT_FALSE(text->prepareLetterDefinitions(u"Z"));

    int count = 0;
    // There is one entry per letter, holding the adjustment against the letter before it: 0 for
    // the first A, -2 for "AV" and -1 for "VA".
    Kerning kerning(text->getFont()->getHorizontalKerningForTextUTF16(u"AVA", count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(kerning.get()[0], 0);
    EXPECT_EQ(kerning.get()[1], -2);
    EXPECT_EQ(kerning.get()[2], -1);
    EXPECT_EQ(text->getFont()->getHorizontalKerningForTextUTF16(u"", count), nullptr);

    // Each successful get is paired with one release.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(text));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(binary));
}

// The offset differs between the two calls but is not part of the key, so the second call returns
// the first atlas and only adds a reference.
TEST_F(FontFNTTest, OneFileSharesAnAtlasWhateverTheOffsetUntilTheLastRelease)
{
    const std::string key = fixture("tiny.fnt") + "_CUSTOM_0";
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT(fixture("tiny.fnt"), Vec2(5, 5));
    ASSERT_NE(first, nullptr);
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT(fixture("tiny.fnt"), Vec2(0, 0));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(FontAtlasCache::hasKey(key));

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    // One of two references is gone, so the entry must still be there.
    EXPECT_TRUE(FontAtlasCache::hasKey(key));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_FALSE(FontAtlasCache::hasKey(key));
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    // A failed load must leave no entry under its key.
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(fixture("missing.fnt")), nullptr);
    EXPECT_FALSE(FontAtlasCache::hasKey(fixture("missing.fnt") + "_CUSTOM_0"));
}
