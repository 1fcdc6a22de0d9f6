/*
 * Checks the counter that estimates how many pixels the draws and clears of a frame touch. Most
 * tests hand it positions, a transform and GL state directly and compare the area with one worked
 * out by hand; the last goes through the renderer and an atlas instead. Viewport, scissor box and
 * blending are not arguments of a count but are taken from the GL state wrapper, so they have to
 * be set before it. Figures add up until beginFrame, which starts them again from zero for a
 * target of the given size.
 */
#include "RenderTestContext.h"
#include "support/AllocationCounter.h"

#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/QuadIndices.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/WorkCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace engine;

namespace
{

constexpr int kSize = qxtest::RenderTestContext::kSize;
// 64 x 64 = 4096 pixels. The conversion comes before the product, so it is computed in 64 bits.
constexpr int64_t kWhole = int64_t{kSize} * kSize;

// The counter on, a fresh frame over the whole 64 x 64 surface, blending off, no scissor.
class WorkCounterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        // Set through the GL wrapper, because that is where the counter finds the viewport, the
        // scissor and the blending for a draw.
        GL::viewport(0, 0, kSize, kSize);
        GL::setScissorTest(false);
        GL::blendFunc(GL_ONE, GL_ZERO);
        WorkCounter::setCounting(true);
        WorkCounter::beginFrame(kSize, kSize);
    }

    void TearDown() override
    {
        // The switch and the GL state outlive the fixture, so they are put back for whatever test
        // runs next.
        WorkCounter::setCounting(false);
        GL::setScissorTest(false);
        GL::viewport(0, 0, kSize, kSize);
        GL::blendFunc(GL_ONE, GL_ZERO);
    }

    static const FrameWork& frame() { return WorkCounter::getFrame(); }
};

Vec3 at(float x, float y)
{
    return Vec3(x, y, 0.0f);
}

// Takes (x, y, z) to clip space as (x, y, ., z): w is the position's z, as under a perspective projection.
Mat4 zAsW()
{
    Mat4 m;
    // Entry 11 feeds z into w. Entry 15 is 1 in the identity and has to go, or w would be z + 1.
    m.m[11] = 1.0f;
    m.m[15] = 0.0f;
    return m;
}

} // namespace

// Positions in clip coordinates unless the case says otherwise; the surface is 64 x 64.
TEST_F(WorkCounterTest, PixelsAreTheDrawsAreaOnTheTarget)
{
    struct Case
    {
        const char* name;
        GLenum mode;
        std::vector<Vec3> positions;
        std::vector<GLushort> indices; // empty: drawn in order
        Mat4 positionToClip;
        GL::PixelRect viewport;
        // Null means that the scissor test is off.
        const GL::PixelRect* scissor;
        // The sum over the triangles, so a pixel covered twice counts twice.
        int64_t pixels;
    };
    const GL::PixelRect whole{0, 0, kSize, kSize};
    // 16 x 10 = 160 pixels when it lies wholly in the viewport. With the viewport {0, 0, 16, 16}
    // only x from 8 to 16 is left of it, which gives 8 x 10 = 80.
    const GL::PixelRect box{8, 4, 16, 10};
    // In the order of a strip: the triangles 0-1-2 and 1-2-3 fill the target.
    const std::vector<Vec3> square = {at(-1, -1), at(1, -1), at(-1, 1), at(1, 1)};
    const std::vector<GLushort> quad = {0, 1, 2, 3, 2, 1};
    // The same corners in order round the edge, as a fan needs them; in strip order its triangles
    // would overlap.
    const std::vector<Vec3> fan = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
    const std::vector<Vec3> rightHalfOff = {at(0, -1), at(2, -1), at(0, 1), at(2, 1)};
    // The edges satisfy |x| + |y| = 2 and so run exactly through the target's corners, such as (1,
    // 1). The whole target is covered though no vertex lies on it.
    const std::vector<Vec3> diamond = {at(0, -2), at(2, 0), at(0, 2), at(-2, 0)};
    // Meets the target in the single point (1, 1), which has no area.
    const std::vector<Vec3> beyond = {at(1, 1), at(3, 1), at(1, 3), at(3, 3)};
    // Eight strip vertices make six triangles. The two that join the squares, 2-3-4 and 3-4-5,
    // also cover half the target each, so the sum is 6 x 1/2 = 3 times the target.
    const std::vector<Vec3> squareTwice = {at(-1, -1), at(1, -1), at(-1, 1), at(1, 1),
                                           at(-1, -1), at(1, -1), at(-1, 1), at(1, 1)};
    // The three points lie on one diagonal, so the triangle has no area.
    const std::vector<Vec3> flat = {at(-1, -1), at(0, 0), at(1, 1)};
    // The first three make a triangle over half the target, 2048 pixels; the other two lack a
    // third corner.
    const std::vector<Vec3> fiveCorners = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1), at(-1, -1)};
    // The first triangle has the bad corner and adds nothing; the second still adds its half.
    const std::vector<Vec3> oneNotANumber = {at(-1, -1), at(1, -1), at(std::nanf(""), 1),
                                             at(-1, -1), at(1, -1), at(1, 1)};
    // With w = z. At w = 2 the corners at 2 land on the target's corners once divided.
    const std::vector<Vec3> atTwo = {Vec3(-2, -2, 2), Vec3(2, -2, 2), Vec3(-2, 2, 2), Vec3(2, 2, 2)};
    // The top edge lies behind the eye; the sides keep x = -w and x = w, and y = 1 - 2w: what is in front
    // runs from the bottom edge up past the top of the target, between the sides.
    const std::vector<Vec3> receding = {Vec3(-1, -1, 1), Vec3(1, -1, 1), Vec3(-1, 3, -1), Vec3(1, 3, -1)};
    // Dividing by w = -1 would put these corners on the target's corners, so without a cut at the
    // eye the quad would wrongly count as the full 4096 pixels.
    const std::vector<Vec3> behind = {Vec3(-1, -1, -1), Vec3(1, -1, -1), Vec3(-1, 1, -1), Vec3(1, 1, -1)};
    Mat4 halfSize;
    // Half the width and half the height: 32 x 32 = 1024 pixels.
    halfSize.m[0] = halfSize.m[5] = 0.5f;
    const Mat4 none;
    // clang-format off
    const Case cases[] = {
        {"an indexed quad over the viewport", GL_TRIANGLES, square, quad, none, whole, nullptr, kWhole},
        {"a triangle strip over it", GL_TRIANGLE_STRIP, square, {}, none, whole, nullptr, kWhole},
        {"a fan over it", GL_TRIANGLE_FAN, fan, {}, none, whole, nullptr, kWhole},
        {"the transform shrinks it to a quarter", GL_TRIANGLE_STRIP, square, {}, halfSize, whole, nullptr,
         kWhole / 4},
        {"half off the right edge", GL_TRIANGLE_STRIP, rightHalfOff, {}, none, whole, nullptr, kWhole / 2},
        {"a diamond whose corners are all off the target", GL_TRIANGLE_FAN, diamond, {}, none, whole, nullptr,
         kWhole},
        {"wholly off the target", GL_TRIANGLE_STRIP, beyond, {}, none, whole, nullptr, 0},
        {"within a smaller viewport", GL_TRIANGLE_STRIP, square, {}, none, {16, 16, 32, 8}, nullptr, 256},
        {"within the scissor box", GL_TRIANGLE_STRIP, square, {}, none, whole, &box, 160},
        {"the scissor box partly outside the viewport", GL_TRIANGLE_STRIP, square, {}, none, {0, 0, 16, 16},
         &box, 8 * 10},
        {"a strip over the target three times over", GL_TRIANGLE_STRIP, squareTwice, {}, none, whole, nullptr,
         3 * kWhole},
        {"a degenerate triangle", GL_TRIANGLES, flat, {}, none, whole, nullptr, 0},
        {"a list's incomplete last triangle is not drawn", GL_TRIANGLES, fiveCorners, {}, none, whole,
         nullptr, kWhole / 2},
        {"a corner that is not a number spoils only its triangle", GL_TRIANGLES, oneNotANumber, {}, none,
         whole, nullptr, kWhole / 2},
        {"divided by w", GL_TRIANGLE_STRIP, atTwo, {}, zAsW(), whole, nullptr, kWhole},
        {"cut where it passes behind the eye", GL_TRIANGLE_FAN, receding, {}, zAsW(), whole, nullptr, kWhole},
        {"wholly behind the eye", GL_TRIANGLE_STRIP, behind, {}, zAsW(), whole, nullptr, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GL::viewport(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
        GL::setScissorTest(c.scissor != nullptr);
        // With the test off, a box left by an earlier case has no effect and need not be reset.
        if (c.scissor != nullptr)
        {
            GL::scissor(c.scissor->x, c.scissor->y, c.scissor->width, c.scissor->height);
        }
        // Drops the figures of the case before, so that the totals below belong to a single draw.
        WorkCounter::beginFrame(kSize, kSize);
        const bool indexed = !c.indices.empty();
        // The count is in indices when there are any and in vertices otherwise; the 0 before it is
        // the first index or vertex.
        WorkCounter::countDraw(
            c.mode, {c.positions.data(), sizeof(Vec3), 3}, indexed ? c.indices.data() : nullptr, 0,
            static_cast<GLsizei>(indexed ? c.indices.size() : c.positions.size()), c.positionToClip);
        EXPECT_EQ(frame().draws, 1);
        EXPECT_EQ(frame().pixels, c.pixels);
        EXPECT_EQ(frame().blendedPixels, 0);
    }
}

TEST_F(WorkCounterTest, PositionsAreReadWithTheirStrideAndFromTheFirstVertexOrIndex)
{
    // Two quads side by side in one interleaved array: the right one is drawn by vertices 4 to 7, or by the
    // second six of the indices.
    V3F_C4B_T2F vertices[8] = {};
    // The quads reach from -1 to -0.5 and from 0 to 0.5 over the full height. Each is 16 x 64 =
    // 1024 pixels, a quarter of the target.
    const float lefts[2] = {-1.0f, 0.0f};
    for (int q = 0; q < 2; ++q)
    {
        vertices[q * 4 + 0].vertices = at(lefts[q], -1);
        vertices[q * 4 + 1].vertices = at(lefts[q] + 0.5f, -1);
        vertices[q * 4 + 2].vertices = at(lefts[q], 1);
        vertices[q * 4 + 3].vertices = at(lefts[q] + 0.5f, 1);
    }
    // The pointer is that of the array itself, which works because the position comes first in the
    // vertex. The stride then steps over colour and texture coordinates.
    const DrawnPositions positions{vertices, sizeof(V3F_C4B_T2F), 3};
    WorkCounter::countDraw(GL_TRIANGLE_STRIP, positions, nullptr, 4, 4, Mat4());
    EXPECT_EQ(frame().pixels, kWhole / 4);

    GLushort indices[12];
    // Two quads give 12 indices; those from the seventh on name the vertices 4 to 7.
    fillQuadIndices(indices, 2);
    WorkCounter::beginFrame(kSize, kSize);
    WorkCounter::countDraw(GL_TRIANGLES, positions, indices, 6, 6, Mat4());
    EXPECT_EQ(frame().pixels, kWhole / 4);

    // Two floats a position, as draw nodes and the stencil's full-screen quad give them.
    const Vec2 flat[4] = {Vec2(-1, -1), Vec2(0, -1), Vec2(-1, 0), Vec2(0, 0)};
    WorkCounter::beginFrame(kSize, kSize);
    // The 2 is the number of floats in a position. The square from -1 to 0 on both axes covers 32
    // x 32 = 1024 pixels.
    WorkCounter::countDraw(GL_TRIANGLE_STRIP, {flat, sizeof(Vec2), 2}, nullptr, 0, 4, Mat4());
    EXPECT_EQ(frame().pixels, kWhole / 4);
}

TEST_F(WorkCounterTest, BlendingDrawsAreCountedAsBlendedAndOtherModesOnlyAsDraws)
{
    const Vec3 square[4] = {at(-1, -1), at(1, -1), at(-1, 1), at(1, 1)};
    const DrawnPositions positions{square, sizeof(Vec3), 3};
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(GL::isBlending());
    // Counted as blended by the factors in force at this moment; changing them afterwards does not
    // alter what was added.
    WorkCounter::countDraw(GL_TRIANGLE_STRIP, positions, nullptr, 0, 4, Mat4());
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(GL::isBlending());
    WorkCounter::countDraw(GL_TRIANGLE_STRIP, positions, nullptr, 0, 4, Mat4());
    // Forgetting the cached factors does not forget what GL does.
    GL::blendFunc(GL_ONE, GL_ONE);
    GL::invalidateStateCache();
    EXPECT_TRUE(GL::isBlending());
    WorkCounter::countDraw(GL_TRIANGLE_STRIP, positions, nullptr, 0, 4, Mat4());

    for (GLenum mode : {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP})
    {
        // Points and lines enclose no area, so these raise the number of draws but not the pixels.
        WorkCounter::countDraw(mode, positions, nullptr, 0, 4, Mat4());
    }
    // Vertices only GL holds.
    WorkCounter::countDraw(GL_TRIANGLES, {}, nullptr, 0, 6, Mat4());

    // Three strips, four line and point modes and one draw without positions make 3 + 4 + 1 = 8,
    // and the last two groups are the 5 without area.
    EXPECT_EQ(frame().draws, 8);
    EXPECT_EQ(frame().drawsWithoutArea, 5);
    EXPECT_EQ(frame().pixels, 3 * kWhole);
    // The first and the third strip were blended, the second was not.
    EXPECT_EQ(frame().blendedPixels, 2 * kWhole);
    // Pixels drawn over pixels of the target: 12288 / 4096 = 3.
    EXPECT_DOUBLE_EQ(frame().overdraw(), 3.0);
}

TEST_F(WorkCounterTest, CountingAllocatesNothing)
{
    // Cut by the window's sides and by the eye's plane: every path of the clipping.
    const Vec3 corners[4] = {Vec3(-3, -1, 1), Vec3(1, -3, 1), Vec3(-1, 3, -1), Vec3(3, 1, -1)};
    const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    Mat4 perspective;
    perspective.m[11] = 1.0f;
    perspective.m[15] = 0.0f;
    GL::setScissorTest(true);
    GL::scissor(4, 4, 40, 40);
    // If allocations could not be counted, the 0 expected at the end would prove nothing.
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    // Counting begins here, after the set-up, and goes on until the count is read on the last
    // line.
    qxtest::AllocationCounter counter;
    for (GLenum mode : {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINES})
    {
        // Under the identity w is 1 throughout, so just the sides cut. In the second call w is z,
        // which is -1 for the last two corners, and the plane of the eye cuts as well.
        WorkCounter::countDraw(mode, {corners, sizeof(Vec3), 3}, indices, 0, 6, Mat4());
        WorkCounter::countDraw(mode, {corners, sizeof(Vec3), 3}, nullptr, 0, 4, perspective);
    }
    WorkCounter::countClear(GL_COLOR_BUFFER_BIT);
    WorkCounter::beginFrame(kSize, kSize);
    EXPECT_EQ(counter.count(), 0);
}

// A clear reaches the whole framebuffer, or the scissor box within it: the viewport plays no part.
TEST_F(WorkCounterTest, ClearsCountTheirColourPixelsWithinTheScissorBox)
{
    struct Case
    {
        const char* name;
        GLbitfield mask;
        GL::PixelRect viewport;
        bool scissored;
        GL::PixelRect scissor;
        int framebufferWidth; // 0: the frame's target
        int framebufferHeight;
        // Colour pixels alone: a clear of depth by itself raises the number of clears and leaves
        // this at 0.
        int64_t pixels;
    };
    constexpr GLbitfield kColour = GL_COLOR_BUFFER_BIT;
    const GL::PixelRect window{0, 0, kSize, kSize};
    const std::vector<Case> cases = {
        {"colour and depth", kColour | GL_DEPTH_BUFFER_BIT, window, false, {}, 0, 0, kWhole},
        {"depth alone", GL_DEPTH_BUFFER_BIT, window, false, {}, 0, 0, 0},
        {"in a scissor box", kColour, window, true, {0, 0, 10, 20}, 0, 0, 200},
        {"beside a smaller viewport", kColour, {8, 8, 16, 16}, false, {}, 0, 0, kWhole},
        // Outside the viewport, partly outside the framebuffer.
        {"in a scissor box elsewhere", kColour, {0, 0, 16, 16}, true, {40, 50, 40, 40}, 0, 0, 24 * 14},
        {"of another framebuffer", kColour, {0, 0, 4, 4}, false, {}, 16, 8, 128},
        {"in a scissor box of another framebuffer", kColour, {0, 0, 16, 8}, true, {10, 0, 20, 20}, 16, 8, 48},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkCounter::beginFrame(kSize, kSize);
        GL::viewport(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
        GL::setScissorTest(c.scissored);
        // The cases without a scissor test set an empty box here, which must then have no effect:
        // the first still expects 4096 pixels.
        GL::scissor(c.scissor.x, c.scissor.y, c.scissor.width, c.scissor.height);
        // Without a size the clear is measured against the frame's target, otherwise against the
        // size given. The box at (40, 50) keeps 64 - 40 = 24 columns and 64 - 50 = 14 rows of the
        // target; the one at x = 10 keeps 6 columns and 8 rows of a 16 x 8 framebuffer, 48 pixels.
        if (c.framebufferWidth == 0)
        {
            WorkCounter::countClear(c.mask);
        }
        else
        {
            WorkCounter::countClear(c.mask, c.framebufferWidth, c.framebufferHeight);
        }
        EXPECT_EQ(frame().clears, 1);
        EXPECT_EQ(frame().clearedPixels, c.pixels);
        EXPECT_EQ(frame().draws, 0);
    }
    // The last case left a scissor box in force, which would cut the clears that follow.
    GL::setScissorTest(false);
    GL::viewport(0, 0, kSize, kSize);
    WorkCounter::beginFrame(kSize, kSize);
    WorkCounter::countClear(GL_COLOR_BUFFER_BIT);
    WorkCounter::countClear(GL_COLOR_BUFFER_BIT);
    WorkCounter::countClear(GL_DEPTH_BUFFER_BIT);
    // The depth clear counts here but adds no pixels, so the total is that of two colour clears,
    // 8192.
    EXPECT_EQ(frame().clears, 3);
    EXPECT_EQ(frame().clearedPixels, 2 * kWhole);

    // Off, nothing is counted; a new frame starts from nothing.
    WorkCounter::setCounting(false);
    WorkCounter::countClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(frame().clears, 3);
    EXPECT_EQ(frame().clearedPixels, 2 * kWhole);
    // Counting is still off at this point, so starting a frame resets the figures and takes the
    // new size regardless of the switch.
    WorkCounter::beginFrame(32, 16);
    EXPECT_EQ(frame().clears, 0);
    EXPECT_EQ(frame().targetWidth, 32);
    EXPECT_EQ(frame().targetHeight, 16);
}

// The renderer's batches and an atlas count at their draws, through the transform their program was given.
TEST_F(WorkCounterTest, BatchedQuadsAndAnAtlasCountWhatTheyDraw)
{
    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    renderer->setFlushInterval(0);
    GLProgramState* sprite =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(sprite, nullptr);
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                               255, 255, 255, 255, 255, 255, 255, 255};
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(
        texture->initWithData(white, sizeof(white), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));

    auto quadAt = [](float left, float bottom, float right, float top)
    {
        V3F_C4B_T2F_Quad quad{};
        quad.bl.vertices = at(left, bottom);
        quad.br.vertices = at(right, bottom);
        quad.tl.vertices = at(left, top);
        quad.tr.vertices = at(right, top);
        return quad;
    };
    // An opaque quad on the left half, a blended one half off the top right; then a triangle list.
    V3F_C4B_T2F_Quad quads[2] = {quadAt(-1, -1, 0, 1), quadAt(0, 0, 1, 2)};
    // On the target the first quad covers 32 x 64 = 2048 pixels. The second reaches up to y = 2,
    // is cut at y = 1 and leaves 32 x 32 = 1024.
    QuadCommand opaque, blended;
    opaque.init(0.0f, texture->getName(), sprite, BlendFunc::DISABLE, &quads[0], 1, Mat4::IDENTITY);
    blended.init(0.0f, texture->getName(), sprite, BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1,
                 Mat4::IDENTITY);
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    V3F_C4B_T2F_Quad bottomRight = quadAt(0, -1, 1, 0);
    TrianglesCommand triangles;
    // The quad's memory is passed as a plain run of four vertices, so the pointer has to be to tl,
    // the first of them.
    triangles.init(0.0f, texture->getName(), sprite, BlendFunc::DISABLE, {&bottomRight.tl, indices, 4, 6},
                   Mat4::IDENTITY);
    // Commands, quads and indices are locals of this test and stay alive until render() has drawn
    // them.
    renderer->addCommand(&opaque);
    renderer->addCommand(&blended);
    renderer->addCommand(&triangles);
    renderer->render();
    // The blend function changes from each command to the next, so none of the three can share a
    // draw with its neighbour.
    EXPECT_EQ(frame().draws, 3);
    EXPECT_EQ(frame().pixels, kWhole / 2 + kWhole / 4 + kWhole / 4);
    EXPECT_EQ(frame().blendedPixels, kWhole / 4);

    // A new frame keeps the atlas's draw apart from the three above.
    WorkCounter::beginFrame(kSize, kSize);
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 2);
    ASSERT_NE(atlas, nullptr);
    atlas->updateQuad(&quads[0], 0);
    atlas->updateQuad(&quads[1], 1);
    // The atlas's draw takes no matrix, so the program has to be given one beforehand; the counter
    // uses that same transform.
    sprite->apply(Mat4::IDENTITY);
    GL::blendFunc(GL_ONE, GL_ZERO);
    // One quad, starting at index 1. The quad at index 0 would have counted half the target, not a
    // quarter.
    atlas->drawNumberOfQuads(1, 1);
    EXPECT_EQ(frame().draws, 1);
    EXPECT_EQ(frame().pixels, kWhole / 4);
    texture->release();
}
