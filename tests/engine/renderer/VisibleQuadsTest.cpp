/*
 * Checks which quads of an atlas are drawn and which are left out, by reading the index counts of
 * the recorded draw calls and not pixels. A quad takes six indices, so 18 stands for three quads,
 * and an empty list means that no call was made. The fixture supplies an atlas with room for 8
 * quads and one VisibleQuads object, which is drawn again after changes to the quads, the matrix,
 * the marks or the atlas to see that its list follows them.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/VisibleQuads.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace
{

// The corners come as bottom left, bottom right, top left, top right, which is not the way round
// the edge. Colours and texture coordinates stay zero.
V3F_C4B_T2F_Quad quadAt(const Vec3& bl, const Vec3& br, const Vec3& tl, const Vec3& tr)
{
    V3F_C4B_T2F_Quad quad{};
    quad.bl.vertices = bl;
    quad.br.vertices = br;
    quad.tl.vertices = tl;
    quad.tr.vertices = tr;
    return quad;
}

V3F_C4B_T2F_Quad square(float left, float bottom, float right, float top, float z = 0.0f)
{
    return quadAt(Vec3(left, bottom, z), Vec3(right, bottom, z), Vec3(left, top, z), Vec3(right, top, z));
}

// Positions are clip coordinates under the identity.
class VisibleQuadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        const uint8_t pixel[4] = {255, 255, 255, 255};
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 8));
    }
    void TearDown() override
    {
        atlas->release();
        texture->release();
    }

    // The index counts of the draw calls made.
    std::vector<GLsizei> draw(const Mat4& matrix = Mat4::IDENTITY)
    {
        // The log is shared and adds up, so without the reset the result would include calls made
        // before this draw.
        qxtest::glCalls().reset();
        visible.draw(*atlas, matrix);
        return qxtest::glCalls().drawElements;
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    VisibleQuads visible;
};

} // namespace

TEST_F(VisibleQuadsTest, AQuadIsLeftOutOnlyWhenItCannotReachTheClipVolume)
{
    // w = -z: a corner at z > 0 lies behind the eye.
    Mat4 perspective;
    // The matrix is stored by columns, so entry 11 is the share of z in w and entry 15 the
    // constant. A corner at z = -1 gets w = 1, one at z = 1 gets w = -1.
    perspective.m[11] = -1.0f;
    perspective.m[15] = 0.0f;
    struct Case
    {
        const char* name;
        V3F_C4B_T2F_Quad quad;
        Mat4 matrix;
        // The expectations lean towards keeping: a quad starting at x = 1.0005 is drawn although
        // it lies just outside, one starting at 1.01 is not, so the margin ends somewhere between.
        bool shown;
    } const cases[] = {
        {"inside", square(-0.5f, -0.5f, 0.5f, 0.5f), Mat4::IDENTITY, true},
        {"right of it", square(1.01f, -0.5f, 2, 0.5f), Mat4::IDENTITY, false},
        {"left of it", square(-2, -0.5f, -1.01f, 0.5f), Mat4::IDENTITY, false},
        {"above it", square(-0.5f, 1.01f, 0.5f, 2), Mat4::IDENTITY, false},
        {"below it", square(-0.5f, -2, 0.5f, -1.01f), Mat4::IDENTITY, false},
        {"within the spare room past an edge", square(1.0005f, -0.5f, 2, 0.5f), Mat4::IDENTITY, true},
        {"across an edge", square(0.5f, -0.5f, 1.5f, 0.5f), Mat4::IDENTITY, true},
        {"around all of it", square(-2, -2, 2, 2), Mat4::IDENTITY, true},
        // Each corner beyond another side, the quad over the whole volume.
        {"a diamond around it", quadAt(Vec3(0, -3, 0), Vec3(3, 0, 0), Vec3(-3, 0, 0), Vec3(0, 3, 0)),
         Mat4::IDENTITY, true},
        {"all corners on one point", square(0.25f, 0.25f, 0.25f, 0.25f), Mat4::IDENTITY, false},
        {"in front of the eye, right of it", square(2, -0.5f, 3, 0.5f, -1), perspective, false},
        // Beyond the right side by the numbers, but GL clips at the eye first: kept.
        {"partly behind the eye", quadAt(Vec3(2, 0, -1), Vec3(3, 0, -1), Vec3(2, 1, 1), Vec3(3, 1, 1)),
         perspective, true},
        {"wholly behind the eye", square(2, -0.5f, 3, 0.5f, 1), perspective, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Leaves the atlas empty, so that the quad of this case is the single one in it.
        atlas->removeAllQuads();
        atlas->updateQuad(&c.quad, 0);
        // A quad left out must lead to no call at all, not to a call with a count of 0.
        EXPECT_EQ(draw(c.matrix), c.shown ? std::vector<GLsizei>{6} : std::vector<GLsizei>{});
        EXPECT_EQ(visible.getListedQuads(), c.shown ? 1 : 0);
    }
}

TEST_F(VisibleQuadsTest, TheListFollowsTheQuadsTheMatrixAndTheCoveredMarks)
{
    const V3F_C4B_T2F_Quad inside = square(-0.5f, -0.5f, 0.5f, 0.5f);
    for (int i = 0; i < 3; ++i)
    {
        atlas->updateQuad(&inside, i);
    }
    // Three neighbouring quads go out in one call of 3 x 6 = 18 indices.
    EXPECT_EQ(draw(), std::vector<GLsizei>{18});

    // The marks go by quad index: 0 leaves the first quad in, 1 takes the second out, and the
    // third, beyond the end of the marks, counts as uncovered. The two left still share one call,
    // 2 x 6 = 12.
    visible.covered() = {0, 1};
    visible.coveredChanged();
    EXPECT_EQ(draw(), std::vector<GLsizei>{12});

    const V3F_C4B_T2F_Quad outside = square(2, 2, 3, 3);
    // The second quad is still marked and the third now lies off the top right, which leaves the
    // first.
    atlas->updateQuad(&outside, 2);
    EXPECT_EQ(draw(), std::vector<GLsizei>{6});

    // Moved down and left, the first leaves and the last comes into view; further, none shows.
    Mat4 moved;
    // Entries 12 and 13 are the translation. The last quad moves from 2..3 to -0.5..0.5, while the
    // first moves to -3..-2 on both axes.
    moved.m[12] = -2.5f;
    moved.m[13] = -2.5f;
    EXPECT_EQ(draw(moved), std::vector<GLsizei>{6});
    EXPECT_EQ(visible.getListedQuads(), 1);
    moved.m[12] = -10.0f;
    EXPECT_EQ(draw(moved), std::vector<GLsizei>{});

    // Two atlases through one list: each draws its own quads.
    auto* other = new TextureAtlas();
    ASSERT_TRUE(other->initWithTexture(texture, 2));
    other->updateQuad(&outside, 0);
    qxtest::glCalls().reset();
    // The quad in this atlas is out of view and has index 0, the index shown for the first atlas;
    // a list carried over from there would make a call here.
    visible.draw(*other, Mat4::IDENTITY);
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>{});
    other->release();
    EXPECT_EQ(draw(), std::vector<GLsizei>{6});
}

TEST_F(VisibleQuadsTest, AnAtlasBeyondTheDrawableSizeIsRefusedAsByItsOwnDraw)
{
    // The capacity has to grow first, since the atlas was made for 8 quads. One quad past the
    // limit is enough for the whole draw to be refused, not just the surplus.
    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::kMaxDrawableQuads + 1));
    atlas->increaseTotalQuadsWith(TextureAtlas::kMaxDrawableQuads + 1);
    EXPECT_EQ(draw(), std::vector<GLsizei>{});
}
