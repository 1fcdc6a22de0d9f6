#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace
{

// A quad told apart by the x of its top-left vertex.
V3F_C4B_T2F_Quad tagged(float tag)
{
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices.x = tag;
    return quad;
}

class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        const uint8_t pixel[4] = {255, 255, 255, 255};
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 10));
    }
    void TearDown() override
    {
        atlas->release();
        texture->release();
    }

    float tagAt(ssize_t index) { return atlas->getQuads()[index].tl.vertices.x; }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

} // namespace

TEST_F(TextureAtlasTest, UpdateInsertAndRemoveKeepTheOrder)
{
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    V3F_C4B_T2F_Quad q = tagged(1);
    atlas->updateQuad(&q, 0);
    q = tagged(2);
    atlas->updateQuad(&q, 1);
    q = tagged(6);
    atlas->updateQuad(&q, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_EQ(tagAt(3), 0.0f);

    // Inserting at the end appends; in the middle shifts the rest up.
    q = tagged(7);
    atlas->insertQuad(&q, 6);
    EXPECT_EQ(tagAt(6), 7.0f);
    q = tagged(9);
    atlas->insertQuad(&q, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 8);
    EXPECT_EQ(tagAt(0), 9.0f);
    EXPECT_EQ(tagAt(1), 1.0f);
    EXPECT_EQ(tagAt(7), 7.0f);

    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(tagAt(0), 1.0f);
    EXPECT_EQ(tagAt(1), 2.0f);
    atlas->removeQuadAtIndex(atlas->getTotalQuads() - 1);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 6>");
}

TEST_F(TextureAtlasTest, OutOfRangeChangesAreRefused)
{
    V3F_C4B_T2F_Quad q = tagged(1);
    atlas->updateQuad(&q, 10);
    atlas->removeQuadAtIndex(0);
    atlas->insertQuad(&q, 1);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    for (int i = 0; i < 10; ++i)
    {
        atlas->insertQuad(&q, i);
    }
    atlas->insertQuad(&q, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 10);
}

TEST_F(TextureAtlasTest, ResizeKeepsWhatFits)
{
    V3F_C4B_T2F_Quad q = tagged(1);
    for (int i = 0; i < 8; ++i)
    {
        atlas->updateQuad(&q, i);
    }
    EXPECT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    EXPECT_EQ(atlas->getCapacity(), 5);

    atlas->setDirty(false);
    EXPECT_TRUE(atlas->resizeCapacity(5));
    EXPECT_FALSE(atlas->isDirty());

    EXPECT_TRUE(atlas->resizeCapacity(40));
    EXPECT_EQ(tagAt(4), 1.0f);
    EXPECT_EQ(tagAt(39), 0.0f);
}

TEST_F(TextureAtlasTest, DrawsOnlyWhatIsInUse)
{
    qxtest::glCalls().reset();
    atlas->drawQuads();
    EXPECT_EQ(qxtest::glCalls().glCalls(), 0);

    atlas->increaseTotalQuadsWith(3);
    atlas->drawQuads();
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({18}));
    EXPECT_FALSE(atlas->isDirty());

    // Beyond the capacity nothing is drawn.
    atlas->drawNumberOfQuads(11, 0);
    EXPECT_EQ(qxtest::glCalls().drawElements.size(), 1u);
}

// A sample at a quad's edge can read the texel beyond it, whatever the filtering: nearest filtering too,
// where the edge falls on a pixel centre. A quad is opaque only where those texels are, except beyond the
// texture's own edges, where a sample reads the edge texel.
TEST(TextureAtlasOpaqueTest, TheTexelBeyondEachEdgeCountsWhateverTheFiltering)
{
    ASSERT_TRUE(qxtest::RenderTestContext::ensure());
    // Eight texels in a row, the sixth one clear.
    unsigned char texels[8 * 4];
    for (int x = 0; x < 8; ++x)
    {
        const unsigned char shade = x == 5 ? 0 : 255;
        texels[x * 4 + 0] = shade;
        texels[x * 4 + 1] = 0;
        texels[x * 4 + 2] = 0;
        texels[x * 4 + 3] = shade;
    }
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(texels, sizeof texels, 8, 1, 8));
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 1));

    struct Case
    {
        const char* name;
        int first; // the texels under the quad: [first, last)
        int last;
        bool opaque;
    };
    const Case cases[] = {
        {"two texels off the clear one", 2, 4, true},
        {"the clear texel beyond its right edge", 3, 5, false},
        {"the clear texel beyond its left edge", 6, 7, false},
        {"over the clear texel", 5, 6, false},
        {"at the texture's left edge", 0, 2, true},
        {"at the texture's right edge", 7, 8, true},
    };
    for (const bool smooth : {false, true})
    {
        if (smooth)
            texture->setAntiAliasTexParameters();
        else
            texture->setAliasTexParameters();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (smooth ? ", filtered linearly" : ", filtered nearest"));
            V3F_C4B_T2F_Quad quad{};
            for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
            {
                corner->colors = Color4B(255, 255, 255, 255);
                corner->texCoords.v = corner == &quad.tl || corner == &quad.tr ? 0.0f : 1.0f;
                corner->texCoords.u =
                    static_cast<float>(corner == &quad.tl || corner == &quad.bl ? c.first : c.last) / 8;
            }
            atlas->updateQuad(&quad, 0);
            // Drawn once, so that the atlas no longer looks again for changed quads alone.
            atlas->drawQuads();
            EXPECT_EQ(atlas->areQuadsOpaque(), c.opaque);
        }
    }

    atlas->release();
    texture->release();
}
