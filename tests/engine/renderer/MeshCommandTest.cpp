/*
 * Draws small meshes through MeshCommand and checks the pixels, the GL state left behind and the
 * uniforms sent. A test builds buffers and a program state, joins them in a command with init(),
 * and then calls execute(), the preBatchDraw, batchDraw, postBatchDraw sequence, or a Renderer.
 * Scene lights and the applied render state are shared by all commands through static functions,
 * so the fixture resets them around tests and a bare applyRenderState() is paired with
 * restoreRenderState().
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <vector>

using namespace engine;

namespace
{
// Counts for the whole process, so a test sets it to zero just before the calls it measures.
int s_cullFaceCalls = 0;
}

// Counts glCullFace on top of the call log's wrappers.
extern "C" void glCullFace(GLenum mode)
{
    // RTLD_NEXT finds the next definition after this one in the search order; a plain call by name
    // would come back here and recurse without end. The lookup is done once, on the first call.
    static auto real = reinterpret_cast<void (*)(GLenum)>(dlsym(RTLD_NEXT, "glCullFace"));
    ++s_cullFaceCalls;
    real(mode);
}

namespace
{

// A rectangle in clip coordinates (the test projection is the identity), wound counter-clockwise: its front
// faces the viewer. Positions and normals interleaved, normals towards the viewer.
struct MeshBuffers
{
    GLuint vbo = 0;
    GLuint ibo = 0;

    // `left` and `right` are x in clip coordinates, and the height is always the full -1 to 1. For
    // example, -1 and 0 cover the left half of the target. Each vertex takes six floats, which the
    // stride of 24 bytes in state() has to match.
    MeshBuffers(float left, float right, bool clockwise = false)
    {
        const float v[] = {left,  -1, 0, 0, 0, 1, right, -1, 0, 0, 0, 1,
                           right, 1,  0, 0, 0, 1, left,  1,  0, 0, 0, 1};
        const GLushort ccw[] = {0, 1, 2, 0, 2, 3};
        // The last two corners of each triangle are swapped: the same area is covered, but the
        // back faces the viewer.
        const GLushort cw[] = {0, 2, 1, 0, 3, 2};
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        // Both index lists have six entries, so the size of one serves for either.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(ccw), clockwise ? cw : ccw, GL_STATIC_DRAW);
        // Nothing stays bound, so a draw works only if the command binds the buffers itself.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Needs the GL context still current. The tests declare the buffers before the commands that
    // draw from them, so the buffers are destroyed last.
    ~MeshBuffers()
    {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
};

class MeshCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test body be skipped, so the tests can count on a
        // context. The rest sets a known start: depth test and culling off, depth writing on, no
        // lights and no render state pending from another command.
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        qxtest::RenderTestContext::clear();
        GL::setDepthTest(false);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        MeshCommand::setSceneLights({});
        MeshCommand::restoreRenderState();
    }

    // Runs after a failed assertion too, so a test that stops halfway does not pass its lights or
    // depth state on to the next one.
    void TearDown() override
    {
        // Depth written by a test would hide what later tests draw at the same depth.
        glDepthMask(GL_TRUE);
        // The clear obeys the depth mask: with writing still off, as a test may leave it, nothing
        // would be cleared. That is why the mask is set first.
        glClear(GL_DEPTH_BUFFER_BIT);
        GL::setDepthTest(false);
        MeshCommand::setSceneLights({});
        for (GLProgramState* state : _states)
            state->release();
    }

    // An own (unshared) state of a built-in 3D program with the buffer layout above.
    GLProgramState* state(const char* programName, bool normals = false)
    {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programName);
        EXPECT_NE(program, nullptr) << programName;
        if (program == nullptr)
            return nullptr;
        GLProgramState* s = GLProgramState::create(program);
        // This reference is the one TearDown gives back. The caller gets a plain pointer that it
        // must not release, valid until the test ends.
        s->retain();
        _states.push_back(s);
        // With a buffer bound the last argument is an offset in bytes: the position starts at 0
        // and the normal at 12, after three floats of 4 bytes. Both step by 24, the size of a
        // whole vertex.
        s->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        if (normals)
        {
            s->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_NORMAL, 3, GL_FLOAT, GL_FALSE, 24,
                                      reinterpret_cast<GLvoid*>(12));
        }
        return s;
    }

    void init(MeshCommand& command, const MeshBuffers& buffers, GLProgramState* s, const Vec4& color)
    {
        // Six indices make the two triangles of a MeshBuffers rectangle. Blending is off, so the
        // pixel read back is the mesh's own colour.
        command.init(0.0f, 0, s, BlendFunc::DISABLE, buffers.vbo, buffers.ibo, GL_TRIANGLES,
                     GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY);
        command.setDisplayColor(color);
    }

    // One sample point inside each half of the target, clear of the edge at x = 0: a mesh from -1
    // to 0 colours the first and leaves the second black.
    static qxtest::Rgba8 left() { return qxtest::RenderTestContext::pixelAt(16, 32); }
    static qxtest::Rgba8 right() { return qxtest::RenderTestContext::pixelAt(48, 32); }

    // Allows a difference of 2 in each channel for rounding on the way from float colours to
    // bytes. Alpha is not compared.
    static void expectPixel(const qxtest::Rgba8& p, int r, int g, int b)
    {
        EXPECT_NEAR(p.r, r, 2);
        EXPECT_NEAR(p.g, g, 2);
        EXPECT_NEAR(p.b, b, 2);
    }

private:
    // Holds one reference to each state made by state().
    std::vector<GLProgramState*> _states;
};

} // namespace

TEST_F(MeshCommandTest, ExecuteDrawsTheIndexedMeshAndCountsIt)
{
    MeshBuffers buffers(-1.0f, 0.0f);
    MeshCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::MESH_COMMAND);
    init(command, buffers, state(GLProgram::SHADER_3D_POSITION), Vec4(1, 0, 0, 1));
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    // The director's renderer is shared by the tests and its counters may already have run on, so
    // only the increase is compared.
    const int64_t batches = renderer->getDrawnBatches();
    const int64_t vertices = renderer->getDrawnVertices();

    command.execute();
    expectPixel(left(), 255, 0, 0);
    expectPixel(right(), 0, 0, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), batches + 1);
    // Indices are counted, not distinct corners: six for the rectangle, though its buffer holds
    // four vertices.
    EXPECT_EQ(renderer->getDrawnVertices(), vertices + 6);
    // Starts at -1 so that a query that writes nothing cannot pass for "no buffer bound".
    GLint bound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(MeshCommandTest, IncompleteCommandDrawsNothing)
{
    MeshBuffers buffers(-1.0f, 1.0f);
    MeshCommand noState;
    init(noState, buffers, nullptr, Vec4(1, 1, 1, 1));
    MeshCommand noIndices;
    init(noIndices, buffers, state(GLProgram::SHADER_3D_POSITION), Vec4(1, 1, 1, 1));
    // The second init replaces the first: all is valid except the index count, now 0, so the count
    // alone must stop the draw.
    noIndices.init(0.0f, 0, state(GLProgram::SHADER_3D_POSITION), BlendFunc::DISABLE, buffers.vbo,
                   buffers.ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY);
    qxtest::glCalls().reset();
    noState.execute();
    noIndices.execute();
    // The steps the renderer calls for a batch have to cope with a missing state as well, not only
    // execute().
    noState.preBatchDraw();
    noState.batchDraw();
    noState.postBatchDraw();
    EXPECT_TRUE(qxtest::glCalls().drawElements.empty());
    expectPixel(left(), 0, 0, 0);
}

TEST_F(MeshCommandTest, CullingIsSetForTheDrawAndUndoneAfter)
{
    MeshBuffers front(-1.0f, 0.0f);
    // Wound clockwise, so with GL_BACK it is dropped although its state, colour and settings equal
    // those of the mesh shown on the left.
    MeshBuffers back(0.0f, 1.0f, true);
    GLProgramState* s = state(GLProgram::SHADER_3D_POSITION);
    MeshCommand shown;
    init(shown, front, s, Vec4(0, 1, 0, 1));
    shown.setCullFaceEnabled(true);
    shown.setCullFace(GL_BACK);
    MeshCommand culled;
    init(culled, back, s, Vec4(0, 1, 0, 1));
    culled.setCullFaceEnabled(true);
    culled.setCullFace(GL_BACK);

    shown.execute();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    culled.execute();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    expectPixel(left(), 0, 255, 0);
    expectPixel(right(), 0, 0, 0);
}

TEST_F(MeshCommandTest, RunSharesRenderStateAndRestoresOnce)
{
    MeshCommand a;
    MeshCommand b;
    // No buffers or program are needed, as applying the render state draws nothing.
    for (MeshCommand* c : {&a, &b})
    {
        c->setCullFaceEnabled(true);
        c->setCullFace(GL_BACK);
    }
    s_cullFaceCalls = 0;
    a.applyRenderState();
    b.applyRenderState();
    // The second command wants the mode the first has just set, so it sends nothing. Culling stays
    // on between the two and is undone once, for the whole run.
    EXPECT_EQ(s_cullFaceCalls, 1);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    MeshCommand::restoreRenderState();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // After a restore the mode is set again.
    s_cullFaceCalls = 0;
    a.applyRenderState();
    EXPECT_EQ(s_cullFaceCalls, 1);
    MeshCommand::restoreRenderState();
}

TEST_F(MeshCommandTest, DepthStateRestoredToWhatItWas)
{
    MeshBuffers buffers(-1.0f, 0.0f);
    MeshCommand command;
    init(command, buffers, state(GLProgram::SHADER_3D_POSITION), Vec4(1, 1, 1, 1));
    command.setDepthTestEnabled(true);
    command.setDepthWriteEnabled(true);

    GLboolean writing = GL_TRUE;
    // Off before: on for the draw, off again after.
    glDepthMask(GL_FALSE);
    // Both switches are off at this point and must go on for the draw. The restore brings back
    // what was there before the apply rather than fixed defaults, so the same command ends with
    // them off here and on in the second half.
    command.applyRenderState();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writing);
    EXPECT_EQ(writing, GL_TRUE);
    MeshCommand::restoreRenderState();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writing);
    EXPECT_EQ(writing, GL_FALSE);

    // On before (the director's depth test, the transparent pass): left on.
    GL::setDepthTest(true);
    glDepthMask(GL_TRUE);
    command.execute();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writing);
    EXPECT_EQ(writing, GL_TRUE);
    GL::setDepthTest(false);
}

TEST_F(MeshCommandTest, RendererDrawsRunsAndSingles)
{
    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    MeshBuffers leftHalf(-1.0f, 0.0f);
    MeshBuffers rightHalf(0.0f, 1.0f);
    // Both meshes share one program state and the same culling, yet differ in buffers and colour,
    // so each still needs a draw of its own: two calls of six indices.
    GLProgramState* s = state(GLProgram::SHADER_3D_POSITION);
    MeshCommand red;
    init(red, leftHalf, s, Vec4(1, 0, 0, 1));
    red.setCullFaceEnabled(true);
    MeshCommand blue;
    init(blue, rightHalf, s, Vec4(0, 0, 1, 1));
    blue.setCullFaceEnabled(true);

    qxtest::glCalls().reset();
    renderer->addCommand(&red);
    renderer->addCommand(&blue);
    renderer->render();
    EXPECT_EQ(qxtest::glCalls().drawElements, (std::vector<GLsizei>{6, 6}));
    expectPixel(left(), 255, 0, 0);
    expectPixel(right(), 0, 0, 255);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    if (glext::useVertexArrayObjects())
    {
        // Checked only where the driver offers vertex array objects; without them the pixels above
        // must come out the same.
        EXPECT_NE(red.getVAO(), 0u);
        EXPECT_NE(blue.getVAO(), 0u);
    }

    // A lone mesh, and one in the transparent list.
    qxtest::RenderTestContext::clear();
    // The target was cleared just before, so neither colour can be left over from the first
    // render. Blue now goes to another list, which leaves red without a neighbour to share a run
    // with.
    blue.setTransparent(true);
    renderer->addCommand(&red);
    renderer->addCommand(&blue);
    renderer->render();
    expectPixel(left(), 255, 0, 0);
    expectPixel(right(), 0, 0, 255);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(MeshCommandTest, VertexArrayObjectBuiltOnceAndReleased)
{
    // Mesa offers OES_vertex_array_object: without it the lookup is broken.
    ASSERT_TRUE(glext::useVertexArrayObjects()) << "no vertex array objects";
    MeshBuffers buffers(-1.0f, 0.0f);
    MeshCommand command;
    init(command, buffers, state(GLProgram::SHADER_3D_POSITION), Vec4(1, 1, 0, 1));
    command.preBatchDraw();
    const GLuint vao = command.getVAO();
    EXPECT_NE(vao, 0u);
    command.batchDraw();
    command.postBatchDraw();
    expectPixel(left(), 255, 255, 0);
    // A second pass has to find the object built by the first; a new name here would mean it is
    // rebuilt for every draw.
    command.preBatchDraw();
    EXPECT_EQ(command.getVAO(), vao);
    command.postBatchDraw();
    command.releaseVAO();
    // Releasing also resets the stored name to 0, so the command no longer refers to the deleted
    // object.
    EXPECT_EQ(command.getVAO(), 0u);
}

TEST_F(MeshCommandTest, AmbientLightTintsAMeshWithoutNormals)
{
    MeshBuffers buffers(-1.0f, 0.0f);
    MeshCommand command;
    init(command, buffers, state(GLProgram::SHADER_3D_POSITION), Vec4(1, 1, 1, 1));
    // A light counts when its flag shares a bit with this mask. The masked light's flag is 2, and
    // 2 & 1 is 0, so it is left out.
    command.setLightMask(1);
    MeshCommand::Light ambient;
    ambient.type = MeshCommand::Light::Type::AMBIENT;
    ambient.displayedColor = Color3B(255, 128, 0);
    MeshCommand::Light masked = ambient;
    masked.lightFlag = 2;
    // Its flag matches the mask, so only `enabled` keeps it out.
    MeshCommand::Light disabled = ambient;
    disabled.enabled = false;
    MeshCommand::setSceneLights({ambient, masked, disabled});

    command.execute();
    // A white mesh shows the summed light itself. Had the masked or the disabled light been added,
    // green would be 128 + 128, cut off at 255, instead of 128.
    expectPixel(left(), 255, 128, 0);
}

TEST_F(MeshCommandTest, LitProgramGetsTheLightsItHasRoomFor)
{
    MeshBuffers buffers(-1.0f, 0.0f);
    GLProgramState* s = state(GLProgram::SHADER_3D_POSITION_NORMAL, true);
    MeshCommand command;
    init(command, buffers, s, Vec4(1, 1, 1, 1));
    command.setLightMask(0xffff);

    MeshCommand::Light first;
    first.type = MeshCommand::Light::Type::DIRECTIONAL;
    first.displayedColor = Color3B(255, 0, 0);
    first.intensity = 0.5f;
    // A second directional light, green, for which the program has no room. Had it taken the place
    // of the first, green would be read back below instead of red.
    MeshCommand::Light second = first;
    second.displayedColor = Color3B(0, 255, 0);
    MeshCommand::Light point;
    point.type = MeshCommand::Light::Type::POINT;
    point.displayedColor = Color3B(0, 0, 255);
    point.range = 4.0f;
    // Elements 12 to 14 hold the translation of the matrix, from which the light's position (1, 2,
    // 3) is taken.
    point.nodeToWorld.m[12] = 1.0f;
    point.nodeToWorld.m[13] = 2.0f;
    point.nodeToWorld.m[14] = 3.0f;
    MeshCommand::Light ambient;
    ambient.type = MeshCommand::Light::Type::AMBIENT;
    ambient.displayedColor = Color3B(51, 51, 51);

    // Makes the program current; uniforms are set on the current program, so this has to come
    // before setLightUniforms().
    s->apply(Mat4::IDENTITY);
    command.setLightUniforms({first, second, point, ambient});
    const GLuint program = s->getGLProgram()->getProgram();
    auto uniform = [program](const char* name, int n)
    {
        // Filled with -1 so that values never written stand out. A name the program does not have
        // gives location -1, which fails the check and is not read.
        std::vector<GLfloat> values(static_cast<size_t>(n), -1.0f);
        const GLint location = glGetUniformLocation(program, name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0)
            glGetUniformfv(program, location, values.data());
        return values;
    };
    // Full red, 255 / 255, times the intensity 0.5.
    EXPECT_EQ(uniform("u_DirLightSourceColor", 3), (std::vector<GLfloat>{0.5f, 0.0f, 0.0f}));
    // The test gives this light no direction or transform, so this is where it points by default,
    // along negative z.
    EXPECT_EQ(uniform("u_DirLightSourceDirection", 3), (std::vector<GLfloat>{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(uniform("u_PointLightSourcePosition", 3), (std::vector<GLfloat>{1.0f, 2.0f, 3.0f}));
    // The inverse of the range is sent: 1 / 4.
    EXPECT_EQ(uniform("u_PointLightSourceRangeInverse", 1), (std::vector<GLfloat>{0.25f}));
    const std::vector<GLfloat> ambientColor = uniform("u_AmbientLightSourceColor", 3);
    // 51 / 255 is 0.2, which a float cannot hold exactly, hence the tolerance.
    EXPECT_NEAR(ambientColor[0], 0.2f, 1e-6);
}

TEST_F(MeshCommandTest, PaletteUploadedOnlyForSkinnedMeshes)
{
    MeshBuffers buffers(-1.0f, 0.0f);
    GLProgramState* s = state(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
    MeshCommand command;
    init(command, buffers, s, Vec4(1, 1, 1, 1));
    const GLuint program = s->getGLProgram()->getProgram();
    // Looks at the second row rather than the first, so an upload of only one row would be
    // noticed.
    const GLint location = glGetUniformLocation(program, "u_matrixPalette[1]");
    ASSERT_GE(location, 0);
    // Reads from the program object, which keeps a uniform's value between draws. That lets the
    // end of the test tell whether a later draw sent anything.
    auto secondRow = [&]()
    {
        std::vector<GLfloat> row(4, -1.0f);
        glGetUniformfv(program, location, row.data());
        return row;
    };

    std::vector<Vec4> rows(3, Vec4(0, 0, 0, 0));
    rows[1] = Vec4(0, 1, 0, 0.25f);
    command.setMatrixPalette(rows.data());
    // The size counts Vec4 rows, not matrices: the three rows here are passed as 3.
    command.setMatrixPaletteSize(3);
    command.execute();
    EXPECT_EQ(secondRow(), (std::vector<GLfloat>{0, 1, 0, 0.25f}));

    // Without a palette nothing is sent: the uniform keeps what it had.
    rows[1] = Vec4(9, 9, 9, 9);
    // The size is still 3, so the null pointer alone must prevent the upload; further down the
    // pointer is valid and the size 0 must. An upload from `rows` would read back as nines.
    command.setMatrixPalette(nullptr);
    command.execute();
    command.setMatrixPalette(rows.data());
    command.setMatrixPaletteSize(0);
    command.execute();
    EXPECT_EQ(secondRow(), (std::vector<GLfloat>{0, 1, 0, 0.25f}));
}
