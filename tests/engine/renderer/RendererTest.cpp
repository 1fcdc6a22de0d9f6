/*
 * Renders small frames and checks them in two ways: by the recorded GL calls, which show how
 * commands were batched, and by pixels read back, which show that the right thing was drawn. A
 * test fills commands, adds them to a renderer, calls render() and compares draw sizes, where a
 * quad counts as six indices. Commands are added by pointer and run in render(), so they and what
 * their functions capture must live until then. On the 64-pixel surface, clip coordinate x lands
 * at pixel (x + 1) * 32.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Shaders.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TrianglesCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace
{

// A quad in clip coordinates (the test projection is the identity).
V3F_C4B_T2F_Quad makeQuad(float left, float bottom, float right, float top)
{
    V3F_C4B_T2F_Quad quad;
    const Color4B white(255, 255, 255, 255);
    // Texture rows count from the top here: the top corners get v = 0 and the bottom ones v = 1.
    quad.tl = {Vec3(left, top, 0.0f), white, Tex2F(0.0f, 0.0f)};
    quad.bl = {Vec3(left, bottom, 0.0f), white, Tex2F(0.0f, 1.0f)};
    quad.tr = {Vec3(right, top, 0.0f), white, Tex2F(1.0f, 0.0f)};
    quad.br = {Vec3(right, bottom, 0.0f), white, Tex2F(1.0f, 1.0f)};
    return quad;
}

// The caller owns the returned texture and must release it. All four texels are alike, so neither
// filtering nor texture coordinates can change the colour a test reads. The check inside is an
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    const uint8_t pixels[16] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
    auto* texture = new Texture2D();
    EXPECT_TRUE(
        texture->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    return texture;
}

class RendererTest : public ::testing::Test
{
protected:
    // The context must exist before the renderer and the textures make GL objects. The log is
    // reset last, so that uploads and the clear done here do not show up in a test's counts.
    void SetUp() override
    {
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        // Whole batches here; the slices a software driver gets have their own test.
        startFlushInterval = renderer->getFlushInterval();
        // With slicing off, a batch gives one entry in drawElements. The default is saved
        // beforehand because the slicing test checks it.
        renderer->setFlushInterval(0);
        spriteState = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(spriteState, nullptr);
        red = solidTexture(255, 0, 0);
        green = solidTexture(0, 255, 0);
        qxtest::RenderTestContext::clear();
        qxtest::glCalls().reset();
    }

    void TearDown() override
    {
        renderer.reset();
        red->release();
        green->release();
    }

    // Commands set up with the defaults differ in their quads alone and so share one material. A
    // test that wants a batch to break passes another texture or state.
    void initSprite(QuadCommand& command, V3F_C4B_T2F_Quad* quads, int64_t count, float order = 0.0f,
                    Texture2D* texture = nullptr, GLProgramState* state = nullptr)
    {
        command.init(order, (texture != nullptr ? texture : red)->getName(),
                     state != nullptr ? state : spriteState, BlendFunc::ALPHA_PREMULTIPLIED, quads, count,
                     Mat4::IDENTITY);
    }

    // A renderer of the fixture's own, not the Director's, so that queues, statistics and flush
    // interval start anew for each test.
    std::unique_ptr<Renderer> renderer;
    int startFlushInterval = 0;
    GLProgramState* spriteState = nullptr;
    Texture2D* red = nullptr;
    Texture2D* green = nullptr;
};

} // namespace

TEST_F(RendererTest, GlobalOrdersSortWithinTheQueue)
{
    std::string drawn;
    CustomCommand commands[5];
    const struct
    {
        char name;
        float order;
    } table[] = {{'A', 0.0f}, {'B', 2.0f}, {'C', -1.0f}, {'D', 0.0f}, {'E', -3.0f}};
    for (int i = 0; i < 5; ++i)
    {
        commands[i].init(table[i].order);
        const char name = table[i].name;
        // The name is captured by value because the function runs in render(), after the loop's
        // variables are gone.
        commands[i].func = [&drawn, name] { drawn += name; };
        renderer->addCommand(&commands[i]);
    }
    renderer->render();
    // Negative orders come first (E at -3, C at -1), then order 0 and last B at 2. A and D are
    // both 0 and keep the order in which they were added, so the sort must be stable for them.
    EXPECT_EQ(drawn, "ECADB");

    // Everything was emptied: a second frame draws nothing.
    drawn.clear();
    renderer->render();
    EXPECT_EQ(drawn, "");
}

TEST_F(RendererTest, QuadsOfOneMaterialShareOneDraw)
{
    V3F_C4B_T2F_Quad quads[3] = {makeQuad(-1, -1, -0.5f, 1), makeQuad(-0.5f, -1, 0, 1),
                                 makeQuad(0, -1, 0.5f, 1)};
    QuadCommand a, b, c;
    initSprite(a, &quads[0], 1);
    initSprite(b, &quads[1], 1);
    initSprite(c, &quads[2], 1);
    EXPECT_NE(a.getMaterialID(), 0u);
    EXPECT_EQ(a.getMaterialID(), c.getMaterialID());

    for (QuadCommand* command : {&a, &b, &c})
    {
        renderer->addCommand(command);
    }
    renderer->render();
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({18}));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // The figure counts indices, not corners: three quads give 18, not 12.
    EXPECT_EQ(renderer->getDrawnVertices(), 18);

    const qxtest::Rgba8 inside = qxtest::RenderTestContext::pixelAt(8, 32);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    // The quads reach from x = -1 to 0.5, which is pixels 0 to 47. Pixel 56 therefore still shows
    // the clear colour.
    const qxtest::Rgba8 outside = qxtest::RenderTestContext::pixelAt(56, 32);
    EXPECT_EQ(outside.r, 0);
}

// White sprite runs draw with the texture-only program; where that program does not build (a driver that
// refuses its source), they draw with the sprites' own, which a frame drawn in part still takes for the
// sprite program (its opaque pictures hide what is below).
TEST_F(RendererTest, WhiteRunsKeepTheSpriteProgramWhereTheTextureOnlyOneDoesNotBuild)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* textureOnly = programs->getBuiltInGLProgram(GLProgramCache::kShaderType_PositionTexture_noMVP);
    ASSERT_NE(textureOnly, nullptr);
    // Leaves no program current before this one is rebuilt in place, so the next draw has to bind
    // its program afresh.
    GL::useProgram(0);
    // This spoils the very object held in the shared cache, not a copy. It must be loaded again
    // before the test ends, or later tests would get the broken program.
    EXPECT_FALSE(textureOnly->initWithByteArrays(shaders::positionTextureNoMvpVert, "void main() { oops }"));
    EXPECT_FALSE(textureOnly->link());

    V3F_C4B_T2F_Quad quad = makeQuad(-1, -1, 0, 1);
    QuadCommand command;
    initSprite(command, &quad, 1);
    renderer->addCommand(&command);
    renderer->render();
    const qxtest::Rgba8 inside = qxtest::RenderTestContext::pixelAt(8, 32);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.a, 255);
    // Red pixels alone would not tell which program drew them; this asks whether the command still
    // counts as drawn with the sprite program.
    EXPECT_TRUE(renderer->drawsWithSpriteProgram(&command));

    // Built again for whatever runs next in this process.
    EXPECT_TRUE(
        programs->loadDefaultGLProgram(textureOnly, GLProgramCache::kShaderType_PositionTexture_noMVP));
    GL::useProgram(0);
}

TEST_F(RendererTest, CustomCommandSplitsTheBatch)
{
    V3F_C4B_T2F_Quad quads[3] = {makeQuad(-1, -1, 0, 1), makeQuad(-1, -1, 0, 1), makeQuad(-1, -1, 0, 1)};
    QuadCommand a, b, c;
    initSprite(a, &quads[0], 1);
    initSprite(b, &quads[1], 1);
    initSprite(c, &quads[2], 1);
    CustomCommand custom;
    custom.init(0.0f);
    // A value the draw count cannot reach here, so a function that was never called would be
    // noticed.
    size_t drawsBeforeCustom = 99;
    custom.func = [&] { drawsBeforeCustom = qxtest::glCalls().drawElements.size(); };

    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->addCommand(&custom);
    renderer->addCommand(&c);
    renderer->render();
    // The first two quads share a draw of 12 indices. The third has the same material but must not
    // join them, or it would be drawn ahead of the custom command added before it.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({12, 6}));
    // The open batch has to be drawn before the function runs, not merely before the next quad,
    // since the function may draw on top of it.
    EXPECT_EQ(drawsBeforeCustom, 1u);
}

TEST_F(RendererTest, BatchesNeverOverflowTheStagingArrays)
{
    const int64_t batch = Renderer::MAX_QUADS_PER_BATCH;
    // One quad more than a batch holds, so the last test command below cannot fit whole.
    std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(batch) + 1, makeQuad(-1, -1, 1, 1));

    // A command that would overflow the open batch starts a new one.
    QuadCommand full, one;
    initSprite(full, quads.data(), batch);
    initSprite(one, quads.data(), 1);
    renderer->addCommand(&full);
    renderer->addCommand(&one);
    renderer->render();
    // 98304 indices are 16384 quads of 6. Their 65536 corners are just as many as 16-bit indices
    // can address, so a batch cannot be made larger without changing the index type.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({98304, 6}));

    // One command larger than a batch is drawn in parts instead of writing past the arrays.
    qxtest::glCalls().reset();
    QuadCommand huge;
    initSprite(huge, quads.data(), batch + 1);
    renderer->addCommand(&huge);
    renderer->render();
    // The split falls at the batch limit: 16385 quads become 16384 and 1, with none lost.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({98304, 6}));
}

TEST_F(RendererTest, ASoftwareDriverGetsTheFrameInSlicesOfWholeTriangles)
{
    // The tests draw with llvmpipe without threads (LP_NUM_THREADS=0): no slices by default, where a
    // flush would only be one more pass over the frame's tiles.
    EXPECT_EQ(startFlushInterval, 0);
    renderer->setFlushInterval(1000);
    std::vector<V3F_C4B_T2F_Quad> quads(700, makeQuad(-1, -1, 1, 1));
    QuadCommand a, b;
    initSprite(a, quads.data(), 400);
    // The other texture forces a second batch, so the interval of 1000 triangles ends inside a
    // batch and not at its edge.
    initSprite(b, quads.data() + 400, 300, 0.0f, green);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->render();
    // 2,400 indices; 600 more make 1,000 triangles and the flush; then the other 1,200, from where the
    // first part stopped. Still two batches of the frame's figures.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({2400, 600, 1200}));
    // Offsets are in bytes and an index takes two: the second part starts at index 2400, byte
    // 4800, and the third at index 3000, byte 6000.
    EXPECT_EQ(qxtest::glCalls().drawElementsOffsets, std::vector<uintptr_t>({0, 2400 * 2, 3000 * 2}));
    // The first draw is 800 triangles and the second adds 200, so the one flush comes after draw
    // 2. The remaining 400 do not reach the interval.
    EXPECT_EQ(qxtest::glCalls().flushesAfterDraws, std::vector<size_t>({2}));
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), 4200);
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(32, 32).g, 255); // the green quads, all drawn

    // Each frame counts from its own start.
    qxtest::glCalls().reset();
    renderer->addCommand(&a);
    renderer->render();
    // These 800 triangles stay below the interval. Were the 400 left after the last flush carried
    // over, this draw would be cut after 600 triangles.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({2400}));
    EXPECT_TRUE(qxtest::glCalls().flushesAfterDraws.empty());
}

TEST_F(RendererTest, PerNodeUniformsKeepQuadsApart)
{
    GLProgram* program = new GLProgram();
    // The sources use u_PMatrix and u_Texture0 without declaring them; building the program
    // supplies the declarations. Only tint is the shader's own uniform.
    ASSERT_TRUE(program->initWithByteArrays(
        "attribute vec4 a_position; attribute vec2 a_texCoord; varying vec2 v_texCoord;"
        "void main() { gl_Position = u_PMatrix * a_position; v_texCoord = a_texCoord; }",
        "uniform vec4 tint; varying vec2 v_texCoord;"
        "void main() { gl_FragColor = texture2D(u_Texture0, v_texCoord) * tint; }"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    // Keeps the state for the whole test, in which two commands use it; the release at the end
    // matches.
    state->retain();
    // The built-in uniforms do not count here, otherwise this would be more than 1.
    EXPECT_EQ(state->getUniformCount(), 1);
    state->setUniformVec4("tint", Vec4(1, 1, 1, 1));

    V3F_C4B_T2F_Quad quads[2] = {makeQuad(-1, -1, 0, 1), makeQuad(0, -1, 1, 1)};
    QuadCommand a, b;
    initSprite(a, &quads[0], 1, 0.0f, red, state);
    initSprite(b, &quads[1], 1, 0.0f, red, state);
    // Material 0 keeps a quad out of shared batches. Values such as tint belong to a node's state
    // and not to its vertices, so merging quads could draw one with another's values.
    EXPECT_EQ(a.getMaterialID(), 0u);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->render();
    // Texture, blend and even the state are the same for both, yet each gets a draw of its own.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({6, 6}));
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(48, 32).r, 255);

    state->release();
    program->release();
}

TEST_F(RendererTest, MaterialIdFollowsProgramTextureAndBlendOnly)
{
    V3F_C4B_T2F_Quad quad = makeQuad(-1, -1, 1, 1);
    QuadCommand a, b;
    initSprite(a, &quad, 1);
    initSprite(b, &quad, 1);
    const uint32_t id = a.getMaterialID();

    Mat4 moved;
    moved.translate(5.0f, 0.0f, 0.0f);
    V3F_C4B_T2F_Quad other = quad;
    // Order, quad pointer and matrix all differ from the first init, and the id must not: these
    // are what quads of one batch may differ in.
    a.init(3.0f, red->getName(), spriteState, BlendFunc::ALPHA_PREMULTIPLIED, &other, 1, moved);
    EXPECT_EQ(a.getMaterialID(), id);

    // Blending alone differs here, and the texture alone in the init after it. Either must give
    // another id, or quads would be drawn with the wrong GL state.
    b.init(0.0f, red->getName(), spriteState, {GL_ONE, GL_ONE}, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(b.getMaterialID(), id);
    b.init(0.0f, green->getName(), spriteState, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(b.getMaterialID(), id);
}

TEST_F(RendererTest, TransparentPassSetsTheMaterialAgainAfterACustomCommand)
{
    V3F_C4B_T2F_Quad left = makeQuad(-1, -1, 0, 1);
    V3F_C4B_T2F_Quad right = makeQuad(0, -1, 1, 1);
    QuadCommand a, b;
    initSprite(a, &left, 1, 3.0f);
    initSprite(b, &right, 1, 1.0f);
    a.setTransparent(true);
    b.setTransparent(true);
    CustomCommand custom;
    custom.init(2.0f);
    custom.setTransparent(true);
    // Changes the texture binding between two quads of one material.
    custom.func = [this] { GL::bindTexture2D(green->getName()); };

    renderer->addCommand(&b);
    renderer->addCommand(&custom);
    renderer->addCommand(&a);
    renderer->render();

    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({6, 6}));
    // Despite its name this reads the left quad, which is drawn last, after the binding was
    // changed. If the renderer took the material as still set because the id is the same, the
    // pixel would be green and r would be 0.
    const qxtest::Rgba8 first = qxtest::RenderTestContext::pixelAt(16, 32);
    const qxtest::Rgba8 second = qxtest::RenderTestContext::pixelAt(48, 32);
    EXPECT_EQ(first.r, 255);
    EXPECT_EQ(second.r, 255);
    EXPECT_EQ(second.g, 0);
}

// A frame's clear leaves depth for the first depth test of the frame: whatever comes between, that test
// must find the whole of the screen's depth cleared, not what the frame before left.
TEST_F(RendererTest, DepthTestsOfAFrameNeverSeeTheFrameBeforesDepth)
{
    // A second framebuffer with a depth buffer of its own. It is bound in one of the cases to see
    // whether a clear would go there instead of to the screen.
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 8, 8);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    GLint screen = 0;
    // The screen's framebuffer is asked for and not taken to be 0, since a headless surface may be
    // drawn through a framebuffer object.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));

    // Calls around(true) to set up a state, turns the depth test on and off under it, and calls
    // around(false) to undo it. The frame's first depth test thus happens under that state. A
    // glClear reaches just the bound framebuffer and the scissor box, so a clear made at that
    // moment could miss the screen's depth.
    const auto depthTestBetween = [](auto&& around)
    {
        around(true);
        GL::setDepthTest(true);
        GL::setDepthTest(false);
        around(false);
    };
    struct Case
    {
        const char* what;
        // Runs after the second frame's clear and before its quad is drawn.
        std::function<void()> beforeTheFarQuad;
    };
    const Case cases[] = {
        {"first in the transparent pass", [] {}},
        {"first while another framebuffer is bound",
         [&]
         {
             depthTestBetween(
                 [&](bool start)
                 {
                     glBindFramebuffer(GL_FRAMEBUFFER, start ? framebuffer : static_cast<GLuint>(screen));
                     if (!start)
                         return;
                     // Makes sure the other framebuffer really is bound when the depth test is
                     // turned on, or the case would prove nothing.
                     GLint bound = 0;
                     glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
                     EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
                 });
         }},
        {"first under a scissor box that leaves out where the quad goes",
         [&]
         {
             depthTestBetween(
                 [](bool start)
                 {
                     if (start)
                     {
                         glEnable(GL_SCISSOR_TEST);
                         // The box covers pixels 0 to 7 both ways, far from pixel (48, 48) that is
                         // read at the end.
                         glScissor(0, 0, 8, 8);
                     }
                     else
                     {
                         glDisable(GL_SCISSOR_TEST);
                     }
                 });
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The frame before leaves the depth of its near quad over the whole window.
        Renderer::clearFramebuffer();
        V3F_C4B_T2F_Quad nearQuad = makeQuad(-1, -1, 1, 1);
        // With the identity projection and the default depth range, z = -0.5 becomes a depth of
        // 0.25.
        for (V3F_C4B_T2F* corner : {&nearQuad.tl, &nearQuad.bl, &nearQuad.tr, &nearQuad.br})
            corner->vertices.z = -0.5f;
        QuadCommand before;
        initSprite(before, &nearQuad, 1);
        before.setTransparent(true);
        renderer->addCommand(&before);
        renderer->render();

        Renderer::clearFramebuffer();
        c.beforeTheFarQuad();
        V3F_C4B_T2F_Quad farQuad = makeQuad(-1, -1, 1, 1);
        // z = 0.5 becomes a depth of 0.75, behind the first frame's 0.25. The quad can pass the
        // depth test only if that old depth was cleared.
        for (V3F_C4B_T2F* corner : {&farQuad.tl, &farQuad.bl, &farQuad.tr, &farQuad.br})
            corner->vertices.z = 0.5f;
        QuadCommand after;
        initSprite(after, &farQuad, 1, 0.0f, green);
        after.setTransparent(true);
        renderer->addCommand(&after);
        renderer->render();
        const qxtest::Rgba8 pixel = qxtest::RenderTestContext::pixelAt(48, 48);
        // A quad hidden by old depth would leave g at 0; a red value would be the first frame's
        // colour showing through.
        EXPECT_EQ(pixel.g, 255);
        EXPECT_EQ(pixel.r, 0);
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, buffers);
}

TEST_F(RendererTest, NothingIsDrawnBeforeTheGLView)
{
    auto owned = std::make_unique<Renderer>();
    Renderer& early = *owned;
    int calls = 0;
    CustomCommand custom;
    custom.func = [&calls] { ++calls; };
    early.addCommand(&custom);
    early.render();
    // A renderer without its GL view must not run commands, as they may make GL calls.
    EXPECT_EQ(calls, 0);

    early.initGLView();
    early.render();
    // Still 0 after the view is set up: the earlier render() dropped the command instead of
    // keeping it for a later frame.
    EXPECT_EQ(calls, 0);
}

namespace
{
// A group command pointed at a queue of this test's renderer.
class QueueGroup : public GroupCommand
{
public:
    // The group's own number belongs to the Director's renderer, while this test draws with the
    // fixture's, so the number is overwritten directly. The caller must put the old one back
    // before the group is destroyed.
    void useQueue(int queue, float order)
    {
        _renderQueueID = queue;
        _globalOrder = order;
    }
};
} // namespace

TEST_F(RendererTest, GroupDrawsItsQueueInPlaceAfterTheOpenBatch)
{
    const int queue = renderer->createRenderQueue();
    QueueGroup group;
    const int ownQueue = group.getRenderQueueID();
    group.useQueue(queue, 0.0f);

    std::string drawn;
    V3F_C4B_T2F_Quad quad = makeQuad(-1, -1, 1, 1);
    QuadCommand before;
    initSprite(before, &quad, 1);
    CustomCommand inside, after;
    inside.func = [&] { drawn += "inside(" + std::to_string(qxtest::glCalls().drawElements.size()) + ")"; };
    after.func = [&] { drawn += "after"; };

    renderer->addCommand(&before);
    // The group is added before its queue is pushed, so it lands in the outer queue and marks the
    // place where the inner commands are drawn. After popGroup() commands go to the outer queue
    // again.
    renderer->addCommand(&group);
    renderer->pushGroup(queue);
    renderer->addCommand(&inside);
    renderer->popGroup();
    renderer->addCommand(&after);
    renderer->render();
    // The 1 is the number of draws made when the inner function ran: the quad added before the
    // group was already drawn, not still waiting in a batch.
    EXPECT_EQ(drawn, "inside(1)after");

    // The group gives its queue back when it is destroyed, so it must hold the number it was given
    // and not the one borrowed from the other renderer.
    group.useQueue(ownQueue, 0.0f);
}

namespace
{
// Makes the render code take its paths for drivers without vertex array objects while it lives.
class WithoutVertexArrayObjects
{
public:
    WithoutVertexArrayObjects() : _saved(glext::bindVertexArray)
    {
        // Must come before the pointer is cleared. A vertex array object left bound could not be
        // unbound afterwards, and vertex attributes set from then on would be written into it.
        GL::bindVAO(0);
        glext::bindVertexArray = nullptr;
    }
    // The pointer is global to the process, so it is restored even when a failed ASSERT leaves the
    // test early.
    ~WithoutVertexArrayObjects() { glext::bindVertexArray = _saved; }

private:
    PFNGLBINDVERTEXARRAYOESPROC _saved;
};
} // namespace

TEST_F(RendererTest, DrawsWithoutVertexArrayObjects)
{
    // Declared before the renderer so that it is destroyed after it: the renderer is built, used
    // and torn down without vertex array objects. The fixture's renderer was initialised while
    // they were available, so a second one is needed.
    WithoutVertexArrayObjects noVAO;
    auto plain = std::make_unique<Renderer>();
    plain->initGLView();

    V3F_C4B_T2F_Quad quads[2] = {makeQuad(-1, -1, 0, 1), makeQuad(0, -1, 1, 1)};
    QuadCommand a, b;
    initSprite(a, &quads[0], 1);
    initSprite(b, &quads[1], 1, 0.0f, green);
    plain->addCommand(&a);
    plain->addCommand(&b);
    plain->render();
    // Two textures give two draws, so the second must find its vertices without a vertex array
    // object too.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({6, 6}));
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(16, 32).r, 255);
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(48, 32).g, 255);

    // The atlas uploads with buffer sub-data and sets its pointers itself.
    qxtest::RenderTestContext::clear();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(green, 2);
    ASSERT_NE(atlas, nullptr);
    // The atlas has room for two quads and only the first is set, so the right half must stay
    // empty.
    atlas->updateQuad(&quads[0], 0);
    spriteState->apply(Mat4::IDENTITY);
    // GL_ONE with GL_ZERO replaces what is there, so the blending left by the renderer's draws has
    // no say in the result. The atlas draws with the program applied above.
    GL::blendFunc(GL_ONE, GL_ZERO);
    atlas->drawQuads();
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(16, 32).g, 255);
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(48, 32).g, 0);
}

TEST_F(RendererTest, TrianglesOfOneMaterialShareOneDraw)
{
    // Two quads as triangle lists; the second one's indices must be moved past the first one's vertices.
    V3F_C4B_T2F_Quad left = makeQuad(-1, -1, 0, 1);
    V3F_C4B_T2F_Quad right = makeQuad(0, -1, 1, 1);
    // Both commands use this same list, which counts from a command's own first vertex. Joined
    // into one draw, the second must become 4, 5, 6, 7, 6, 5.
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    TrianglesCommand a, b;
    // The address of the first corner is passed as an array of four vertices, which relies on the
    // corners lying in the quad one after another, starting with tl.
    a.init(0.0f, red->getName(), spriteState, BlendFunc::ALPHA_PREMULTIPLIED, {&left.tl, indices, 4, 6},
           Mat4::IDENTITY);
    b.init(0.0f, red->getName(), spriteState, BlendFunc::ALPHA_PREMULTIPLIED, {&right.tl, indices, 4, 6},
           Mat4::IDENTITY);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->render();
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({12}));
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(16, 32).r, 255);
    // With unshifted indices the left quad would be drawn twice and this pixel would stay black.
    EXPECT_EQ(qxtest::RenderTestContext::pixelAt(48, 32).r, 255);

    // A command larger than the staging arrays is refused, not copied past them.
    std::vector<V3F_C4B_T2F> many(Renderer::VBO_SIZE + 1, left.tl);
    TrianglesCommand huge;
    huge.init(0.0f, red->getName(), spriteState, BlendFunc::ALPHA_PREMULTIPLIED,
              {many.data(), indices, static_cast<int64_t>(many.size()), 6}, Mat4::IDENTITY);
    qxtest::glCalls().reset();
    renderer->addCommand(&huge);
    renderer->render();
    // Unlike a run of quads, a triangle list is not split into parts: the whole command is left
    // out.
    EXPECT_TRUE(qxtest::glCalls().drawElements.empty());
}
