#include "support/HeadlessApp.h"

#include "tools/bmfont/BitmapFont.h"
#include "tools/layoutc/LayoutFiles.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/Label.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const std::string ROOT = QX_BUILT_ASSETS;

bmfont::Font glyphSource()
{
    std::string text;
    std::string error;
    bmfont::Font font;
    EXPECT_TRUE(
        layoutc::readFile(std::string(QX_SOURCE_ROOT) + "/assets/fonts/norascii8x8.glyphs", text, error));
    EXPECT_TRUE(bmfont::parseGlyphs(text, "norascii8x8.glyphs", font, error)) << error;
    return font;
}

const bmfont::Glyph* glyphOf(const bmfont::Font& font, uint32_t codepoint)
{
    for (const bmfont::Glyph& glyph : font.glyphs)
    {
        if (glyph.codepoint == codepoint)
        {
            return &glyph;
        }
    }
    return nullptr;
}

class GameFontTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        pool = new engine::AutoreleasePool("game fonts");
    }
    void TearDown() override
    {
        delete pool;
        engine::FontFNT::purgeCachedData();
        HeadlessAppTest::TearDown();
    }

    // The label alone on a black screen, its bottom-left corner at (100, 100).
    void show(engine::Label* label)
    {
        label->setAnchorPoint(engine::Vec2(0, 0));
        label->setPosition(engine::Vec2(100, 100));
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(label);
        engine::Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
    }

    engine::AutoreleasePool* pool = nullptr;
};

} // namespace

// Both bitmap fonts load through the font atlas cache with every drawn glyph, "★" among them.
TEST_F(GameFontTest, BitmapFontsHoldEveryDrawnGlyph)
{
    const bmfont::Font source = glyphSource();
    ASSERT_NE(glyphOf(source, 0x2605), nullptr) << "the fonts must draw ★";
    for (const char* name : {"norascii8x8.fnt", "norascii8x8r.fnt"})
    {
        engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasFNT(ROOT + name);
        ASSERT_NE(atlas, nullptr) << name;
        EXPECT_EQ(atlas->getCommonLineHeight(), 8) << name;
        for (const bmfont::Glyph& glyph : source.glyphs)
        {
            engine::FontLetterDefinition definition;
            ASSERT_TRUE(atlas->getLetterDefinitionForChar(static_cast<char16_t>(glyph.codepoint), definition))
                << name << " U+" << std::hex << glyph.codepoint;
            EXPECT_EQ(definition.width, 8);
            EXPECT_EQ(definition.xAdvance, 8);
        }
        EXPECT_TRUE(engine::FontAtlasCache::releaseFontAtlas(atlas));
    }
}

// Drawn at scale 4 with nearest filtering, a label's pixels are the source grid's: white ink on black, and in
// the alternate font the shadow right and below.
TEST_F(GameFontTest, BitmapLabelsDrawTheSourcePixels)
{
    const bmfont::Font source = glyphSource();
    const std::u16string text = u"Ag\u2605";
    const uint32_t codepoints[] = {'A', 'g', 0x2605};
    for (const bool alternate : {false, true})
    {
        engine::Label* label = engine::Label::createWithBMFont(
            ROOT + (alternate ? "norascii8x8r.fnt" : "norascii8x8.fnt"), "Ag\xE2\x98\x85");
        ASSERT_NE(label, nullptr);
        label->getFontAtlas()->getTexture(0)->setAliasTexParameters();
        const int scale = 4;
        label->setScale(static_cast<float>(scale));
        show(label);

        int mismatches = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const bmfont::Glyph* glyph = glyphOf(source, codepoints[i]);
            ASSERT_NE(glyph, nullptr);
            for (int row = 0; row < bmfont::CELL; ++row)
            {
                for (int col = 0; col < bmfont::CELL; ++col)
                {
                    const bool shadow = alternate && !glyph->ink[row][col] && row > 0 && col > 0 &&
                                        glyph->ink[row - 1][col - 1];
                    const engine::PlatformHost::Pixel expected =
                        glyph->ink[row][col] ? engine::PlatformHost::Pixel{255, 255, 255, 255}
                        : shadow             ? engine::PlatformHost::Pixel{34, 28, 52, 255}
                                             : engine::PlatformHost::Pixel{0, 0, 0, 255};
                    // The centre of the source pixel's block; row 0 is the top of the line.
                    const int x = 100 + scale * (8 * static_cast<int>(i) + col) + scale / 2;
                    const int y = 100 + scale * (7 - row) + scale / 2;
                    const auto result = qxtest::PixelNear(app->pixelAt(x, y), expected);
                    if (!result && ++mismatches <= 5)
                    {
                        ADD_FAILURE() << (alternate ? "alternate " : "regular ") << "glyph " << i << " row "
                                      << row << " column " << col << ": " << result.message();
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// The text font covers the Chinese characters of the basic block (GB2312's all lie in it) and the punctuation
// the game writes, every glyph pixel-crisp at its native 16 pixels.
TEST_F(GameFontTest, TextFontCoversSimplifiedChinese)
{
    const std::string path = ROOT + "PixelMplus10-Regular.ttf";
    engine::FontFreeType* font =
        engine::FontFreeType::create(path, 16, engine::GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr) << path;
    std::vector<unsigned short> letters;
    for (unsigned short c = 0x4E00; c <= 0x9FA5; ++c)
    {
        letters.push_back(c);
    }
    for (const char16_t c : std::u16string(u"，。！？、：；“”‘’（）《》【】…—～・0123456789ABCxyz"))
    {
        letters.push_back(static_cast<unsigned short>(c));
    }
    int missing = 0;
    int grey = 0;
    for (const unsigned short letter : letters)
    {
        long width = 0;
        long height = 0;
        engine::Rect rect;
        int advance = 0;
        const unsigned char* bitmap = font->getGlyphBitmap(letter, width, height, rect, advance);
        if (bitmap == nullptr || advance <= 0)
        {
            if (++missing <= 5)
            {
                ADD_FAILURE() << "no glyph for U+" << std::hex << letter;
            }
            continue;
        }
        for (long i = 0; i < width * height; ++i)
        {
            grey += (bitmap[i] != 0 && bitmap[i] != 255) ? 1 : 0;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(grey, 0) << "a pixel font at its native size has only full and empty pixels";
    font->release();
}

// Full-width punctuation stands where a Simplified Chinese font sets it: the comma, full stop and enumeration
// comma in the bottom left of the em box, ending where the ideographs end; the exclamation mark, colon and
// semicolon in its left half. The game's font centres or raises them, which reads as misplaced in Chinese.
TEST_F(GameFontTest, FullWidthMarksStandWhereChineseSetsThem)
{
    struct Mark
    {
        char16_t letter;
        bool onTheBottom;
    };
    const Mark marks[] = {{u'，', true},  {u'。', true},  {u'、', true},
                          {u'！', false}, {u'：', false}, {u'；', false}};
    for (const int size : {16, 32})
    {
        engine::FontFreeType* font = engine::FontFreeType::create(ROOT + "PixelMplus10-Regular.ttf", size,
                                                                  engine::GlyphCollection::DYNAMIC, nullptr);
        ASSERT_NE(font, nullptr);
        long width = 0;
        long height = 0;
        int advance = 0;
        engine::Rect ideograph;
        ASSERT_NE(font->getGlyphBitmap(u'人', width, height, ideograph, advance), nullptr);
        // Rects run downwards from the baseline: the ink's bottom is origin.y + height.
        const float ideographBottom = ideograph.getMaxY();
        for (const Mark& mark : marks)
        {
            SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(mark.letter)
                                              << std::dec << " at " << size);
            engine::Rect rect;
            ASSERT_NE(font->getGlyphBitmap(mark.letter, width, height, rect, advance), nullptr);
            EXPECT_EQ(advance, size);
            EXPECT_LE(rect.getMaxX(), advance / 2.0f) << "the mark is not in the left half";
            EXPECT_GE(rect.getMinX(), 0.0f);
            if (mark.onTheBottom)
            {
                EXPECT_EQ(rect.getMaxY(), ideographBottom)
                    << "the mark does not end where the ideographs end";
            }
        }
        font->release();
    }
}

// The same marks drawn by the system-font path (a whole text rasterised at once): the comma after an
// ideograph stands in the left half of its em box, its bottom beside the ideograph's.
TEST_F(GameFontTest, SystemFontTextPlacesFullWidthMarksAsChineseDoes)
{
    engine::Label* label = engine::Label::createWithSystemFont("人，", ROOT + "PixelMplus10-Regular.ttf", 32);
    ASSERT_NE(label, nullptr);
    show(label);
    const int width = 64;
    const int height = static_cast<int>(label->getContentSize().height);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(app->readPixels(100, 100, width, height, pixels));
    // Lowest lit row (rows count up from the bottom) and the columns lit, for each of the two em boxes.
    int lowest[2] = {height, height};
    int right[2] = {-1, -1};
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (pixels[(y * width + x) * 4] > 40)
            {
                const int box = x / 32;
                lowest[box] = std::min(lowest[box], y);
                right[box] = std::max(right[box], x % 32);
            }
        }
    }
    ASSERT_GE(right[1], 0) << "the comma drew nothing";
    EXPECT_LE(std::abs(lowest[1] - lowest[0]), 1) << "the comma does not end where the ideograph ends";
    EXPECT_LT(right[1], 16) << "the comma is not in the left half of its em box";
}

// A label in the text font loads through the font atlas cache and draws its text.
TEST_F(GameFontTest, TextFontLabelsDraw)
{
    engine::Label* label = engine::Label::createWithTTF("女神的村庄", ROOT + "PixelMplus10-Regular.ttf", 32);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    show(label);
    EXPECT_EQ(label->getContentSize().width, 160.0f);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(app->readPixels(100, 100, 160, 32, pixels));
    int ink = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        ink += pixels[i] > 200 ? 1 : 0;
    }
    // Five characters of roughly 40 lit pixels each at 16, four times that at 32.
    EXPECT_GT(ink, 5 * 30 * 4);
}
