/*
 * Checks how text labels lay out, colour and draw their letters. The first group of tests uses a
 * hand-made font with round letter sizes, so each expected position can be worked out on paper;
 * the later group loads real fonts and bitmap fixtures and looks at letter sprites, quads, glyph
 * pages and rendered pixels. Layout is lazy: a changed text or size is applied by a call such as
 * getContentSize, so many tests make that call only for its effect before they read positions,
 * quads or sprites. Letter indices count the line feeds in the laid-out string, while quad indices
 * skip them.
 */
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Font.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/Label.h"
#include "tests/engine/text/LabelPixelTest.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace
{

// A font whose letters are boxes: ASCII 10 pixels wide, CJK 20, lines 20 high; '#' is missing.
class BoxFont : public Font
{
public:
    // Fills the atlas by hand instead of rasterising glyphs. The caller gets the reference made by
    // new and must release it, as the fixture's TearDown does.
    FontAtlas* createFontAtlas() override
    {
        auto* atlas = new FontAtlas(*this);
        atlas->setCommonLineHeight(20.f);
        // Covers printable ASCII, 32 to 126. The space gets width 0 but still advances 10, so it
        // moves the pen without showing anything. '#' is left out so that tests have a letter with
        // no definition.
        for (char16_t c = 32; c < 127; ++c)
        {
            if (c != u'#')
                atlas->addLetterDefinition(letter(c, c == u' ' ? 0.f : 10.f, 10));
        }
        for (char16_t c : std::u16string(u"欢迎来到神殿"))
            atlas->addLetterDefinition(letter(c, 20.f, 20));
        // The letters need a texture page to belong to, though the layout tests never look at its
        // pixels: a solid 16 by 16 block will do. The local reference is dropped once the atlas
        // has been given the page.
        auto* page = new Texture2D();
        const std::vector<unsigned char> pixels(16 * 16, 255);
        page->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::A8, 16, 16,
                           Size(16, 16));
        atlas->addTexture(page, 0);
        page->release();
        return atlas;
    }

    // Gives one zero per UTF-16 unit, so kerning never disturbs the expected positions; the
    // trailing () is what zeroes the array. Empty text gives a count of 0 and a null pointer. The
    // array comes from new[], so it must be freed with delete[].
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override
    {
        outNumLetters = static_cast<int>(text.size());
        return outNumLetters > 0 ? new int[text.size()]() : nullptr;
    }

private:
    // Builds a valid definition even for a letter of zero width, whose height then becomes 0 too.
    // That keeps the space, valid but empty, distinct from '#', which has no definition at all.
    static FontLetterDefinition letter(char16_t c, float width, int advance)
    {
        FontLetterDefinition def;
        def.letter = c;
        def.width = width;
        def.height = width > 0.f ? 16.f : 0.f;
        def.U = 0.f;
        def.V = 0.f;
        def.xAdvance = advance;
        def.validDefinition = true;
        return def;
    }
};

// Owns one font, one atlas made from it, and a reference to each label a test makes. The labels
// never join a scene, so these references keep them alive until TearDown.
class LabelLayoutTest : public qxtest::HeadlessAppTest
{
protected:
    // The base class goes first, so that the application is up before the atlas creates its
    // texture.
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        font = new BoxFont();
        atlas = font->createFontAtlas();
    }

    // Undoes SetUp in reverse: the labels that use the atlas go first, then the atlas, then the
    // font it was built from, and the application last.
    void TearDown() override
    {
        for (Label* label : labels)
            label->release();
        labels.clear();
        // Labels give atlases back through the cache, which does not know this one: it is ours to release.
        if (atlas)
            atlas->release();
        if (font)
            font->release();
        qxtest::HeadlessAppTest::TearDown();
    }

    // Makes a label on the box font, aligned to the top and with no size limits. create() hands
    // back an autoreleased label, so the extra retain is needed; TearDown balances it through the
    // labels list.
    Label* makeLabel(const std::string& text, TextHAlignment align = TextHAlignment::LEFT)
    {
        Label* label = Label::create();
        label->setAlignment(align, TextVAlignment::TOP);
        label->setFontAtlas(atlas);
        label->setString(text);
        label->retain();
        labels.push_back(label);
        return label;
    }

    // Returns the text as laid out, with the line feeds that wrapping put in. The getContentSize
    // call is there for its side effect: it runs the pending layout, without which the string
    // could still be the unwrapped one.
    static std::string shownText(Label* label)
    {
        label->getContentSize();
        std::string utf8;
        StringUtils::UTF16ToUTF8(label->getCurrentUTF16String(), utf8);
        return utf8;
    }

    // Adds the letter's width to its left edge. It does not trigger layout, so the caller must
    // have done that first. The index counts line feeds, and at() throws if it lies past the last
    // record.
    static float rightEdge(Label* label, int index)
    {
        const Label::LetterInfo& info = label->getLettersInfo().at(static_cast<size_t>(index));
        return info.position.x + info.contentSize.width;
    }

    BoxFont* font = nullptr;
    FontAtlas* atlas = nullptr;
    std::vector<Label*> labels;
};

// Compares the whole wrapped string, so it shows both where a line breaks and what happens to the
// space there. With a limit of 60, "hello" takes 50 and the space 10, so "w" would reach 70 and
// its word moves down whole. A line may fill the limit exactly: "abc" is 30 wide in a limit of 30,
// and only "d" goes over.
TEST_F(LabelLayoutTest, WordsMoveWholeToTheNextLine)
{
    struct Case
    {
        const char* text;
        unsigned int width;
        bool breakWithoutSpace;
        const char* expected;
    };
    const Case cases[] = {
        {"hello world", 60, false, "hello\nworld"},          // the space before the break goes
        {"hello world", 200, false, "hello world"},           // fits: untouched
        {"abcdefghij", 30, false, "abcdefghij"},              // one word wider than the line overflows it
        {"abcdef", 30, true, "abc\ndef"},                    // without spaces: before the letter that does not fit
        {"欢迎来到", 50, false, "欢迎\n来到"},               // CJK breaks after two 20-point letters
        {"ab\ncd efgh", 40, false, "ab\ncd\nefgh"},        // existing line feeds stay
        {"欢迎ab", 200, false, "欢迎ab"},                     // a CJK run ending a word changes nothing that fits
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Label* label = makeLabel(c.text);
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        label->setMaxLineWidth(c.width);
        EXPECT_EQ(shownText(label), c.expected);
    }
}

// A letter's y is its top edge, measured up from the bottom of the label. Two lines of 20 make a
// height of 40, so the tops lie at 40 and 20. The width is 50, not 60, because the space at the
// break no longer counts. The line feed takes that space's place at index 5, which leaves "w" at
// 6.
TEST_F(LabelLayoutTest, WrappedLinesStackDownwardsAndStartAtTheLeft)
{
    Label* label = makeLabel("hello world");
    label->setMaxLineWidth(60);
    const Size size = label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_FLOAT_EQ(size.height, 40.f);
    EXPECT_FLOAT_EQ(size.width, 50.f);
    const auto& info = label->getLettersInfo();
    EXPECT_FLOAT_EQ(info[0].position.y, 40.f); // "h" on the first line
    EXPECT_FLOAT_EQ(info[6].position.x, 0.f);  // "w" starts the second
    EXPECT_FLOAT_EQ(info[6].position.y, 20.f);
}

// A line feed ends a line, and text after the last feed adds one more. So "a\nb" has one feed plus
// "b", giving 2, while "\n\n" has two feeds and nothing after them, also 2. Empty text has no line
// at all.
TEST_F(LabelLayoutTest, LineCountsIgnoreATrailingLineFeed)
{
    const std::pair<const char*, int> cases[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"\n\n", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(makeLabel(c.first)->getStringNumLines(), c.second);
    }
}

// The lines are 20 and 30 wide in a label of 200. Centring starts them at (200 - 20) / 2 = 90 and
// (200 - 30) / 2 = 85, so they end at 110 and 115. Index 1 is "b" and index 5 is "e", as the line
// feed takes index 2.
TEST_F(LabelLayoutTest, AlignmentEndsLinesAtTheLabelWidth)
{
    struct Case
    {
        TextHAlignment align;
        float expectedRight[2]; // right edges of the two lines' last letters
    };
    const Case cases[] = {
        {TextHAlignment::RIGHT, {200.f, 200.f}},
        {TextHAlignment::CENTER, {110.f, 115.f}},
        {TextHAlignment::LEFT, {20.f, 30.f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.align));
        Label* label = makeLabel("ab\ncde", c.align);
        // A height of 0 leaves the height to the text; only the width is fixed.
        label->setDimensions(200, 0);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 200.f);
        EXPECT_FLOAT_EQ(rightEdge(label, 1), c.expectedRight[0]);
        EXPECT_FLOAT_EQ(rightEdge(label, 5), c.expectedRight[1]);
    }
}

// Right alignment needs each line's own width, and a line whose last record is invalid must not
// upset the shift given to later lines. Both "cd" and "ef" have to end at 200. Checking "e" at 190
// as well shows that the whole line moved, not just its last letter.
TEST_F(LabelLayoutTest, ALineEndingInAMissingLetterDoesNotShiftTheLinesAfterIt)
{
    // '#' is not in the font: the first line's last record is invalid.
    Label* label = makeLabel("ab#\ncd\nef", TextHAlignment::RIGHT);
    label->setDimensions(200, 0);
    label->getContentSize();
    EXPECT_FLOAT_EQ(rightEdge(label, 5), 200.f); // "d"
    EXPECT_FLOAT_EQ(rightEdge(label, 8), 200.f); // "f"
    EXPECT_FLOAT_EQ(rightEdge(label, 7), 190.f); // "e" moved with its line
}

// The extra 3 goes between letters only: three letters of 10 plus two gaps give 36, not 39. The
// second letter starts at 10 + 3 = 13 and the third at 26.
TEST_F(LabelLayoutTest, AdditionalKerningSpacesLettersButNotTheEnd)
{
    Label* label = makeLabel("abc");
    label->setAdditionalKerning(3.f);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 36.f);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[1].position.x, 13.f);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[2].position.x, 26.f);
}

// Lines are 20 high, so two of them take 40 of the 50 and the third would reach below the bottom
// edge; it is dropped whole rather than cut. With top alignment the first line starts at 50.
// Centred, the 40-point block leaves 5 above and below, so it starts at 45.
TEST_F(LabelLayoutTest, AFixedHeightLaysOutWholeLinesOnly)
{
    Label* label = makeLabel("a\nb\nc");
    label->setDimensions(0, 50); // two and a half lines
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.height, 50.f);
    EXPECT_EQ(label->getShownLetterCount(), 4); // "a", line feed, "b", line feed; "c" is below the label
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.y, 50.f);

    label->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
    // The new alignment needs another layout before the position is read again.
    label->getContentSize();
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.y, 45.f); // a 40-point block centred on 50
}

TEST_F(LabelLayoutTest, SettingsMarkTheLabelDirtyOnlyOnChange)
{
    Label* label = makeLabel("abc");
    // Clears the dirty mark left by makeLabel. Without this call the label would still be dirty
    // and the check after the repeated text would mean nothing.
    label->getContentSize();
    label->setString("abc");
    EXPECT_FALSE(label->isContentDirty());
    label->setString("abd");
    EXPECT_TRUE(label->isContentDirty());

    // A non-zero width from setDimensions wins over a later maximum line width.
    label->setDimensions(80, 0);
    label->setMaxLineWidth(20);
    EXPECT_EQ(label->getMaxLineWidth(), 80u);
}

TEST_F(LabelLayoutTest, EveryShownLetterHasOneQuad)
{
    Label* label = makeLabel("ab #\ncd");
    // Quads are filled by layout, so it has to run before they are counted.
    label->getContentSize();
    // "a", "b", the empty space (valid) and "c", "d"; the missing '#' and the line feed take none.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5);
}

using LabelRenderTest = LabelPixelTest;

// A letter's sprite carries the letter's index as its tag, which is how a later request finds the
// same sprite and how the test sees that it has gone. For "AV\nVA", index 3 is the first letter of
// the second line. A line feed or an index past the end gives null.
TEST_F(LabelRenderTest, LettersBecomeSpritesOnRequestAndGoWithTheirText)
{
    Label* label = Label::createWithBMFont(QX_TEST_FIXTURES "/text/tiny.fnt", "AV\nVA");
    ASSERT_NE(label, nullptr);
    Sprite* v = label->getLetter(3); // the index counts the line feed
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getTag(), 3);
    EXPECT_EQ(v->getParent(), label);
    const Label::LetterInfo& info = label->getLettersInfo()[3];
    // A letter record holds the left edge, while the sprite is placed by its centre; hence the
    // half width.
    EXPECT_FLOAT_EQ(v->getPosition().x, info.position.x + info.contentSize.width / 2);
    EXPECT_EQ(label->getLetter(3), v);
    EXPECT_EQ(label->getLetter(2), nullptr); // the line feed
    EXPECT_EQ(label->getLetter(9), nullptr);

    label->setString("AV");
    label->getContentSize();
    EXPECT_EQ(label->getChildByTag(3), nullptr);
}

TEST_F(LabelRenderTest, LetterSpritesFollowTheirLettersIntoANewText)
{
    // As a talk window types: letters made and hidden, then a new text whose letters sit elsewhere and
    // in other quads (a leading line feed shifts every quad by one).
    Label* label = Label::createWithBMFont(QX_TEST_FIXTURES "/text/tiny.fnt", "AVAV\nA");
    ASSERT_NE(label, nullptr);
    // Index 4 is the line feed and has no sprite, so it is skipped.
    for (int i : {0, 1, 2, 3, 5})
        ASSERT_NE(label->getLetter(i), nullptr);
    // In the old text index 1 is "V" in quad 1; in the new one it is "A" in quad 0. The sprite
    // object must survive and take on the new letter, quad and place.
    Sprite* kept = label->getLetter(1);

    label->setString("\nAVAVA");
    label->getContentSize();
    EXPECT_EQ(label->getChildByTag(0), nullptr); // now the line feed
    EXPECT_EQ(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getLetter(1), kept);
    const auto& infos = label->getLettersInfo();
    for (int i = 1; i <= 5; ++i)
    {
        SCOPED_TRACE(i);
        Sprite* letter = label->getLetter(i);
        ASSERT_NE(letter, nullptr);
        const Label::LetterInfo& info = infos[static_cast<size_t>(i)];
        EXPECT_EQ(letter->getAtlasIndex(), info.atlasIndex);
        EXPECT_FLOAT_EQ(letter->getPosition().x, info.position.x + info.contentSize.width / 2);
        // The record's y is the top edge, so the centre lies half a height below it.
        EXPECT_FLOAT_EQ(letter->getPosition().y, info.position.y - info.contentSize.height / 2);
        EXPECT_EQ(letter->getTextureRect().origin.x, info.def.U);
        // A hidden sprite writes an empty quad when its transform is updated. After this loop all
        // five quads are therefore blank, which lets the next step show exactly which quad a
        // single visible letter fills.
        letter->setVisible(false);
        letter->updateTransform();
    }

    // Showing one letter again fills its own quad, at its own place, and no other.
    kept->setVisible(true);
    kept->updateTransform();
    TextureAtlas* atlas = label->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 5);
    for (ssize_t q = 0; q < atlas->getTotalQuads(); ++q)
    {
        const V3F_C4B_T2F_Quad& quad = atlas->getQuads()[q];
        // A blank quad has its corners at the origin; two opposite corners are enough to tell it
        // from a drawn one. The comparison below demands blank for each quad but the one that
        // belongs to the kept sprite.
        const bool empty = quad.tl.vertices == Vec3() && quad.br.vertices == Vec3();
        EXPECT_EQ(empty, q != infos[1].atlasIndex) << "quad " << q;
    }
    EXPECT_FLOAT_EQ(atlas->getQuads()[infos[1].atlasIndex].bl.vertices.x, infos[1].position.x);
}

// The first colour is set before the sprite exists and the second after, so both paths are
// covered: a new sprite takes the label's colour, and an existing one follows a later change. The
// quad is checked as well because a sprite that rewrites it could otherwise bring back an older
// colour.
TEST_F(LabelRenderTest, LetterSpritesKeepTheLabelsColourWhenTheyMove)
{
    Label* label = Label::createWithBMFont(QX_TEST_FIXTURES "/text/tiny.fnt", "AV");
    ASSERT_NE(label, nullptr);
    label->setColor(Color3B(224, 128, 16));
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getDisplayedColor(), Color3B(224, 128, 16));
    label->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(a->getDisplayedColor(), Color3B(10, 20, 30));
    // A moved letter writes its quad anew, in the label's colour.
    a->setPosition(a->getPosition() + Vec2(0, 4));
    a->updateTransform();
    const Color4B& corner = label->getTextureAtlas()->getQuads()[0].tr.colors;
    EXPECT_EQ(corner.r, 10);
    EXPECT_EQ(corner.g, 20);
    EXPECT_EQ(corner.b, 30);
}

TEST_F(LabelRenderTest, ChineseTrueTypeTextShowsGlyphPixels)
{
    // The font comes from the system, so it must be installed at this path; if the file is
    // missing, createWithTTF returns null and the test stops at the assertion. Six glyphs at one
    // em each would be 192 wide, so the limit of 150 leaves room for differences in metrics.
    const char* font = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    Label* label = Label::createWithTTF("欢迎来到神殿", font, 32);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 150.f);
    EXPECT_GT(size.height, 20.f);

    showCentred(label);

    // Some pixels of the label's box are lit and some stay dark: glyphs, not a filled box.
    const std::vector<uint8_t> pixels = boxPixels(label);
    int lit = 0;
    int dark = 0;
    // Steps through the pixels four bytes at a time and judges each by its first channel, which is
    // enough for white text on a dark ground.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        if (pixels[i] > 128)
            ++lit;
        else
            ++dark;
    }
    EXPECT_GT(lit, 50);
    EXPECT_GT(dark, 50);
}

// Distance field glyphs are made at one fixed size and scaled to the requested one. That factor is
// kept out of getScaleX and getScaleY, so callers see only the scale they set, while getScale
// still returns the product: with a set scale of 2 it is twice the font scale.
TEST_F(LabelRenderTest, DistanceFieldLabelsScaleToTheRequestedSizeAndHideIt)
{
    const char* font = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    Label* label = Label::create();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(font, 20, GlyphCollection::DYNAMIC, nullptr, true)));
    const float factor = Director::getInstance()->getContentScaleFactor();
    EXPECT_FLOAT_EQ(label->getFontScale(), 20.f / Label::DistanceFieldFontSize * factor);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.f);
    label->setScale(2.f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 2.f);
    EXPECT_FLOAT_EQ(label->getScale(), 2.f * label->getFontScale()); // the node's own scale

    // A font that cannot be loaded turns the label back into a system-font label.
    EXPECT_FALSE(label->setTTFConfig(TTFConfig(QX_TEST_FIXTURES "/text/tiny.fnt", 20)));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
}

// Red text must leave green and blue dark over the whole box, background included. The limit of 16
// tolerates slight noise; the comparisons add 0 or 1 to each counter.
TEST_F(LabelRenderTest, TextColourTintsTheGlyphs)
{
    Label* label = Label::createWithTTF("神殿", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 40);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    showCentred(label);

    const std::vector<uint8_t> pixels = boxPixels(label);
    int red = 0;
    int other = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        red += pixels[i] > 128;
        other += pixels[i + 1] > 16 || pixels[i + 2] > 16;
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
}

// A system font has no atlas: the whole string becomes the texture of one sprite, which exists
// once getContentSize has run the layout. Single letters therefore cannot be requested.
TEST_F(LabelRenderTest, SystemFontTextRendersIntoOneSprite)
{
    Label* label = Label::createWithSystemFont("欢迎来到神殿", "Helvetica", 24);
    ASSERT_NE(label, nullptr);
    const Size size = label->getContentSize();
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_GT(size.width, 0.f);
    EXPECT_GT(size.height, 0.f);
    EXPECT_EQ(label->getLetter(0), nullptr); // no letters without an atlas

    showCentred(label);
    const std::vector<uint8_t> pixels = boxPixels(label);
    int lit = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        lit += pixels[i] > 128;
    EXPECT_GT(lit, 50);
}

// Setting the name the label already holds must not cost it its TrueType font. A different name
// switches the label to system text, and the following getContentSize carries that out: the atlas
// goes and the text sprite appears.
TEST_F(LabelRenderTest, ASystemFontChangeDropsTheAtlasAtTheNextLayout)
{
    Label* label = Label::createWithTTF("ab", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 20);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    label->setSystemFontName("Helvetica"); // the same name: nothing to do
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    label->setSystemFontName("Arial");
    label->getContentSize();
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_NE(label->getTextSprite(), nullptr);
}

TEST_F(LabelRenderTest, LettersOfLaterPagesGoToTheirOwnBatchNodes)
{
    // Sixty large distinct letters do not fit one glyph page.
    std::u16string utf16;
    // Consecutive ideographs, so no glyph repeats and each one needs its own room on a page.
    for (char16_t c = 0x4E00; c < 0x4E00 + 60; ++c)
        utf16.push_back(c);
    std::string text;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, text));
    Label* label = Label::createWithTTF(text, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 80);
    ASSERT_NE(label, nullptr);
    label->getContentSize();

    // Counts the letters by the page their glyph lies on, growing the list when a new page number
    // turns up. The text has no line feeds and each definition is asserted valid, so these counts
    // must equal the quads drawn for each page.
    std::vector<ssize_t> lettersPerPage;
    for (int i = 0; i < label->getShownLetterCount(); ++i)
    {
        const FontLetterDefinition& def = label->getLettersInfo()[static_cast<size_t>(i)].def;
        ASSERT_TRUE(def.validDefinition);
        if (static_cast<size_t>(def.textureID) >= lettersPerPage.size())
            lettersPerPage.resize(static_cast<size_t>(def.textureID) + 1, 0);
        ++lettersPerPage[static_cast<size_t>(def.textureID)];
    }
    ASSERT_GE(lettersPerPage.size(), 2u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), lettersPerPage[0]);
    // The label draws page 0 itself, and each further page has a child batch node, so there is one
    // node fewer than there are pages and node i draws page i + 1. Other children are filtered out
    // by the cast.
    std::vector<SpriteBatchNode*> pages;
    for (Node* child : label->getChildren())
    {
        if (auto* page = dynamic_cast<SpriteBatchNode*>(child))
            pages.push_back(page);
    }
    ASSERT_EQ(pages.size() + 1, lettersPerPage.size());
    for (size_t i = 0; i < pages.size(); ++i)
    {
        EXPECT_EQ(pages[i]->getTextureAtlas()->getTotalQuads(), lettersPerPage[i + 1]);
        EXPECT_EQ(pages[i]->getTexture(), label->getFontAtlas()->getTexture(static_cast<int>(i + 1)));
    }

    // A letter of a later page becomes a sprite of that page's batch node.
    const int last = label->getShownLetterCount() - 1;
    Sprite* sprite = label->getLetter(last);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), pages.back());
    EXPECT_EQ(label->getLetter(last), sprite); // found again, not made twice
    EXPECT_EQ(pages.back()->getChildrenCount(), 1);

    // A shorter text takes it away again.
    label->setString("a");
    label->getContentSize();
    // The batch node is read again here, so it has to outlive the text that needed it; only its
    // letter sprite goes.
    EXPECT_EQ(pages.back()->getChildByTag(last), nullptr);
}

TEST_F(LabelRenderTest, EveryQuadTakesTheDisplayedColour)
{
    struct Case
    {
        bool modifyRGB;
        Color4B expected;
    };
    // With the flag set, each colour channel is scaled by 128 / 255: 100 gives 50.2, 200 gives
    // 100.4 and 50 gives 25.1, cut to 50, 100 and 25. The alpha stays 128 in both cases.
    const Case cases[] = {
        {false, Color4B(100, 200, 50, 128)},
        {true, Color4B(50, 100, 25, 128)}, // premultiplied by the opacity, truncated
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.modifyRGB);
        Label* label = Label::createWithBMFont(QX_TEST_FIXTURES "/text/tiny.fnt", "AV\nA");
        ASSERT_NE(label, nullptr);
        // Lays the text out before the colour changes, so that the setters have to update quads
        // that already exist. "AV\nA" gives three, as the line feed has none.
        label->getContentSize();
        label->setColor(Color3B(100, 200, 50));
        label->setOpacity(128);
        label->setOpacityModifyRGB(c.modifyRGB);
        TextureAtlas* atlas = label->getTextureAtlas();
        ASSERT_EQ(atlas->getTotalQuads(), 3);
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
        {
            const Color4B& corner = atlas->getQuads()[i].tr.colors;
            EXPECT_EQ(corner.r, c.expected.r);
            EXPECT_EQ(corner.g, c.expected.g);
            EXPECT_EQ(corner.b, c.expected.b);
            EXPECT_EQ(corner.a, c.expected.a);
        }
    }
}

// A purge event carries the atlas concerned, and a label must react only when that is its own. The
// letter sprite shows which happened: it stays after the first event and is gone after the second,
// by which time the two quads have been built again.
TEST_F(LabelRenderTest, APurgeOfItsOwnAtlasRebuildsTheLetters)
{
    Label* label = Label::createWithTTF("ab", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 20);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    ASSERT_NE(label->getLetter(0), nullptr);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(label);
    Director::getInstance()->runWithScene(scene);
    app->stepFrames(3);

    ASSERT_TRUE(label->isRunning());
    // Only its address matters: it stands in for a foreign atlas and may be compared as a pointer,
    // but never read as one.
    int other = 0;
    dispatcher->dispatchCustomEvent(Label::kPurgeEventName, &other); // someone else's atlas
    EXPECT_NE(label->getChildByTag(0), nullptr);

    dispatcher->dispatchCustomEvent(Label::kPurgeEventName, label->getFontAtlas());
    EXPECT_EQ(label->getChildByTag(0), nullptr);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelRenderTest, TrueTypeTextWrapsAfterTheFirstWordAndAlignsRight)
{
    const char* font = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    // Just wider than the wider of the two words.
    Label* probe = Label::createWithTTF("hello", font, 20);
    ASSERT_NE(probe, nullptr);
    float widest = probe->getContentSize().width;
    probe->setString("world");
    widest = std::max(widest, probe->getContentSize().width);
    // The cast drops the fraction, so adding 2 keeps the limit above the wider word: 52.6 would
    // become 54. Each word then fits on its own line, but both together do not.
    const unsigned int width = static_cast<unsigned int>(widest) + 2;

    Label* label = Label::createWithTTF("hello world", font, 20, Size(static_cast<float>(width), 0),
                                        TextHAlignment::RIGHT);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    std::string shown;
    StringUtils::UTF16ToUTF8(label->getCurrentUTF16String(), shown);
    EXPECT_EQ(shown, "hello\nworld");
    EXPECT_EQ(label->getStringNumLines(), 2);
    for (int last : {4, 10}) // "o" of hello, "d" of world
    {
        const Label::LetterInfo& info = label->getLettersInfo()[static_cast<size_t>(last)];
        EXPECT_FLOAT_EQ(info.position.x + info.contentSize.width, static_cast<float>(width)) << last;
    }
}

// The texture is one row of four 10 by 10 cells starting at '0', so it holds the digits 0 to 3.
// "3120" uses only those, which gives four quads and a width of 40.
TEST_F(LabelRenderTest, CharMapLabelsDrawOneQuadPerKnownDigit)
{
    auto* texture = new Texture2D();
    const std::vector<unsigned char> pixels(40 * 10 * 4, 255);
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, 40, 10, Size(40, 10)));
    Label* label = Label::createWithCharMap(texture, 10, 10, '0');
    // The test gives up its own reference here and goes on using the label, which must therefore
    // hold the texture itself.
    texture->release();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
    label->setString("3120");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 40.f);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[1].position.x, 10.f);

    EXPECT_EQ(Label::createWithCharMap(QX_TEST_FIXTURES "/text/missing.png", 10, 10, '0'), nullptr);
}

TEST_F(LabelRenderTest, DistanceFieldTextShowsGlyphPixels)
{
    Label* label = Label::create();
    ASSERT_TRUE(label->setTTFConfig(
        TTFConfig("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 40, GlyphCollection::DYNAMIC, nullptr, true)));
    label->setString("神殿");
    showCentred(label);

    const std::vector<uint8_t> pixels = boxPixels(label);
    int lit = 0;
    int dark = 0;
    // The conditional picks the counter itself, not its value, so the addition changes lit or
    // dark.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        (pixels[i] > 128 ? lit : dark) += 1;
    EXPECT_GT(lit, 50);
    EXPECT_GT(dark, 50);
}

// A font that cannot be loaded makes the create functions return null rather than an empty label,
// so callers have to check the result.
TEST_F(LabelRenderTest, BitmapFontLabelAppliesKerningAndRefusesMissingFonts)
{
    Label* label = Label::createWithBMFont(QX_TEST_FIXTURES "/text/tiny.fnt", "AV");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    label->getContentSize();
    // "V" (x offset 0) follows "A"'s advance of 9 less the kerning of 2.
    EXPECT_FLOAT_EQ(label->getLettersInfo()[1].position.x, 7.f);

    EXPECT_EQ(Label::createWithBMFont(QX_TEST_FIXTURES "/text/missing.fnt", "AV"), nullptr);
    EXPECT_EQ(Label::createWithTTF("a", QX_TEST_FIXTURES "/text/tiny.fnt", 12), nullptr); // not a TrueType font
    EXPECT_EQ(Label::createWithTTF("a", QX_TEST_FIXTURES "/text/missing.ttf", 12), nullptr);
}

} // namespace
