#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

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

// Linear filtering reads a texel beyond the quad's edge: a quad over opaque texels beside a clear one is
// opaque only while the texture is nearest-filtered, and the atlas's answer follows a change of filter.
TEST(TextureAtlasOpaqueTest, TheAnswerFollowsTheTexturesFiltering)
{
    ASSERT_TRUE(qxtest::RenderTestContext::ensure());
    // Four texels in a row, the last one clear.
    const unsigned char texels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(texels, sizeof texels, 4, 1, 8));
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    texture->setAliasTexParameters();
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 1));

    // Over the third texel, white at full alpha.
    V3F_C4B_T2F_Quad quad{};
    for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
    {
        corner->colors = Color4B(255, 255, 255, 255);
        corner->texCoords.v = corner == &quad.tl || corner == &quad.tr ? 0.0f : 1.0f;
        corner->texCoords.u = corner == &quad.tl || corner == &quad.bl ? 0.5f : 0.75f;
    }
    atlas->updateQuad(&quad, 0);
    // Drawn once, so that the atlas no longer looks again for changed quads alone.
    atlas->drawQuads();
    EXPECT_TRUE(atlas->areQuadsOpaque());
    texture->setAntiAliasTexParameters();
    EXPECT_FALSE(atlas->areQuadsOpaque());
    texture->setAliasTexParameters();
    EXPECT_TRUE(atlas->areQuadsOpaque());

    atlas->release();
    texture->release();
}
