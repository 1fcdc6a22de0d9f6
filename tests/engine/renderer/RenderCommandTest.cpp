/*
 * Checks render commands and the state they carry mostly without drawing: their defaults, the
 * queue numbers groups hold, how a program state uploads uniforms, and the renderer's visibility
 * test for boxes. The uniform tests build a small program, apply a state made from it and count
 * callbacks or recorded GL calls. The group and visibility tests use the Director's own renderer,
 * which outlives a single test, so whatever they change there has to be put back.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/director/Director.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TrianglesCommand.h"

#include <gtest/gtest.h>

using namespace engine;

namespace
{

class RenderCommandTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test here goes on without a
    // GL context.
    void SetUp() override { ASSERT_TRUE(qxtest::RenderTestContext::ensure()); }
};

} // namespace

TEST_F(RenderCommandTest, FreshCommandsAreNeutral)
{
    QuadCommand quad;
    CustomCommand custom;
    BatchCommand batch;
    PrimitiveCommand primitive;
    TrianglesCommand triangles;
    GroupCommand group;
    const RenderCommand* commands[] = {&quad, &custom, &batch, &primitive, &triangles, &group};
    // Runs parallel to the array above: entry i is the type expected of commands[i], so both must
    // be changed together.
    const RenderCommand::Type types[] = {
        RenderCommand::Type::QUAD_COMMAND,      RenderCommand::Type::CUSTOM_COMMAND,
        RenderCommand::Type::BATCH_COMMAND,     RenderCommand::Type::PRIMITIVE_COMMAND,
        RenderCommand::Type::TRIANGLES_COMMAND, RenderCommand::Type::GROUP_COMMAND};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(commands[i]->getType(), types[i]);
        EXPECT_EQ(commands[i]->getGlobalOrder(), 0.0f);
        EXPECT_FALSE(commands[i]->isTransparent());
    }
    // Material 0 is also what a quad gets when its state has uniforms of its own, so a fresh quad
    // does not look like part of a shared batch.
    EXPECT_EQ(quad.getMaterialID(), 0u);
    EXPECT_EQ(quad.getBlendType(), BlendFunc::DISABLE);

    // Executing a custom command without a function does nothing.
    custom.execute();
}

TEST_F(RenderCommandTest, GroupNumbersAreReused)
{
    GroupCommandManager manager;
    const int first = manager.getGroupID();
    const int second = manager.getGroupID();
    EXPECT_NE(first, second);
    EXPECT_GT(first, 0);
    manager.releaseGroupID(first);
    // A released number is handed out before a new one: second is still held, so the next request
    // gets first back.
    EXPECT_EQ(manager.getGroupID(), first);

    // A group command holds a queue of the Director's renderer for as long as it lives.
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    GroupCommand a;
    GroupCommand b;
    EXPECT_NE(a.getRenderQueueID(), b.getRenderQueueID());
    // The number is used as an index into the renderer's queues, so it has to be below their
    // count.
    EXPECT_LT(a.getRenderQueueID(), renderer->getRenderQueueCount());
    const int queues = static_cast<int>(renderer->getRenderQueueCount());
    // Commands are initialised again and again during their life. Six calls here must leave the
    // queue count as it was, which shows that init() keeps the queue the group already has.
    for (int i = 0; i < 3; ++i)
    {
        a.init(1.0f);
        b.init(2.0f);
    }
    EXPECT_EQ(renderer->getRenderQueueCount(), queues);
    EXPECT_EQ(b.getGlobalOrder(), 2.0f);
}

TEST_F(RenderCommandTest, SamplerUniformBindsItsUnitOnce)
{
    auto* program = new GLProgram();
    ASSERT_TRUE(
        program->initWithByteArrays("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                    "uniform sampler2D mask; void main() { gl_FragColor = texture2D(mask, "
                                    "vec2(0.5)); }"));
    ASSERT_TRUE(program->link());
    // Uniforms can be looked up only once the program is linked, and the state made below finds
    // them by name, so link, update and create must stay in this order.
    program->updateUniforms();
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    state->setUniformTexture("mask", texture);

    // Sets a known texture binding before the log is reset, so that this call is not counted and
    // the bind of the new texture cannot be skipped as already done.
    GL::bindTexture2D(0);
    qxtest::glCalls().reset();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(qxtest::glCalls().uniform1i, 1);
    // The sampler is given unit 1. The first apply therefore takes one uniform upload, one switch
    // of unit and one bind.
    EXPECT_EQ(qxtest::glCalls().activatedUnits, std::vector<GLenum>({GL_TEXTURE1}));
    EXPECT_EQ(qxtest::glCalls().boundTextures, std::vector<GLuint>({texture}));
    // No attribute values were given, so no array is switched.
    EXPECT_EQ(qxtest::glCalls().enableVertexAttribArray + qxtest::glCalls().disableVertexAttribArray, 0);

    qxtest::glCalls().reset();
    state->apply(Mat4::IDENTITY);
    // Nothing has changed since the first apply, so the program, the sampler's value and the
    // binding are all found in place and no GL call is made.
    EXPECT_EQ(qxtest::glCalls().glCalls(), 0);

    // GL may hand a deleted name out again, so deletion goes through the same wrapper as binding
    // instead of calling glDeleteTextures directly.
    GL::deleteTexture(texture);
    GL::bindTexture2D(0);
    program->release();
}

TEST_F(RenderCommandTest, UniformCallbacksReplaceValues)
{
    auto* program = new GLProgram();
    ASSERT_TRUE(
        program->initWithByteArrays("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                    "uniform vec4 tint; void main() { gl_FragColor = tint; }"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    GLProgramState* state = GLProgramState::create(program);
    int calls = 0;
    // The callback holds a reference to the local counter, so the state must not be applied after
    // this test returns.
    state->setUniformCallback("tint",
                              [&calls](GLProgram*, Uniform* uniform)
                              {
                                  ++calls;
                                  EXPECT_EQ(uniform->name, "tint");
                              });
    // The program has no uniform of this name. Were the callback run all the same, the count below
    // would be 101 instead of 1.
    state->setUniformCallback("absent", [&calls](GLProgram*, Uniform*) { calls += 100; });
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, 1);

    state->setUniformVec4("tint", Vec4(1, 0, 0, 1));
    qxtest::glCalls().reset();
    state->apply(Mat4::IDENTITY);
    // A plain value set under the same name takes the callback's place: the count stays at 1 and
    // the value is uploaded once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(qxtest::glCalls().uniform4f, 1);
    program->release();
}

TEST_F(RenderCommandTest, VisibilityOfBoxesAgainstTheWindow)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    const Size window = Director::getInstance()->getWinSize();
    ASSERT_GT(window.width, 0.0f);

    Mat4 inside;
    // The matrix places the box's lower left corner, and the box reaches from there by its size.
    Mat4::createTranslation(window.width / 2, window.height / 2, 0, &inside);
    EXPECT_TRUE(renderer->checkVisibility(inside, Size(10, 10)));

    Mat4 farRight;
    Mat4::createTranslation(window.width + 20, 0, 0, &farRight);
    // This box begins 20 units to the right of the window, so no part of it can show.
    EXPECT_FALSE(renderer->checkVisibility(farRight, Size(10, 10)));
    // A box straddling the left edge is visible; one wholly beyond it is not.
    Mat4 straddling;
    Mat4::createTranslation(-50, window.height / 2, 0, &straddling);
    // Here x runs from -50 to 50, so half of the box shows although its origin is outside. The
    // next box runs from -150 to -50.
    EXPECT_TRUE(renderer->checkVisibility(straddling, Size(100, 10)));
    Mat4 beyond;
    Mat4::createTranslation(-150, window.height / 2, 0, &beyond);
    EXPECT_FALSE(renderer->checkVisibility(beyond, Size(100, 10)));

    Mat4 scaledAway;
    Mat4::createScale(-1, 1, 1, &scaledAway);
    // Mirroring turns x from 0 to 10 into -10 to 0. The box then meets the window at its left edge
    // alone, and touching does not count as visible.
    EXPECT_FALSE(renderer->checkVisibility(scaledAway, Size(10, 10)));
}

TEST_F(RenderCommandTest, VisibilityFollowsTheWindowSizeBetweenTwoTests)
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    ASSERT_NE(renderer, nullptr);
    const Size window = director->getWinSize();
    // The box below starts 20 units from the right edge and must lie beyond half the window, which
    // needs a width above 40. With a width of 64 it covers 44 to 54, and the halved window ends at
    // 32.
    ASSERT_GT(window.width, 40.0f);

    // Nothing is drawn in between: the renderer must not go on with the size it saw first.
    Mat4 nearRightEdge;
    Mat4::createTranslation(window.width - 20, window.height / 2, 0, &nearRightEdge);
    EXPECT_TRUE(renderer->checkVisibility(nearRightEdge, Size(10, 10)));
    director->setWinSizeInPoints(Size(window.width / 2, window.height));
    EXPECT_FALSE(renderer->checkVisibility(nearRightEdge, Size(10, 10)));
    // Puts the shared Director back for later tests, and also checks that growing the window is
    // noticed as well as shrinking it.
    director->setWinSizeInPoints(window);
    EXPECT_TRUE(renderer->checkVisibility(nearRightEdge, Size(10, 10)));
}
