/*
 * Checks how a label built on a fixed grid of characters turns each byte of its text into one
 * textured quad. The fixture supplies a blank 10 by 2 cell texture, and make() puts a label on it
 * whose first cell is '.'. The tests then read the quads, their number and the label's size
 * directly, without drawing a frame. A byte's cell is its distance from the first character; that
 * number modulo 10 is the column, and divided by 10 the row.
 */
#include "engine/text/LabelAtlas.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace
{

// A character map 10 cells of 12 x 32 wide and 2 cells high, starting at '.'.
class LabelAtlasTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        // Four bytes a pixel, all white. The content does not matter, since the tests look at
        // coordinates and vertex colours.
        std::vector<unsigned char> pixels(120 * 64 * 4, 255);
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, 120, 64, Size(120, 64)));
    }
    void TearDown() override
    {
        // The texture is given up before the app goes down. It is null if the set-up stopped
        // before creating it.
        if (texture != nullptr)
            texture->release();
        HeadlessAppTest::TearDown();
    }

    // Cells are 12 by 32 pixels. Returns null if the label cannot be set up, so callers check
    // before using it.
    LabelAtlas* make(const std::string& text)
    {
        LabelAtlas* label = LabelAtlas::create();
        if (label == nullptr || !label->initWithString(text, texture, 12, 32, '.'))
            return nullptr;
        return label;
    }

    Texture2D* texture = nullptr;
};

} // namespace

// '8' is byte 56 and '.' is 46, so the cell is 10: column 0, row 1, v = 32 / 64 = 0.5. '-' is 45,
// and its distance of -1 wraps to 255: column 5, row 25, v = 25 * 0.5 = 12.5.
TEST_F(LabelAtlasTest, EachByteSelectsItsCellRowByRow)
{
    struct Case
    {
        char character;
        float left, top;
    } const cases[] = {
        {'.', 0.0f, 0.0f},  // cell 0
        {'6', 0.8f, 0.0f},  // cell 8
        {'0', 0.2f, 0.0f},  // cell 2
        {'7', 0.9f, 0.0f},  // last cell of the first row
        {'8', 0.0f, 0.5f},  // first cell of the second row
        {';', 0.3f, 0.5f},  // cell 13
        {'-', 0.5f, 12.5f}, // below the first character: byte 255, far past the grid
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.character));
        LabelAtlas* label = make(std::string(1, c.character));
        ASSERT_NE(label, nullptr);
        const V3F_C4B_T2F_Quad& quad = label->getTextureAtlas()->getQuads()[0];
        EXPECT_FLOAT_EQ(quad.tl.texCoords.u, c.left);
        EXPECT_FLOAT_EQ(quad.tl.texCoords.v, c.top);
        // A cell covers 12 / 120 = 0.1 of the texture's width and 32 / 64 = 0.5 of its height.
        EXPECT_FLOAT_EQ(quad.br.texCoords.u, c.left + 0.1f);
        EXPECT_FLOAT_EQ(quad.br.texCoords.v, c.top + 0.5f);
    }
}

TEST_F(LabelAtlasTest, QuadsSitSideBySideAtTheItemWidth)
{
    LabelAtlas* label = make("60");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 24.0f);
    EXPECT_EQ(label->getContentSize().height, 32.0f);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    // The second quad starts at 12, where the first one ends, and the two together give the width
    // of 24.
    EXPECT_EQ(quads[1].bl.vertices.x, 12.0f);
    EXPECT_EQ(quads[1].br.vertices.x, 24.0f);
    EXPECT_EQ(quads[1].bl.vertices.y, 0.0f);
    EXPECT_EQ(quads[1].tl.vertices.y, 32.0f);
    EXPECT_EQ(label->getString(), "60");
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '60'>");
}

// The atlas grows to fit a longer text but keeps its quads when the text shrinks, so the number to
// draw is kept apart from the number stored.
TEST_F(LabelAtlasTest, LongerTextGrowsTheAtlasShorterTextDrawsOnlyItsLength)
{
    LabelAtlas* label = make("0");
    ASSERT_NE(label, nullptr);
    label->setString("0123456789");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 10);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 10);
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[9].tl.texCoords.u, 0.1f); // '9' is cell 11

    label->setString("12");
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    // Eight quads of the longer text are still stored; the draw count of 2 keeps them off the
    // screen.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 10);
    EXPECT_EQ(label->getContentSize().width, 24.0f);

    label->setString("");
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    // The height is that of one row and does not depend on the text, even when that is empty.
    EXPECT_EQ(label->getContentSize().height, 32.0f);

    // An atlas made for the empty text grows on the first real one.
    LabelAtlas* empty = make("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getQuadsToDraw(), 0);
    empty->setString("60");
    EXPECT_EQ(empty->getQuadsToDraw(), 2);
    EXPECT_EQ(empty->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_FLOAT_EQ(empty->getTextureAtlas()->getQuads()[0].tl.texCoords.u, 0.8f);
}

TEST_F(LabelAtlasTest, OpacityReachesEveryQuadAndDarkensOnlyWhenItModifiesTheColour)
{
    for (bool modifies : {false, true})
    {
        SCOPED_TRACE(modifies);
        LabelAtlas* label = make("000");
        ASSERT_NE(label, nullptr);
        // With the flag on, the colour is multiplied by the opacity: 200 * 128 / 255 gives 100,
        // 100 gives 50 and 50 gives 25. With it off, the opacity reaches alpha alone.
        label->setOpacityModifyRGB(modifies);
        label->setColor(Color3B(200, 100, 50));
        label->setOpacity(128);
        const Color4B expected = modifies ? Color4B(100, 50, 25, 128) : Color4B(200, 100, 50, 128);
        const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
        // All four corners have to agree, otherwise the colour would run across the letter.
        for (int i = 0; i < 3; ++i)
            for (const TexturedVertex* v : {&quads[i].tl, &quads[i].tr, &quads[i].bl, &quads[i].br})
            {
                EXPECT_EQ(v->colors.r, expected.r);
                EXPECT_EQ(v->colors.g, expected.g);
                EXPECT_EQ(v->colors.b, expected.b);
                EXPECT_EQ(v->colors.a, expected.a);
            }
    }
}

TEST_F(LabelAtlasTest, WithoutATextureNoLabelIsMade)
{
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_NE(label, nullptr);
    // A missing texture and a cell width of 0 are both refused, as a cell without width cannot
    // divide the texture into columns. The label object itself stays usable.
    EXPECT_FALSE(label->initWithString("12", nullptr, 12, 32, '.'));
    EXPECT_FALSE(label->initWithString("12", texture, 0, 32, '.'));
    label->setString("12"); // no atlas: stored, nothing drawn
    EXPECT_EQ(label->getString(), "12");
}
