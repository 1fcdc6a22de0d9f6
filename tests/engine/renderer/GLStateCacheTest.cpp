/*
 * Checks that the GL state cache passes a switch on to the driver only when it changes something.
 * Each test drives the GL:: functions and then compares the calls that qxtest::glCalls() logged.
 * The fixture makes the cache forget and empties the log, so counts start from zero; tests that
 * need GL set up first reset the log again before the part they measure.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/renderer/GLStateCache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace
{

class GLStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        // Forgetting comes first so that nothing known from an earlier test survives, and the log
        // is reset last so that the calls made here are not counted.
        GL::invalidateStateCache();
        GL::enableVertexAttribs(0);
        qxtest::glCalls().reset();
    }
};

} // namespace

TEST_F(GLStateCacheTest, ProgramIsMadeCurrentOnce)
{
    const GLuint program = glCreateProgram();
    GL::useProgram(program);
    GL::useProgram(program);
    EXPECT_EQ(qxtest::glCalls().useProgram, 1);
    GL::deleteProgram(program);
    // Deleting the program made the cache forget it, so the same number is sent again: one call
    // from the first pair and one from here.
    GL::useProgram(program);
    EXPECT_EQ(qxtest::glCalls().useProgram, 2);
    GL::useProgram(0);
}

TEST_F(GLStateCacheTest, BlendOffAndOn)
{
    // ONE, ZERO just replaces what is below, so the cache turns blending off and sends no factors.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(qxtest::glCalls().disableBlend, 1);
    EXPECT_EQ(qxtest::glCalls().blendFunc, 0);

    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(qxtest::glCalls().enableBlend, 1);
    EXPECT_EQ(qxtest::glCalls().blendFunc, 1);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(qxtest::glCalls().enableBlend, 1);
    EXPECT_EQ(qxtest::glCalls().blendFunc, 1);
}

// Asking GL whether it depth-tests can wait for the driver's queue: asked once, then known from the switches.
TEST_F(GLStateCacheTest, DepthTestIsAskedOfGLOnceThenKnown)
{
    glEnable(GL_DEPTH_TEST);
    // Drops the direct glEnable above from the counts, so the single enable expected below is the
    // one from setDepthTest(true).
    qxtest::glCalls().reset();
    EXPECT_TRUE(GL::isDepthTesting());
    EXPECT_TRUE(GL::isDepthTesting());
    EXPECT_EQ(qxtest::glCalls().isEnabled, 1);

    GL::setDepthTest(false);
    GL::setDepthTest(false);
    EXPECT_FALSE(GL::isDepthTesting());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GL::setDepthTest(true);
    EXPECT_TRUE(GL::isDepthTesting());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(qxtest::glCalls().disableDepthTest, 1);
    EXPECT_EQ(qxtest::glCalls().enableDepthTest, 1);
    // One query from the first isDepthTesting() and two from the direct glIsEnabled checks above;
    // asking the cache after a switch added none.
    EXPECT_EQ(qxtest::glCalls().isEnabled, 3);

    // A switch behind the cache's back is seen once the cache is told to forget.
    glDisable(GL_DEPTH_TEST);
    GL::invalidateStateCache();
    EXPECT_FALSE(GL::isDepthTesting());
}

TEST_F(GLStateCacheTest, OnlyChangedAttributeArraysAreSwitched)
{
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    qxtest::glCalls().reset();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // Array 0, the position, is on already, so only 1 and 2 are switched.
    EXPECT_EQ(qxtest::glCalls().enabledArrays, std::vector<GLuint>({1, 2}));
    EXPECT_TRUE(qxtest::glCalls().disabledArrays.empty());

    qxtest::glCalls().reset();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(qxtest::glCalls().disabledArrays, std::vector<GLuint>({1, 2}));
    EXPECT_TRUE(qxtest::glCalls().enabledArrays.empty());
}

TEST_F(GLStateCacheTest, TextureUnitsAreSwitchedOnlyWhenNeeded)
{
    GLuint textures[2];
    glGenTextures(2, textures);
    GL::bindTexture2D(textures[0]);
    qxtest::glCalls().reset();

    GL::bindTexture2DN(1, textures[1]);
    EXPECT_EQ(qxtest::glCalls().activatedUnits, std::vector<GLenum>({GL_TEXTURE1}));
    EXPECT_EQ(qxtest::glCalls().boundTextures, std::vector<GLuint>({textures[1]}));

    GL::bindTexture2D(textures[1]);
    // The log was not reset, so the list holds both steps: unit 1 was left active and unit 0 has
    // to be selected again.
    EXPECT_EQ(qxtest::glCalls().activatedUnits, std::vector<GLenum>({GL_TEXTURE1, GL_TEXTURE0}));

    // Binding what a unit already holds touches nothing, not even the active unit.
    qxtest::glCalls().reset();
    GL::bindTexture2DN(1, textures[1]);
    EXPECT_EQ(qxtest::glCalls().glCalls(), 0);

    // A unit out of range is ignored rather than written past the table.
    GL::bindTexture2DN(16, textures[0]);
    EXPECT_EQ(qxtest::glCalls().glCalls(), 0);

    glDeleteTextures(2, textures);
    // The textures were deleted directly through GL, so the cache would otherwise still take their
    // names as bound.
    GL::invalidateStateCache();
}

TEST_F(GLStateCacheTest, DeletedTexturesAreForgottenOnEveryUnit)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2DN(0, texture);
    GL::bindTexture2DN(3, texture);
    GL::deleteTexture(texture);

    // Units 0 and 3 both held the texture; had the deletion cleared only one of them, a single
    // bind would be counted below.
    qxtest::glCalls().reset();
    GL::bindTexture2DN(3, texture);
    GL::bindTexture2DN(0, texture);
    EXPECT_EQ(qxtest::glCalls().bindTexture, 2);
    GL::bindTexture2D(0);
}
