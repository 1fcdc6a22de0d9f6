/*
 * Checks how GL programs are compiled, linked, cached and fed with uniforms, against a real GL
 * context. Programs come either from the shared program cache or from small sources built here,
 * and results are read from the engine's tables, from GL itself or from the call log. Tests that
 * count calls make the program current first and reset the log just before the calls they measure.
 * The caches are process-wide singletons, so a test that needs an empty one destroys it first.
 * Programs made with new are released by the test, while those handed out by the cache are not.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/Shaders.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace
{

// A fatal failure in SetUp makes googletest skip the test body, so no test issues GL calls without
// a context.
class GLProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(qxtest::RenderTestContext::ensure()); }
};

// u_PMatrix is used without a declaration. The source builds only because GLProgram supplies the
// built-in uniforms itself.
const char* kVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = u_PMatrix * a_position; }
)";

// Each uniform is read in main, since a GLSL compiler may drop unused ones and they would then be
// absent from the tables. Reading weights[3] keeps the reported array size at 4, as GL counts up
// to the highest element in use.
const char* kFragment = R"(
uniform vec4 u_tint;
uniform vec4 tint;
uniform float weights[4];
void main() { gl_FragColor = u_tint + tint + vec4(weights[0] + weights[3]); }
)";

// The caller owns the returned program and must release it. On failure the program is released
// here and null comes back, so callers check before use.
GLProgram* buildProgram(const char* vertex, const char* fragment)
{
    auto* program = new GLProgram();
    const bool compiled = program->initWithByteArrays(vertex, fragment);
    const bool linked = program->link();
    // Uniform locations exist only once the program is linked, so this has to follow link().
    program->updateUniforms();
    if (!compiled || !linked)
    {
        program->release();
        return nullptr;
    }
    return program;
}

} // namespace

TEST_F(GLProgramTest, EveryBuiltInProgramCompilesAndLinks)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    for (int type = 0; type < GLProgramCache::kShaderType_MAX; ++type)
    {
        // A fresh program per type makes the loader build it here, whatever the cache already
        // holds.
        auto* program = new GLProgram();
        EXPECT_TRUE(cache->loadDefaultGLProgram(program, type)) << "type " << type;
        // Starting from GL_FALSE means a query that fails and writes nothing also fails the test.
        GLint status = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &status);
        EXPECT_EQ(status, GL_TRUE) << "type " << type;
        program->release();
    }
}

// The type numbers are the documented ones: a program added later takes a number after them, never one of
// theirs.
TEST_F(GLProgramTest, TypeNumbersNameTheirPrograms)
{
    const struct
    {
        int type;
        const char* key;
    } kTypes[] = {
        {0, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR},
        {1, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP},
        {2, GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST},
        {3, GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV},
        {4, GLProgram::SHADER_NAME_POSITION_COLOR},
        {5, GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP},
        {6, GLProgram::SHADER_NAME_POSITION_TEXTURE},
        {7, GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR},
        {8, GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR},
        {9, GLProgram::SHADER_NAME_POSITION_U_COLOR},
        {10, GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR},
        {11, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL},
        {12, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW},
        {13, GLProgram::SHADER_NAME_LABEL_NORMAL},
        {14, GLProgram::SHADER_NAME_LABEL_OUTLINE},
        {15, GLProgram::SHADER_3D_POSITION},
        {16, GLProgram::SHADER_3D_POSITION_TEXTURE},
        {17, GLProgram::SHADER_3D_SKINPOSITION_TEXTURE},
        {18, GLProgram::SHADER_3D_POSITION_NORMAL},
        {19, GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE},
        {20, GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE},
        {21, GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP},
    };
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The table has rows 0 to 21, so a type added without a row here stops the test at this line.
    ASSERT_EQ(GLProgramCache::kShaderType_MAX, 22);
    for (const auto& row : kTypes)
    {
        GLProgram* byType = cache->getBuiltInGLProgram(row.type);
        ASSERT_NE(byType, nullptr) << "type " << row.type;
        // Comparing pointers shows that number and key lead to the very same program, not merely
        // to two that look alike.
        EXPECT_EQ(byType, cache->getGLProgram(row.key)) << "type " << row.type << " " << row.key;
    }
}

// A fragment stage without highp leaves GL_FRAGMENT_PRECISION_HIGH undefined and refuses the qualifier. This
// driver has highp, so such a stage is played: the macro's name taken out of the source, and highp made a
// word that does not compile.
TEST_F(GLProgramTest, FragmentSourcesBuildOnAStageWithoutHighp)
{
    const struct
    {
        const char* name;
        const char* vertex;
        const char* fragment;
    } kPrograms[] = {
        {"texture only", shaders::positionTextureVert, shaders::positionTextureFrag},
        {"sprites", shaders::positionTextureColorNoMvpVert, shaders::positionTextureColorFrag},
    };
    for (const auto& program : kPrograms)
    {
        std::string fragment = std::string("#define highp no_highp_in_this_stage\n") + program.fragment;
        const std::string macro = "GL_FRAGMENT_PRECISION_HIGH";
        // The search resumes where the last replacement was made. It ends because the new name
        // does not contain the old one.
        for (size_t at = fragment.find(macro); at != std::string::npos; at = fragment.find(macro, at))
        {
            fragment.replace(at, macro.size(), "NO_FRAGMENT_PRECISION_HIGH");
        }
        GLProgram* built = buildProgram(program.vertex, fragment.c_str());
        EXPECT_NE(built, nullptr) << program.name;
        if (built != nullptr)
        {
            built->release();
        }
    }
}

TEST_F(GLProgramTest, UnknownTypeBuildsNothing)
{
    auto* program = new GLProgram();
    // kShaderType_MAX is one past the last valid type: with 22 types, 21 is the last that builds.
    EXPECT_FALSE(
        GLProgramCache::getInstance()->loadDefaultGLProgram(program, GLProgramCache::kShaderType_MAX));
    // No GL program object was made, as GL never gives out 0 as a program name.
    EXPECT_EQ(program->getProgram(), 0u);
    program->release();
}

TEST_F(GLProgramTest, BrokenShadersAreReportedNotStored)
{
    // A compile error fails initialisation; a link error (a varying the vertex shader never writes, read by
    // the fragment shader, with mismatched type) fails link.
    auto* broken = new GLProgram();
    EXPECT_FALSE(broken->initWithByteArrays("void main() { gl_Position = undefinedThing; }", kFragment));
    broken->release();

    auto* mismatched = new GLProgram();
    // Each stage is valid by itself, so compiling succeeds. The clash between vec2 and vec3 shows
    // only when the stages meet in link().
    EXPECT_TRUE(mismatched->initWithByteArrays(
        "varying vec2 v; void main() { v = vec2(1.0); gl_Position = vec4(0.0); }",
        "varying vec3 v; void main() { gl_FragColor = vec4(v, 1.0); }"));
    EXPECT_FALSE(mismatched->link());
    // After a failed link both tables are empty, so no attribute or uniform of a program that
    // cannot run is offered to callers.
    EXPECT_TRUE(mismatched->getVertexAttribs().empty());
    EXPECT_TRUE(mismatched->getUserUniforms().empty());
    mismatched->release();

    auto* missingSource = new GLProgram();
    GLuint shader = 0;
    EXPECT_FALSE(missingSource->compileShader(&shader, GL_VERTEX_SHADER, nullptr));
    missingSource->release();
}

TEST_F(GLProgramTest, LinkFreesTheShadersAndReadsTheTables)
{
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kVertex, kFragment));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    // Once linked, the program no longer needs its shader objects, and the description shows both
    // ids back at 0.
    EXPECT_NE(program->getDescription().find("VertexShader = 0, FragmentShader = 0"), std::string::npos);

    // Built-ins and other "u_" names stay out of the user table; arrays are kept under their bare name.
    EXPECT_EQ(program->getUniform("u_tint"), nullptr);
    // Being left out of the user table does not hide the uniform: its location can still be asked
    // for and set by name.
    EXPECT_NE(program->getUniformLocationForName("u_tint"), -1);
    ASSERT_NE(program->getUniform("tint"), nullptr);
    EXPECT_EQ(program->getUniform("tint")->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    ASSERT_NE(program->getUniform("weights"), nullptr);
    EXPECT_EQ(program->getUniform("weights")->size, 4);
    EXPECT_EQ(program->getUniform("u_PMatrix"), nullptr);

    ASSERT_NE(program->getVertexAttrib("a_position"), nullptr);
    // The attribute sits at the engine's fixed slot, so vertex data set up for
    // VERTEX_ATTRIB_POSITION fits without asking the program.
    EXPECT_EQ(program->getVertexAttrib("a_position")->index,
              static_cast<GLuint>(GLProgram::VERTEX_ATTRIB_POSITION));
    // The vertex source declares no a_color, so the lookup gives null.
    EXPECT_EQ(program->getVertexAttrib("a_color"), nullptr);
    program->release();
}

TEST_F(GLProgramTest, UniformValueCacheSendsOnlyChanges)
{
    GLProgram* program = buildProgram(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    // glUniform calls act on the current program, so without this the values would go elsewhere or
    // raise a GL error.
    program->use();
    const GLint tint = program->getUniformLocationForName("u_tint");
    ASSERT_NE(tint, -1);

    qxtest::glCalls().reset();
    program->setUniformLocationWith4f(tint, 0.1f, 0.2f, 0.3f, 0.4f);
    program->setUniformLocationWith4f(tint, 0.1f, 0.2f, 0.3f, 0.4f);
    // The second call repeats the same four values and is dropped, leaving one call in the log.
    EXPECT_EQ(qxtest::glCalls().uniform4f, 1);
    // One differing component, 0.4 to 0.5, is enough to send the whole vector again.
    program->setUniformLocationWith4f(tint, 0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_EQ(qxtest::glCalls().uniform4f, 2);

    // A negative location is neither sent nor cached.
    program->setUniformLocationWith4f(-1, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(qxtest::glCalls().uniform4f, 2);
    // The result says whether the value needs sending, so false here stops the setter before it
    // reaches GL.
    EXPECT_FALSE(program->updateUniformLocation(-1, &tint, sizeof(tint)));
    program->release();
}

TEST_F(GLProgramTest, BuiltinsSentOnlyWhenUsedAndChanged)
{
    GLProgram* program = buildProgram(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
    // The sources never mention u_MVPMatrix, so its location is -1 and it must not be sent below.
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);

    qxtest::glCalls().reset();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The single upload is the projection, the only built-in matrix these shaders read.
    EXPECT_EQ(qxtest::glCalls().uniformMatrix4fv, 1);
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    EXPECT_EQ(qxtest::glCalls().uniformMatrix4fv, 1);
    program->release();

    GLProgram* plain = buildProgram("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                    "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(plain, nullptr);
    plain->use();
    qxtest::glCalls().reset();
    plain->setUniformsForBuiltins(Mat4::IDENTITY);
    // With no built-in uniform in the shaders, setting them costs no GL call of the kinds
    // glCalls() adds up.
    EXPECT_EQ(qxtest::glCalls().glCalls(), 0);
    plain->release();
}

TEST_F(GLProgramTest, CacheHandsOutOneProgramPerKey)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* sprite = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(sprite, nullptr);
    // The key is written out as text to show that programs are found by the content of the name
    // and to pin the constant's spelling.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor_noMVP"), sprite);
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);

    const std::string macros = cache->getShaderMacrosForLight();
    // The text is compared whole, line breaks and spaces included, so a different limit or order
    // fails here.
    EXPECT_EQ(macros, "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n#define "
                      "MAX_SPOT_LIGHT_NUM 1 \n");
}

// A start-up builds the programs it draws with, not all of the built-in ones; a built-in key cannot be taken
// by an added program before its own was asked for.
TEST_F(GLProgramTest, BuiltInProgramsAreBuiltWhenFirstAskedFor)
{
    // Earlier tests may have filled the cache. Starting from a new instance makes the counts below
    // exact, but program pointers taken from the old one must not be used after this.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_EQ(cache->getProgramCount(), 0u);

    GLProgram* sprite = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(sprite, nullptr);
    GLint status = GL_FALSE;
    glGetProgramiv(sprite->getProgram(), GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), sprite);
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    // Asking twice for the sprite program and once for an unknown name leaves one entry: repeats
    // are not rebuilt and misses are not stored.
    EXPECT_EQ(cache->getProgramCount(), 1u);

    GLProgram* own = buildProgram(kVertex, kFragment);
    ASSERT_NE(own, nullptr);
    // The label program has not been built yet, so this checks that its key is reserved even while
    // its entry is missing. The second call shows that an unused key is accepted.
    cache->addGLProgram(own, GLProgram::SHADER_NAME_LABEL_NORMAL);
    cache->addGLProgram(own, "OwnProgram");
    GLProgram* labels = cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(labels, nullptr);
    EXPECT_NE(labels, own);
    EXPECT_EQ(cache->getGLProgram("OwnProgram"), own);
    // Drops only the test's own reference. The cache still counts the program under OwnProgram
    // below.
    own->release();

    cache->loadDefaultGLPrograms();
    // All 22 built-in programs plus OwnProgram make 23.
    EXPECT_EQ(cache->getProgramCount(), static_cast<size_t>(GLProgramCache::kShaderType_MAX) + 1);
    // Loading the rest keeps programs already built, so pointers handed out earlier stay valid.
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), sprite);
}

TEST_F(GLProgramTest, ProgramStatesAreSharedPerProgram)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* labels = cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL);
    GLProgram* sprites = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgram(labels);
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(a, nullptr);
    // Asking by program and asking by key must lead to one shared state, so a value set on it is
    // seen by everyone drawing with that program.
    EXPECT_EQ(a, b);
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgram(sprites), a);

    // After the cache is destroyed, the next request builds a new state.
    a->retain();
    // The extra reference keeps the old state alive past this call. Otherwise its memory could be
    // reused for the new state, and comparing addresses would prove nothing.
    GLProgramStateCache::destroyInstance();
    GLProgramState* c = GLProgramState::getOrCreateWithGLProgram(labels);
    EXPECT_NE(c, nullptr);
    EXPECT_NE(c, a);
    // The cache held one reference and the test added one. Destroying the cache takes its own
    // away, so 2 becomes 1.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

TEST_F(GLProgramTest, DerivedBuiltinsFollowTheModelView)
{
    // The sources read the normal matrix, the combined matrix, the time and the random values, so
    // that these built-ins stay active and have locations.
    GLProgram* program = buildProgram("attribute vec4 a_position; attribute vec3 a_normal; varying vec3 n;"
                                      "void main() { n = u_NormalMatrix * a_normal; gl_Position = "
                                      "u_MVPMatrix * a_position + u_Time + u_Random01; }",
                                      "varying vec3 n; void main() { gl_FragColor = vec4(n, 1.0); }");
    ASSERT_NE(program, nullptr);
    program->use();

    Mat4 modelView;
    Mat4::createScale(2.0f, 4.0f, 1.0f, &modelView);
    // Element 12 is the x translation in a column-major matrix. It must appear in the combined
    // matrix but leave the normal matrix alone.
    modelView.m[12] = 7.0f;
    program->setUniformsForBuiltins(modelView);

    GLfloat normal[9] = {};
    // Reads the value back from the driver, so the test sees what the shader would get and not
    // what the engine remembers having sent.
    glGetUniformfv(program->getProgram(),
                   program->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), normal);
    // Normals use the inverse transpose of the upper 3x3 part. For scales of 2, 4 and 1 that gives
    // 1/2, 1/4 and 1 on the diagonal.
    const GLfloat expectedNormal[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1.0f};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FLOAT_EQ(normal[i], expectedNormal[i]) << i;
    }

    // The projection is the identity here, so the product is the model-view itself.
    GLfloat mvp[16] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX),
                   mvp);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(mvp[i], modelView.m[i]) << i;
    }

    GLfloat random[4] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_RANDOM01),
                   random);
    // Zero is allowed and one is not, for each of the four components.
    for (float value : random)
    {
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
    }
    program->release();
}
