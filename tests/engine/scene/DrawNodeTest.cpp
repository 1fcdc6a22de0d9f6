/*
 * Checks a DrawNode from two sides: the vertices it stores when a shape is added, and what reaches
 * the screen once frames are run in a 160 x 160 headless window. Counts and capacities can be read
 * as soon as a draw call returns, but pixels, batch counts and dirty flags only mean something
 * after stepFrames, so tests add shapes first, then show the node, then read back. Two small probe
 * nodes queue custom commands to run GL code in the middle of a frame. Tests that alter shared
 * state, such as the vertex array function or the draw colour, set it again before they end.
 */
#include "engine/scene/DrawNode.h"
#include "engine/director/Director.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace engine;
using qxtest::PixelNear;

namespace
{

const PlatformHost::Pixel kBlack{0, 0, 0, 255};
const PlatformHost::Pixel kRed{255, 0, 0, 255};
const PlatformHost::Pixel kGreen{0, 255, 0, 255};
const PlatformHost::Pixel kBlue{0, 0, 255, 255};

const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);
const Color4F kBlueF(0, 0, 1, 1);

class DrawNodeTest : public qxtest::HeadlessAppTest
{
protected:
    DrawNodeTest() : qxtest::HeadlessAppTest(160, 160) {}

    // A running scene holding the node; one frame drawn.
    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
    }

    // Both numbers describe the latest frame and are no running total: after a clear() and one
    // more frame, tests expect 0 batches again.
    int64_t batches() const { return Director::getInstance()->getRenderer()->getDrawnBatches(); }
    int64_t vertices() const { return Director::getInstance()->getRenderer()->getDrawnVertices(); }
};

TEST_F(DrawNodeTest, NewNodeQueuesNothingAndOneDotQueuesSixVertices)
{
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
    // These are the capacities before any shape is added. The growth test further down builds its
    // sums on the 512.
    EXPECT_EQ(node->getTriangleVertexCapacity(), 512);
    EXPECT_EQ(node->getPointCapacity(), 64);
    EXPECT_EQ(node->getLineVertexCapacity(), 256);
    show(node);
    EXPECT_EQ(batches(), 0);
    EXPECT_EQ(vertices(), 0);

    // Adding to a node that is already in the running scene must show up in the next frame. A dot
    // is a square of two triangles, hence the six vertices.
    node->drawDot(Vec2(80, 80), 10, kRedF);
    app->stepFrames(1);
    EXPECT_EQ(batches(), 1);
    EXPECT_EQ(vertices(), 6);
}

TEST_F(DrawNodeTest, DotIsARoundDiscInItsColourMovedWithTheNode)
{
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(60, 80), 20, kRedF);
    // The node's offset is added to the dot's own centre: 60 + 20 puts it at x = 80, covering 60
    // to 100.
    node->setPosition(Vec2(20, 0));
    show(node);

    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kRed));
    // 17 is just inside the radius of 20. The corner probe below uses 17 on both axes, which is
    // about 24 from the centre, so a plain square would fail there.
    EXPECT_TRUE(PixelNear(app->pixelAt(80 + 17, 80), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80 - 17), kRed));
    // Inside the square the dot is drawn on, but outside the disc.
    EXPECT_TRUE(PixelNear(app->pixelAt(80 + 17, 80 + 17), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(80 + 25, 80), kBlack));
    // Where the dot would be without the node's position.
    EXPECT_TRUE(PixelNear(app->pixelAt(60 - 17, 80), kBlack));
}

TEST_F(DrawNodeTest, TranslucentDotBlendsAsPremultipliedColour)
{
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(80, 80), 20, Color4F(1, 0, 0, 0.5f));
    show(node);
    // Half of 255 is about 127. Skipping the alpha would give 255 and applying it twice about 64,
    // both far outside the tolerance of 4.
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), PlatformHost::Pixel{127, 0, 0, 255}, 4));
}

TEST_F(DrawNodeTest, DotOfRadiusZeroStoresSixVerticesAtTheCentreAndShowsNothing)
{
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(80, 80), 0, kRedF);
    // Asserted, not just expected, because the loop below reads six entries from the vertex array.
    ASSERT_EQ(node->getTriangleVertexCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(node->getTriangleVertices()[i].vertices, Vec2(80, 80));
    }
    show(node);
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlack));
}

TEST_F(DrawNodeTest, FilledPolygonColoursItsInsideOnly)
{
    DrawNode* node = DrawNode::create();
    const Vec2 square[] = {Vec2(40, 40), Vec2(120, 40), Vec2(120, 120), Vec2(40, 120)};
    // A fan over four points gives 4 - 2 = 2 triangles, six vertices. With width 0 the blue border
    // colour must not appear in the count or on screen.
    node->drawPolygon(square, 4, kGreenF, 0, kBlueF);
    EXPECT_EQ(node->getTriangleVertexCount(), 6);
    show(node);

    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kGreen));
    // One pixel inside the lower left corner, so a fill that was shrunk or shifted would be
    // noticed.
    EXPECT_TRUE(PixelNear(app->pixelAt(41, 41), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(118, 118), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(30, 80), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 130), kBlack));
}

TEST_F(DrawNodeTest, PolygonBorderIsABandCentredOnTheOutline)
{
    DrawNode* node = DrawNode::create();
    const Vec2 square[] = {Vec2(40, 40), Vec2(120, 40), Vec2(120, 120), Vec2(40, 120)};
    node->drawPolygon(square, 4, kGreenF, 4, kBlueF);
    // The fill takes n - 2 triangles and the border two for each edge, 3n - 2 together. For four
    // points that is 2 + 8 = 10 triangles, 30 vertices.
    EXPECT_EQ(node->getTriangleVertexCount(), 3 * (3 * 4 - 2));
    show(node);

    // Band of width 8 around x = 40: from 36 to 44.
    EXPECT_TRUE(PixelNear(app->pixelAt(37, 80), kBlue));
    // 42 lies inside the outline, where the fill also reaches, so blue here shows that the border
    // covers the fill.
    EXPECT_TRUE(PixelNear(app->pixelAt(42, 80), kBlue));
    // The same band on the top edge: around y = 120 it runs from 116 to 124.
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 118), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kGreen));
    // Just past the band's inner edge at 44 the fill shows again, and 33 is just short of its
    // outer edge at 36.
    EXPECT_TRUE(PixelNear(app->pixelAt(46, 80), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(33, 80), kBlack));
    // The miter fills the corner.
    EXPECT_TRUE(PixelNear(app->pixelAt(37, 37), kBlue));
}

TEST_F(DrawNodeTest, PolygonWithoutVisibleBorderStoresOnlyTheFill)
{
    struct Case
    {
        float width;
        Color4F border;
        int expected;
    };
    // A zero width, a negative width and a border of alpha 0 each leave the 6 vertices of the
    // fill. The last row is the contrast: a visible border adds 8 triangles, 6 + 24 = 30.
    const Case cases[] = {
        {0.0f, kBlueF, 6},
        {-2.0f, kBlueF, 6},
        {3.0f, Color4F(0, 0, 1, 0), 6},
        {3.0f, kBlueF, 30},
    };
    const Vec2 square[] = {Vec2(40, 40), Vec2(120, 40), Vec2(120, 120), Vec2(40, 120)};
    for (const Case& c : cases)
    {
        // A fresh node for each case, because shapes add up in a node and the counts would
        // otherwise run together.
        DrawNode* node = DrawNode::create();
        node->drawPolygon(square, 4, kGreenF, c.width, c.border);
        EXPECT_EQ(node->getTriangleVertexCount(), c.expected)
            << "width " << c.width << " alpha " << c.border.a;
    }
}

TEST_F(DrawNodeTest, PolygonOfFewerThanThreePointsIsRefused)
{
    DrawNode* node = DrawNode::create();
    const Vec2 two[] = {Vec2(10, 10), Vec2(50, 50)};
    // The border is visible in these calls, so a count of 0 shows that the whole call was refused
    // and not merely a fill without area.
    node->drawPolygon(two, 2, kGreenF, 2, kBlueF);
    node->drawPolygon(two, -5, kGreenF, 2, kBlueF);
    // The count of 4 is valid here, so the null pointer alone has to cause the refusal.
    node->drawPolygon(nullptr, 4, kGreenF, 2, kBlueF);
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
}

TEST_F(DrawNodeTest, DegenerateOutlinesGiveFiniteVertices)
{
    // A repeated point and an edge that turns straight back would divide by zero in the miter.
    const std::vector<std::vector<Vec2>> shapes = {
        {Vec2(10, 10), Vec2(10, 10), Vec2(50, 10), Vec2(50, 50)},
        {Vec2(10, 10), Vec2(50, 10), Vec2(10, 10)},
        {Vec2(20, 20), Vec2(20, 20), Vec2(20, 20)},
    };
    for (const auto& shape : shapes)
    {
        DrawNode* node = DrawNode::create();
        node->drawPolygon(shape.data(), static_cast<int>(shape.size()), kGreenF, 2, kBlueF);
        // Without this the loop below could pass by having nothing to look at: degenerate outlines
        // must still store vertices, unlike the refused calls in the test before.
        ASSERT_GT(node->getTriangleVertexCount(), 0);
        for (int i = 0; i < node->getTriangleVertexCount(); ++i)
        {
            const TexturedVertex2D& v = node->getTriangleVertices()[i];
            EXPECT_TRUE(std::isfinite(v.vertices.x) && std::isfinite(v.vertices.y)) << "vertex " << i;
            EXPECT_TRUE(std::isfinite(v.texCoords.u) && std::isfinite(v.texCoords.v)) << "vertex " << i;
        }
    }
}

TEST_F(DrawNodeTest, TriangleBufferGrowsByTheLargerOfItsCapacityAndTheRequest)
{
    // 202 points without a border: 200 triangles, 600 vertices in one request.
    std::vector<Vec2> ring;
    for (int i = 0; i < 202; ++i)
    {
        // Steps of 1/202 of a full turn, so the last point stops one step short of the first and
        // no point is repeated.
        const float angle = static_cast<float>(i) * 6.2831853f / 202.0f;
        ring.emplace_back(80 + 50 * std::cos(angle), 80 + 50 * std::sin(angle));
    }
    DrawNode* node = DrawNode::create();
    node->drawPolygon(ring.data(), 202, kGreenF, 0, kBlueF);
    EXPECT_EQ(node->getTriangleVertexCount(), 600);
    // The request of 600 is larger than the capacity of 512, so the buffer grows by the request:
    // 512 + 600 = 1112.
    EXPECT_EQ(node->getTriangleVertexCapacity(), 1112);

    // Small appends double it.
    DrawNode* dots = DrawNode::create();
    // 85 dots take 510 vertices and still fit in 512. The 86th needs 516, and since 6 is less than
    // the capacity, the buffer grows by 512 to 1024, which holds the remaining dots too.
    for (int i = 0; i < 100; ++i)
    {
        dots->drawDot(Vec2(5.0f + static_cast<float>(i % 10) * 15, 5.0f + static_cast<float>(i / 10) * 15), 3,
                      kRedF);
    }
    EXPECT_EQ(dots->getTriangleVertexCount(), 600);
    EXPECT_EQ(dots->getTriangleVertexCapacity(), 1024);

    // Both draw in full after growing: the GL buffer follows the new capacity.
    Scene* scene = Scene::create();
    scene->addChild(dots);
    Director::getInstance()->runWithScene(scene);
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(app->pixelAt(5, 5), kRed));
    // The last dot sits at (140, 140) and owns vertices 594 to 599, beyond the first capacity of
    // 512, so it shows only if the grown part was uploaded.
    EXPECT_TRUE(PixelNear(app->pixelAt(5 + 9 * 15, 5 + 9 * 15), kRed));
    EXPECT_EQ(vertices(), 600);
}

TEST_F(DrawNodeTest, ClearEmptiesAndTheNextShapeIsUploadedAgain)
{
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(40, 40), 10, kRedF);
    show(node);
    // Drawing a frame uploads the vertices and resets the flag; the shape added after clear() has
    // to set it again.
    EXPECT_FALSE(node->isTriangleBufferDirty());
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kRed));

    node->clear();
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
    // clear() drops the vertices but keeps the storage, so a node that is refilled often need not
    // allocate again.
    EXPECT_EQ(node->getTriangleVertexCapacity(), 512);
    app->stepFrames(1);
    EXPECT_EQ(batches(), 0);
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kBlack));

    node->drawDot(Vec2(120, 120), 10, kGreenF);
    EXPECT_TRUE(node->isTriangleBufferDirty());
    app->stepFrames(1);
    EXPECT_FALSE(node->isTriangleBufferDirty());
    EXPECT_TRUE(PixelNear(app->pixelAt(120, 120), kGreen));
    // The first dot must not come back with the new upload.
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kBlack));
}

TEST_F(DrawNodeTest, SegmentIsABandWithRoundCaps)
{
    DrawNode* node = DrawNode::create();
    // The 6 is a radius, not a full width: the band covers y from 74 to 86, which is why 84 is lit
    // and 90 is not.
    node->drawSegment(Vec2(40, 80), Vec2(120, 80), 6, kBlueF);
    EXPECT_EQ(node->getTriangleVertexCount(), 18);
    show(node);

    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 84), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 90), kBlack));
    // Caps reach the radius beyond the ends, rounded.
    EXPECT_TRUE(PixelNear(app->pixelAt(36, 80), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(124, 80), kBlue));
    // Five pixels out from the end at (40, 80) on both axes is about 7.1 away, outside the radius
    // of 6. A square cap would cover this pixel.
    EXPECT_TRUE(PixelNear(app->pixelAt(35, 85), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(130, 80), kBlack));
}

TEST_F(DrawNodeTest, PointsAndLinesDrawThroughTheirOwnCommands)
{
    DrawNode* node = DrawNode::create();
    // The half coordinates are pixel centres. On a whole coordinate a point or line lies on the
    // border between two pixels, and which of them is lit would depend on rasterisation.
    node->drawPoint(Vec2(20.5f, 20.5f), 6, kGreenF);
    node->drawLine(Vec2(10, 140.5f), Vec2(150, 140.5f), kRedF);
    node->drawDot(Vec2(80, 80), 10, kBlueF);
    EXPECT_EQ(node->getPointCount(), 1);
    EXPECT_EQ(node->getLineVertexCount(), 2);
    show(node);

    // Triangles, points and lines each make one batch, with 6, 1 and 2 vertices.
    EXPECT_EQ(batches(), 3);
    EXPECT_EQ(vertices(), 6 + 1 + 2);
    EXPECT_TRUE(PixelNear(app->pixelAt(20, 20), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 140), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 130), kBlack));

    // One clear() has to empty all three kinds, or a batch would remain.
    node->clear();
    app->stepFrames(1);
    EXPECT_EQ(batches(), 0);
    EXPECT_TRUE(PixelNear(app->pixelAt(20, 20), kBlack));
}

TEST_F(DrawNodeTest, DrawsWithoutVertexArrayObjects)
{
    // A driver without the extension: the node binds its buffers and pointers on each draw instead.
    GL::bindVAO(0);
    const auto savedBind = glext::bindVertexArray;
    // With the function pointer null, useVertexArrayObjects() reports false. The array was unbound
    // beforehand, while the function could still be called.
    glext::bindVertexArray = nullptr;
    ASSERT_FALSE(glext::useVertexArrayObjects());

    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(40, 40), 10, kRedF);
    node->drawPoint(Vec2(120.5f, 40.5f), 6, kGreenF);
    node->drawLine(Vec2(10, 140.5f), Vec2(150, 140.5f), kBlueF);
    show(node);
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(120, 40), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 140), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlack));

    // The node leaves the running scene while the function is still missing, so no later frame
    // draws it with the function back in place.
    Director::getInstance()->replaceScene(Scene::create());
    app->stepFrames(2);
    glext::bindVertexArray = savedBind;
}

// Runs its function inside the frame, drawn before nodes above it.
class FrameProbe : public Node
{
public:
    static FrameProbe* create(std::function<void()> function)
    {
        auto* probe = new FrameProbe();
        probe->_command.func = std::move(function);
        probe->autorelease();
        return probe;
    }

    void draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t /*flags*/) override
    {
        // Only queues the command. The function runs later, when the renderer works through its
        // queue, which places it between the GL calls of the nodes around it.
        _command.init(_globalZOrder);
        renderer->addCommand(&_command);
    }

private:
    // A member and not a local, because the renderer receives its address and uses it after draw()
    // has returned.
    CustomCommand _command;
};

// Without vertex array objects the element buffer binding is everyone's: the renderer's batches leave theirs
// bound. A node's indices must not be read from whatever is bound.
TEST_F(DrawNodeTest, IndicesAreItsOwnWhateverElementBufferIsLeftBound)
{
    GL::bindVAO(0);
    const auto savedBind = glext::bindVertexArray;
    glext::bindVertexArray = nullptr;
    ASSERT_FALSE(glext::useVertexArrayObjects());

    GLuint stray = 0;
    glGenBuffers(1, &stray);
    // Every index is 0, so a draw that read this buffer would collapse its triangles onto vertex 0
    // and show nothing.
    const std::vector<GLushort> zeros(4096, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stray);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(zeros.size() * sizeof(GLushort)),
                 zeros.data(), GL_STATIC_DRAW);
    // Unbound for now; the probe binds it again inside the frame, at the moment that matters.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    Scene* scene = Scene::create();
    // Local order 0 against the node's 1 queues the probe first, so the stray buffer is bound just
    // before the dots are drawn.
    scene->addChild(FrameProbe::create([stray] { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stray); }), 0);
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(40, 40), 10, kRedF);
    node->drawDot(Vec2(120, 120), 10, kGreenF);
    scene->addChild(node, 1);
    Director::getInstance()->runWithScene(scene);
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 40), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(120, 120), kGreen));
    EXPECT_TRUE(PixelNear(app->pixelAt(80, 80), kBlack));

    // The probe's function binds the stray buffer on each frame, so its scene must be gone before
    // the buffer is deleted below.
    Director::getInstance()->replaceScene(Scene::create());
    app->stepFrames(2);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &stray);
    glext::bindVertexArray = savedBind;
}

// Calls drawPoly from inside the frame, where a debug drawing would.
class PolyProbe : public Node
{
public:
    static PolyProbe* create()
    {
        auto* probe = new PolyProbe();
        probe->autorelease();
        return probe;
    }

    // Read when the command runs, not when it is queued or built, so a test can switch it between
    // two frames.
    bool closed = false;

    void draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t /*flags*/) override
    {
        _command.init(_globalZOrder);
        renderer->addCommand(&_command);
    }

private:
    PolyProbe()
    {
        _command.func = [this]()
        {
            // Two edges of a right triangle, along the bottom and up the right side. Closing it
            // adds the diagonal, which passes through (80, 80).
            const Vec2 points[] = {Vec2(20, 20), Vec2(140, 20), Vec2(140, 140)};
            DrawPrimitives::drawPoly(points, 3, closed);
        };
    }

    CustomCommand _command;
};

// Looks at the 3 x 3 pixels around the point, because a one-pixel line on whole coordinates may be
// rasterised on either side. Only green is tested, which fits the colour the test below sets.
bool anyLit(qxtest::HeadlessApp& app, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            if (app.pixelAt(x + dx, y + dy).g > 128)
            {
                return true;
            }
        }
    }
    return false;
}

TEST_F(DrawNodeTest, DrawPolyDrawsAStripOrALoopInTheDrawColour)
{
    // The draw colour is shared by all users of DrawPrimitives, so the test sets it to white again
    // at its end.
    DrawPrimitives::setDrawColor4F(0, 1, 0, 1);
    PolyProbe* probe = PolyProbe::create();
    show(probe);
    EXPECT_TRUE(anyLit(*app, 80, 20));
    EXPECT_TRUE(anyLit(*app, 140, 80));
    // The closing diagonal only when closed.
    EXPECT_FALSE(anyLit(*app, 80, 80));
    EXPECT_EQ(vertices(), 3);

    probe->closed = true;
    app->stepFrames(1);
    EXPECT_TRUE(anyLit(*app, 80, 80));
    EXPECT_EQ(batches(), 1);

    // Freed, it takes its program again on the next draw.
    DrawPrimitives::free();
    app->stepFrames(1);
    EXPECT_TRUE(anyLit(*app, 80, 80));
    DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
}

} // namespace

// A grid of dots far larger than the view hands the driver only the dots that can show: in one indexed draw
// up to 16-bit vertex numbers, in runs beyond. What shows is what the whole grid draws, wherever it is moved.
TEST_F(DrawNodeTest, LargeGridDrawsOnlyWhatCanShowAndFollowsTheNode)
{
    struct Case
    {
        const char* name;
        int columns;
        int rows;
    };
    // 100 x 100 dots: 60,000 vertices, one indexed draw. 110 x 100: 66,000, past 16-bit indices.
    for (const Case& c : {Case{"indexed", 100, 100}, Case{"runs", 110, 100}})
    {
        SCOPED_TRACE(c.name);
        DrawNode* grid = DrawNode::create();
        for (int y = 0; y < c.rows; ++y)
        {
            for (int x = 0; x < c.columns; ++x)
            {
                // Dots stand 20 apart with radius 4, so there is black between them. Colours
                // alternate by the parity of x + y, which lets a pixel tell a dot from its direct
                // neighbours.
                grid->drawDot(
                    Vec2(10.0f + 20.0f * static_cast<float>(x), 10.0f + 20.0f * static_cast<float>(y)), 4,
                    (x + y) % 2 == 0 ? kRedF : kGreenF);
            }
        }
        // The node still stores the whole grid; only what is handed to the driver shrinks.
        ASSERT_EQ(grid->getTriangleVertexCount(), c.columns * c.rows * 6);
        show(grid);
        // 8 x 8 dots in the 160 x 160 view, each 6 vertices: nothing like the whole grid.
        EXPECT_GE(vertices(), 8 * 8 * 6);
        // Room for one extra dot on each side of the eight, 600 vertices in all, in case the
        // choice of dots is slightly generous.
        EXPECT_LE(vertices(), 10 * 10 * 6);
        EXPECT_TRUE(PixelNear(app->pixelAt(10, 10), kRed));
        EXPECT_TRUE(PixelNear(app->pixelAt(30, 10), kGreen));
        EXPECT_TRUE(PixelNear(app->pixelAt(20, 20), kBlack));

        // Moved far to the lower left: dots from the grid's middle come in, in their own colours; dot
        // (62, 62) lands at 10 + 62 * 20 - 1230 = 20 on both axes.
        grid->setPosition(Vec2(-1230.0f, -1230.0f));
        app->stepFrames(1);
        // Dots 61 to 69 now have their centres at 0 to 160, nine on each axis, or 9 * 9 * 6 = 486
        // vertices. Moving the node changes no stored vertex, so the choice must follow the
        // transform.
        EXPECT_LE(vertices(), 10 * 10 * 6);
        EXPECT_TRUE(PixelNear(app->pixelAt(20, 20), kRed));
        // Dot (63, 62) has an odd sum and is green. A choice that was off by one dot would swap
        // the two colours.
        EXPECT_TRUE(PixelNear(app->pixelAt(40, 20), kGreen));
        EXPECT_TRUE(PixelNear(app->pixelAt(30, 30), kBlack));
    }
}
