/*
 * Checks label effects by drawing labels in a headless app and counting the coloured pixels in and
 * around their boxes, next to checks of the label's own state. The usual path is to create a
 * label, set its effects, show it centred and count; a later change needs another frame before the
 * pixels are read. TrueType labels draw glyph quads from an atlas, while system font labels draw
 * one sprite with the rendered text, so both are covered. The last tests look at allocations,
 * extreme font sizes and labels outside the window.
 */
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "tests/engine/text/LabelPixelTest.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace engine;

namespace
{

const char* const kFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The classes may overlap or miss a pixel: pure red counts as red and as reddish, while a mixed
// edge pixel such as (255, 128, 128) counts as none of them.
struct Counts
{
    int white = 0;   // the text itself
    int red = 0;     // pure red: outline
    int reddish = 0; // faint red: the glow fading out
    int blue = 0;    // pure blue: shadow
    int maxBlue = 0; // brightest blue of a shadow-only pixel
};

class LabelEffectsTest : public LabelPixelTest
{
protected:
    // Pixels of the label's box grown by a margin, so shadows and outlines that leave the box are counted.
    Counts count(Label* label, int margin = 12)
    {
        const std::vector<uint8_t> pixels = boxPixels(label, margin);
        Counts counts;
        // Four bytes a pixel, of which the fourth is not looked at. The bound leaves out an
        // incomplete pixel at the end.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            const int r = pixels[i];
            const int g = pixels[i + 1];
            const int b = pixels[i + 2];
            counts.white += r > 200 && g > 200 && b > 200;
            counts.red += r > 100 && g < 16 && b < 16;
            counts.reddish += r > 30 && g < 16 && b < 16;
            // White text has full blue too, so red and green must be almost 0 before a pixel
            // counts as shadow. That keeps the text from raising maxBlue.
            if (b > 40 && r < 16 && g < 16)
            {
                ++counts.blue;
                counts.maxBlue = std::max(counts.maxBlue, b);
            }
        }
        return counts;
    }
};

TEST_F(LabelEffectsTest, OutlineDrawsItsColourAroundTheGlyphs)
{
    // A plain label serves as the baseline: it has no red pixels, so red found later must come
    // from the outline.
    Label* plain = Label::createWithTTF("神殿", kFont, 40);
    ASSERT_NE(plain, nullptr);
    showCentred(plain);
    const Counts before = count(plain);
    EXPECT_GT(before.white, 50);
    EXPECT_EQ(before.red, 0);

    Label* label = Label::createWithTTF("神殿", kFont, 40);
    ASSERT_NE(label, nullptr);
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), Label::LabelEffect::OUTLINE);
    // The outline size belongs to the font configuration, since outlined glyphs are rendered into
    // an atlas of their own.
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    showCentred(label);
    const Counts outlined = count(label);
    EXPECT_GT(outlined.red, 50);
    // White has to survive as well: the outline lies around the letters and must not cover them.
    EXPECT_GT(outlined.white, 50);

    // A size of 0 keeps the outline and only changes its colour.
    label->enableOutline(Color4B(0, 0, 255, 255), 0);
    EXPECT_EQ(label->getLabelEffectType(), Label::LabelEffect::OUTLINE);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    // The pixels come from drawn frames, so the new colour can be counted after one more frame.
    app->stepFrames(1);
    const Counts recoloured = count(label);
    EXPECT_EQ(recoloured.red, 0);
    EXPECT_GT(recoloured.blue, 50);

    // Without the effect the outline atlas is given back.
    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), Label::LabelEffect::NORMAL);
    // Back at 0, the configuration again describes the plain glyphs.
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    app->stepFrames(1);
    EXPECT_EQ(count(label).blue, 0);
}

TEST_F(LabelEffectsTest, ShadowIsTheSameLettersOffsetInItsColourAndOpacity)
{
    Label* label = Label::createWithTTF("神殿", kFont, 40);
    ASSERT_NE(label, nullptr);
    // The y axis points up, so an offset of (4, -4) puts the shadow to the right of the text and
    // below it.
    label->enableShadow(Color4B(0, 0, 255, 128), Size(4, -4), 0);
    EXPECT_TRUE(label->isShadowEnabled());
    showCentred(label);
    const Counts shadowed = count(label);
    EXPECT_GT(shadowed.white, 50); // the text is drawn over its shadow
    EXPECT_GT(shadowed.blue, 20);
    // Alpha 128 on an opaque label: the shadow pass is half transparent over black.
    EXPECT_NEAR(shadowed.maxBlue, 128, 10);
    // The shadow pass leaves the quads in the label's own colour.
    const Color4B& corner = label->getTextureAtlas()->getQuads()[0].tl.colors;
    // Shadow and text share the same quads. If the shadow's tint stayed in them, the text pass
    // would come out in the wrong colour.
    EXPECT_EQ(corner, Color4B(255, 255, 255, 255));

    // Clears the shadow too, although that is switched on separately from the outline and glow
    // effects.
    label->disableEffect();
    EXPECT_FALSE(label->isShadowEnabled());
    app->stepFrames(1);
    EXPECT_EQ(count(label).blue, 0);
}

// Draws the same label with a blur of 0 and of 5 and expects identical pixels over the whole box.
TEST_F(LabelEffectsTest, ShadowBlurIsIgnored)
{
    std::vector<std::vector<uint8_t>> shots;
    for (int blur : {0, 5})
    {
        SCOPED_TRACE(blur);
        Label* label = Label::createWithTTF("神殿", kFont, 40);
        ASSERT_NE(label, nullptr);
        label->enableShadow(Color4B(0, 0, 255, 255), Size(3, -3), blur);
        // The getter reports 0 even when 5 was asked for, so callers cannot read their own value
        // back.
        EXPECT_EQ(label->getShadowBlurRadius(), 0);
        showCentred(label);
        shots.push_back(boxPixels(label, 12));
    }
    EXPECT_EQ(shots[0], shots[1]);
}

TEST_F(LabelEffectsTest, GlowSwitchesToTheDistanceFieldAtlasAndShowsItsColour)
{
    Label* label = Label::createWithTTF("神殿", kFont, 40);
    ASSERT_NE(label, nullptr);
    // Kept for comparison alone. Switching to the glow may release this atlas, so the pointer must
    // not be followed afterwards.
    FontAtlas* plainAtlas = label->getFontAtlas();
    label->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), Label::LabelEffect::GLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_NE(label->getFontAtlas(), plainAtlas);
    const float factor = Director::getInstance()->getContentScaleFactor();
    // Distance field glyphs are rendered at one fixed size and scaled to the requested one. With a
    // field size of 50 and a content scale factor of 1, that is 40 / 50 = 0.8.
    EXPECT_FLOAT_EQ(label->getFontScale(), 40.f / Label::DistanceFieldFontSize * factor);
    showCentred(label);
    const Counts glowing = count(label);
    EXPECT_GT(glowing.reddish, 20);
    // The text must still show in white on top of its glow.
    EXPECT_GT(glowing.white, 20);

    // Labels without TrueType glyphs have no distance field to glow from.
    Label* system = Label::createWithSystemFont("神殿", "Helvetica", 20);
    // The request is ignored without an error, and the effect stays NORMAL.
    system->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(system->getLabelEffectType(), Label::LabelEffect::NORMAL);
}

// Distance field labels carry a font scale besides the node's own scale. An outline ends the
// distance field, so the font scale must return to 1 while the caller's 2 stays untouched.
TEST_F(LabelEffectsTest, AnOutlineOnADistanceFieldLabelKeepsTheCallersScale)
{
    Label* label = Label::create();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(kFont, 20, GlyphCollection::DYNAMIC, nullptr, true)));
    label->setScale(2.f);
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_FALSE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(label->getScale(), 2.f); // the node's own scale: no font scale left in it
    EXPECT_FLOAT_EQ(label->getFontScale(), 1.f);
}

TEST_F(LabelEffectsTest, TextColourOfATrueTypeLabelIsAUniformAndLeavesTheLayoutAlone)
{
    Label* label = Label::createWithTTF("神殿", kFont, 40);
    ASSERT_NE(label, nullptr);
    showCentred(label);
    FontAtlas* atlas = label->getFontAtlas();
    label->setTextColor(Color4B(0, 0, 255, 255));
    // A colour change must not mark the content dirty, or each one would cost a new layout of the
    // text.
    EXPECT_FALSE(label->isContentDirty());
    app->stepFrames(1);
    EXPECT_EQ(label->getFontAtlas(), atlas);
    const Counts blue = count(label);
    EXPECT_GT(blue.blue, 50);
    // The new colour replaces white completely; any white left would mean that some letters kept
    // the old colour.
    EXPECT_EQ(blue.white, 0);
}

// Here the colour is part of the rendered picture, so a change needs a new texture, which is made
// on the next visit and not inside the setter.
TEST_F(LabelEffectsTest, SystemFontTextColourRendersTheTextAgainOnTheNextVisit)
{
    Label* label = Label::createWithSystemFont("神殿", "Helvetica", 30);
    ASSERT_NE(label, nullptr);
    showCentred(label);
    Texture2D* first = label->getTextSprite()->getTexture();
    // Two idle frames must keep the texture. Otherwise the label would be rendering its text in
    // each frame.
    app->stepFrames(2);
    EXPECT_EQ(label->getTextSprite()->getTexture(), first); // nothing changed: rendered once

    first->retain(); // so that the new texture cannot take its address
    label->setTextColor(Color4B(0, 0, 255, 255));
    app->stepFrames(1);
    EXPECT_NE(label->getTextSprite()->getTexture(), first);
    // Balances the retain above, once the comparison no longer needs the old address to stay
    // taken.
    first->release();
    EXPECT_EQ(label->getFontDefinition()._fontFillColor, Color3B(0, 0, 255));
    EXPECT_GT(count(label).blue, 20);
}

TEST_F(LabelEffectsTest, SystemFontOutlineIsTheStrokeAndShadowIsASpriteBehindTheText)
{
    Label* label = Label::createWithSystemFont("神殿", "Helvetica", 30);
    ASSERT_NE(label, nullptr);
    // Outline, shadow and blend function are all set before the label is first shown, so one
    // rendering has to take in all of them.
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    label->enableShadow(Color4B(0, 0, 255, 255), Size(3, -3), 0);
    label->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    showCentred(label);
    // A system font has no outline atlas. The outline is passed on as the stroke of the font
    // definition and becomes part of the rendered text.
    EXPECT_TRUE(label->getFontDefinition()._stroke._strokeEnabled);
    EXPECT_FLOAT_EQ(label->getFontDefinition()._stroke._strokeSize, 2.f);
    EXPECT_EQ(label->getFontDefinition()._stroke._strokeColor, Color3B(255, 0, 0));

    Sprite* shadow = label->getShadowSprite();
    ASSERT_NE(shadow, nullptr);
    // The shadow reuses the text's own texture, so no second rendering is needed; position and
    // tint set it apart.
    EXPECT_EQ(shadow->getTexture(), label->getTextSprite()->getTexture());
    EXPECT_EQ(shadow->getColor(), Color3B(0, 0, 255));
    EXPECT_EQ(shadow->getOpacity(), 255);
    const float factor = Director::getInstance()->getContentScaleFactor();
    // The offset is given in the caller's units and multiplied by the content scale factor: 3
    // becomes 6 at a factor of 2.
    EXPECT_FLOAT_EQ(shadow->getPosition().x, 3.f * factor);
    EXPECT_FLOAT_EQ(shadow->getPosition().y, -3.f * factor);
    // The blend function has to reach both sprites, or shadow and text would blend with the
    // background differently.
    EXPECT_EQ(shadow->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(label->getTextSprite()->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_GT(count(label).red, 20);

    // Dropping the effects keeps the label's font and removes the shadow copy.
    label->disableEffect();
    // The shadow sprite goes at once. The stroke is checked after a frame, because system text is
    // rendered again on the next visit.
    EXPECT_EQ(label->getShadowSprite(), nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 30.f);
    app->stepFrames(1);
    EXPECT_FALSE(label->getFontDefinition()._stroke._strokeEnabled);
    EXPECT_EQ(count(label).red, 0);
}

// The label takes the shadow out of the definition and draws it itself, as it does for
// enableShadow. Left in the definition, it could end up in the rendered text as well.
TEST_F(LabelEffectsTest, AFontDefinitionWithAShadowTurnsIntoTheLabelsShadow)
{
    Label* label = Label::createWithSystemFont("神殿", "Helvetica", 30);
    ASSERT_NE(label, nullptr);
    FontDefinition definition;
    definition._fontName = "Helvetica";
    definition._fontSize = 30;
    definition._fontFillColor = Color3B(255, 0, 0);
    definition._shadow._shadowEnabled = true;
    definition._shadow._shadowOpacity = 0.5f;
    definition._shadow._shadowOffset = Size(2, -2);
    definition._shadow._shadowBlur = 3.f;
    label->setFontDefinition(definition);
    EXPECT_FALSE(label->getFontDefinition()._shadow._shadowEnabled);
    EXPECT_TRUE(label->isShadowEnabled());
    // The definition above sets no shadow colour, and the label's shadow comes out black.
    EXPECT_EQ(label->getShadowColor(), Color3B(0, 0, 0));
    // An opacity of 0.5 is stored as a byte: 0.5 * 255 = 127.5, cut down to 127, and read back as
    // 127 / 255, about 0.498.
    EXPECT_NEAR(label->getShadowOpacity(), 127.f / 255.f, 1e-6);
    // The blur of 3 is dropped, just as when it is passed to enableShadow.
    EXPECT_EQ(label->getShadowBlurRadius(), 0);

    // The caller's fill colour stands: the label does not render its text again every frame.
    label->setString("神殿!");
    showCentred(label);
    Texture2D* texture = label->getTextSprite()->getTexture();
    app->stepFrames(2);
    EXPECT_EQ(label->getTextSprite()->getTexture(), texture);
    EXPECT_GT(count(label).red, 20);
}

TEST_F(LabelEffectsTest, ChangingTheTextOfAWrappedLabelAllocatesNothingOnceItsGlyphsAreThere)
{
    const std::string texts[2] = {"欢迎来到神殿 temple 勇者 hero 42 宝箱 gold\n欢迎来到神殿 勇者",
                                  "勇者 hero 42 宝箱 gold\n欢迎来到神殿 temple 欢迎来到神殿 宝箱 wait"};
    // A width of 120 makes the text wrap; the height of 0 sets no limit on the lines.
    Label* label = Label::createWithTTF(texts[0], kFont, 20, Size(120, 0));
    ASSERT_NE(label, nullptr);
    // Warm-up: each text is set twice, so that all glyphs are in the atlas and the buffers have
    // reached their size before the counting starts.
    for (int i = 0; i < 4; ++i)
    {
        label->setString(texts[i % 2]);
        // Asking for the size makes the label lay out its new text now, with no frame needed.
        label->getContentSize();
    }
    ASSERT_GT(label->getStringNumLines(), 2); // wrapped, so the line breaker ran

    ASSERT_TRUE(qxtest::AllocationCounter::available());
    // The count is taken inside the block and checked after it, so the test framework's own
    // allocations stay out of it.
    long allocations = 0;
    {
        qxtest::AllocationCounter counter;
        for (int i = 0; i < 10; ++i)
        {
            label->setString(texts[i % 2]);
            label->getContentSize();
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

// NaN fails every ordered comparison, so a limit written with simple less-than tests can let it
// through. Whatever was asked for, the stored size has to end up between 0 and 4096.
TEST_F(LabelEffectsTest, AbsurdSystemFontSizesRenderNothingInsteadOfMisbehaving)
{
    for (float size : {std::numeric_limits<float>::quiet_NaN(), -5.f, 1e30f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(size);
        Label* label = Label::createWithSystemFont(".", "Helvetica", 20);
        ASSERT_NE(label, nullptr);
        label->setSystemFontSize(size);
        // The size is requested so that the label has to work with the value and not merely store
        // it.
        label->getContentSize();
        EXPECT_LE(label->getFontDefinition()._fontSize, 4096);
        EXPECT_GE(label->getFontDefinition()._fontSize, 0);
    }
}

TEST_F(LabelEffectsTest, ALabelOutsideTheWindowQueuesNothing)
{
    // Whole frames: the draws of a frame that redraws nothing would say nothing.
    Director::getInstance()->setFramesDrawnInPart(false);
    Label* label = Label::createWithTTF("神殿", kFont, 40);
    ASSERT_NE(label, nullptr);
    showCentred(label);
    Renderer* renderer = Director::getInstance()->getRenderer();
    // The batches drawn with the label in view, as the measure for the frame in which it is
    // outside.
    const int64_t batchesInside = renderer->getDrawnBatches();
    EXPECT_TRUE(label->isInsideBounds());

    // Gives the first glyph as a sprite of its own, whose position feeds back into quad 0 of the
    // label.
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    label->setPosition(Vec2(-500.f, -500.f));
    app->stepFrames(1);
    EXPECT_FALSE(label->isInsideBounds());
    // Fewer batches, not none: the rest of the scene may still draw.
    EXPECT_LT(renderer->getDrawnBatches(), batchesInside);

    // Culled: the letter's own quad is not rewritten that frame.
    const V3F_C4B_T2F_Quad before = label->getTextureAtlas()->getQuads()[0];
    letter->setPosition(letter->getPosition() + Vec2(7.f, 0.f));
    app->stepFrames(1);
    // Quad positions are relative to the label, so moving the label does not change them. The
    // letter's 7 pixels would show here if the quad had been rewritten.
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[0].tl.vertices.x, before.tl.vertices.x);

    // Back inside, it is.
    label->setPosition(Vec2(320.f, 480.f));
    app->stepFrames(1);
    EXPECT_TRUE(label->isInsideBounds());
    // The move made while the label was culled is not lost: the quad catches up with the full 7
    // pixels on the first visible frame.
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[0].tl.vertices.x, before.tl.vertices.x + 7.f);
}

} // namespace
