/*
 * Builds a GL program from shader sources and feeds its uniforms, sending a value only when its
 * bytes differ from the last ones sent to that location. The order of calls is
 * initWithByteArrays(), any bindAttribLocation(), link(), then updateUniforms(), which finds the
 * built-in uniforms and sets the flags that setUniformsForBuiltins() goes by. Linking also lists
 * the program's active attributes and uniforms for lookup by name. The setters share one cache,
 * _hashForUniforms, and glUniform calls reach whichever program is current, so use() must come
 * before them.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/WorkCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine
{

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP = "ShaderPositionTexture_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";

// These must match the spelling in kBuiltinDeclarations, or the location lookups give -1 and the
// uniform is silently left unset. u_AmbientColor and u_alpha_value are not declared there, so a
// shader that uses one declares it itself.
const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "u_AmbientColor";
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "u_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "u_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "u_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "u_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "u_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "u_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "u_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "u_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "u_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "u_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "u_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "u_Texture3";
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "u_alpha_value";

// Shaders declare these attributes themselves; the text put before each source holds uniforms
// only.
const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

namespace
{

// Default precisions, put first in the source so that they apply to the built-in declarations too.
// GLSL ES has no default float precision in fragment shaders, so without such a line a plain float
// there would not compile.
const char* kVertexPrecision = "precision highp float;\n precision highp int;\n";
const char* kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Put before both kinds of shader, so a source must not declare these uniforms again. Those a
// shader does not use are dropped at link time and get location -1. The closing newlines matter:
// without them the shader's first line would become part of the comment.
const char* kBuiltinDeclarations = "uniform mat4 u_PMatrix;\n"
                                   "uniform mat4 u_MVMatrix;\n"
                                   "uniform mat4 u_MVPMatrix;\n"
                                   "uniform mat3 u_NormalMatrix;\n"
                                   "uniform vec4 u_Time;\n"
                                   "uniform vec4 u_SinTime;\n"
                                   "uniform vec4 u_CosTime;\n"
                                   "uniform vec4 u_Random01;\n"
                                   "uniform sampler2D u_Texture0;\n"
                                   "uniform sampler2D u_Texture1;\n"
                                   "uniform sampler2D u_Texture2;\n"
                                   "uniform sampler2D u_Texture3;\n"
                                   "//CC INCLUDES END\n\n";

// The length GL reports counts the terminating zero while `written` does not, so the final resize
// drops the terminator. Gives an empty string when there is no log.
std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
    {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, &text[0]);
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
    {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, &text[0]);
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

} // namespace

GLProgram::GLProgram()
    : _program(0), _vertShader(0), _fragShader(0), _builtInUniforms{}, _flags{}, _director(nullptr)
{
}

// Shader objects are still held here only if link() never got as far as releasing them, for
// instance after a failed compile. The program is deleted through GL::, the same layer use() binds
// it with.
GLProgram::~GLProgram()
{
    if (_vertShader != 0)
    {
        glDeleteShader(_vertShader);
    }
    if (_fragShader != 0)
    {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    if (_program != 0)
    {
        GL::deleteProgram(_program);
    }
    clearUniformCache();
    _userUniforms.clear();
    _vertexAttribs.clear();
}

// A null source skips that stage without an error, and the lack shows only when linking. After a
// failed compile the program and shader objects stay in the members, and the destructor frees
// them.
bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;

    if (vShaderByteArray != nullptr)
    {
        if (!compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray))
        {
            log("GLProgram: ERROR: Failed to compile vertex shader");
            return false;
        }
    }
    if (fShaderByteArray != nullptr)
    {
        if (!compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
        {
            log("GLProgram: ERROR: Failed to compile fragment shader");
            return false;
        }
    }
    if (_vertShader != 0)
    {
        glAttachShader(_program, _vertShader);
    }
    if (_fragShader != 0)
    {
        glAttachShader(_program, _fragShader);
    }
    // A new program starts with its own uniform values, so bytes remembered from another one would
    // wrongly hold back the first uploads.
    clearUniformCache();
    return true;
}

// Stores the new shader's name in `*shader` before compiling, so the caller owns it even when this
// returns false.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (source == nullptr)
    {
        return false;
    }
    // GL joins the three strings in this order: precision, built-in uniforms, then the caller's
    // source. Line numbers in the compile log therefore count the lines put before the source as
    // well.
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
                               kBuiltinDeclarations, source};
    *shader = glCreateShader(type);
    // A null length array tells GL that each string ends with a zero.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE)
    {
        log("GLProgram: %s shader failed to compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
            shaderLog(*shader).c_str());
        return false;
    }
    return true;
}

// Takes effect at the next link only. link() binds the predefined names after this, so a different
// index given here to one of those is overridden.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const
{
    glBindAttribLocation(_program, index, attributeName.c_str());
}

// Gives the common attributes the same locations in every program, so vertex arrays set up for one
// program fit another. A name the shader does not have is ignored by GL.
void GLProgram::bindPredefinedVertexAttribs()
{
    static const struct
    {
        const char* name;
        GLuint location;
    } kAttributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
        {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : kAttributes)
    {
        glBindAttribLocation(_program, attribute.location, attribute.name);
    }
}

bool GLProgram::link()
{
    if (_program == 0)
    {
        log("GLProgram: cannot link: the program was not initialised");
        _linked = false;
        return false;
    }
    // Attribute locations are fixed while linking, so the bindings have to be made before it.
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    _linked = linked;
    if (!linked)
    {
        log("GLProgram: ERROR: Failed to link program %u: %s", _program, programLog(_program).c_str());
        _vertexAttribs.clear();
        _userUniforms.clear();
    }
    else
    {
        parseVertexAttribs();
        parseUniforms();
    }

    // Done after success and failure alike. The shaders are still attached, so GL only marks them
    // and frees them once the program is deleted; the members go to zero so that the destructor
    // does not delete them again.
    if (_vertShader != 0)
    {
        glDeleteShader(_vertShader);
    }
    if (_fragShader != 0)
    {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    return linked;
}

// Rebuilds the attribute table from what the linker kept: an attribute the shader declares but
// never uses is not in it.
void GLProgram::parseVertexAttribs()
{
    _vertexAttribs.clear();

    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0)
    {
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
    {
        return;
    }
    // GL's maximum already counts the terminating zero. The extra element holds one more zero,
    // written after each call, so the name ends even if the driver filled all the space.
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeAttributes; ++i)
    {
        VertexAttrib attribute{};
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, &length, &attribute.size,
                          &attribute.type, name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        attribute.name = name.data();
        // The loop index only numbers the active attributes; the location, which vertex pointers
        // need, has to be asked for by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

// Sorts the active uniforms three ways. A built-in name is skipped, as updateUniforms() finds it.
// Another name starting with "u_" puts its location in the shared list: "u_alpha_value" ends up
// there, since it is not in the built-in table. Every other name goes to _userUniforms, where
// getUniform() finds it.
void GLProgram::parseUniforms()
{
    _userUniforms.clear();
    _sharedUniformLocations.clear();

    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms < 1)
    {
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
    {
        return;
    }
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeUniforms; ++i)
    {
        Uniform uniform{};
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        if (std::strncmp("u_", name.data(), 2) == 0)
        {
            const char* const* builtIns = builtInUniformNames();
            if (std::none_of(builtIns, builtIns + UNIFORM_MAX,
                             [&name](const char* builtIn) { return std::strcmp(builtIn, name.data()) == 0; }))
            {
                _sharedUniformLocations.push_back(glGetUniformLocation(_program, name.data()));
            }
            continue;
        }
        // The shortest array name, "a[0]", has four characters, so shorter names need no search.
        // "lights[0]" is stored as "lights", and GL gives the same location for both.
        if (maxLength >= 4)
        {
            // GL reports an array uniform as "name[0]"; keep the bare name.
            char* bracket = std::strrchr(name.data(), '[');
            if (bracket != nullptr)
            {
                *bracket = '\0';
            }
        }
        uniform.name = name.data();
        uniform.location = glGetUniformLocation(_program, name.data());
        (void)glGetError();
        _userUniforms[uniform.name] = uniform;
    }
}

// Finds only names that do not start with "u_"; the others never enter this table. The pointer
// leads into the table, which the next link() empties, so it must not be kept across one. Null for
// an unknown name.
Uniform* GLProgram::getUniform(const std::string& name)
{
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

GLint GLProgram::getUniformLocation(const std::string& attributeName) const
{
    return glGetUniformLocation(_program, attributeName.c_str());
}

// Unlike getUniformLocation(), answers -1 for a null name or a program not yet created, without
// calling GL. The setters ignore a location of -1, so the result can be passed on unchecked.
GLint GLProgram::getUniformLocationForName(const char* name) const
{
    if (name == nullptr || _program == 0)
    {
        return -1;
    }
    return glGetUniformLocation(_program, name);
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return glGetAttribLocation(_program, attributeName.c_str());
}

// The order must follow the UNIFORM_ constants, since updateUniforms() stores the location of name
// i at place i and readers index by constant. A new constant below UNIFORM_MAX needs its name
// here: a null entry would reach strcmp in parseUniforms().
const char* const* GLProgram::builtInUniformNames()
{
    static const char* const kNames[UNIFORM_MAX] = {
        UNIFORM_NAME_AMBIENT_COLOR, UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX, UNIFORM_NAME_MVP_MATRIX,
        UNIFORM_NAME_NORMAL_MATRIX, UNIFORM_NAME_TIME,     UNIFORM_NAME_SIN_TIME,  UNIFORM_NAME_COS_TIME,
        UNIFORM_NAME_RANDOM01,      UNIFORM_NAME_SAMPLER0, UNIFORM_NAME_SAMPLER1,  UNIFORM_NAME_SAMPLER2,
        UNIFORM_NAME_SAMPLER3,
    };
    return kNames;
}

// Needs a linked program, as locations exist only then. Run it again after another link(), which
// may move them.
void GLProgram::updateUniforms()
{
    const char* const* names = builtInUniformNames();
    for (int i = 0; i < UNIFORM_MAX; ++i)
    {
        _builtInUniforms[i] = glGetUniformLocation(_program, names[i]);
    }

    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers three uniforms, of which perhaps one is active. The others keep location -1,
    // and their setters do nothing.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform writes to the current program, so this one has to be current before its samplers
    // are set. It stays current afterwards.
    use();
    // Ties each sampler to the texture unit of its number: u_Texture2, at UNIFORM_SAMPLER0 + 2,
    // reads from unit 2. This relies on the four sampler constants being consecutive.
    for (int unit = 0; unit < 4; ++unit)
    {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1)
        {
            setUniformLocationWith1i(location, unit);
        }
    }
}

void GLProgram::use()
{
    GL::useProgram(_program);
}

// Takes the model-view matrix from the Director's stack; the overload below takes it from the
// caller. Both use the Director's projection.
void GLProgram::setUniformsForBuiltins()
{
    Director* director = Director::getInstance();
    setUniformsForBuiltins(director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW));
}

// Fills only the built-ins that the flags of updateUniforms() report, so before that call nothing
// is sent. It does not call use(): the program must already be current.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    if (_director == nullptr)
    {
        _director = Director::getInstance();
    }
    const Mat4& projection = _director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);

    if (_flags.usesP)
    {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_flags.usesMV)
    {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_flags.usesMVP)
    {
        // Projection goes on the left, so a vertex passes through the model-view matrix first.
        Mat4 mvp = projection;
        mvp.multiply(modelView);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
    if (WorkCounter::isCounting())
    {
        // What the vertex shader takes a_position through, for the draws that follow.
        WorkCounter::setDrawTransform(_flags.usesMVP || _flags.usesMV ? projection * modelView
                                      : _flags.usesP                  ? projection
                                                                      : Mat4::IDENTITY);
    }
    // Normals need the inverse transpose to stay perpendicular to a surface under uneven scaling:
    // a model-view that scales x by 2 scales a normal's x by 0.5. The translation, elements 12 to
    // 14 of the column-major matrix, is cleared because directions do not move. The nine values
    // kept are the first three of each of the first three columns.
    if (_flags.usesNormal)
    {
        Mat4 normal = modelView;
        normal.m[12] = normal.m[13] = normal.m[14] = 0.0f;
        normal.inverse();
        normal.transpose();
        const GLfloat normalMatrix[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                         normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }
    if (_flags.usesTime)
    {
        // Time is counted in frames, not read from a clock, so it stands still when the frame
        // count does. With 120 frames at an interval of 1/60 it is 2, and u_Time becomes (0.2, 2,
        // 4, 8). The product is taken in double, so a large frame count is not rounded before it
        // is multiplied.
        const float time = static_cast<float>(static_cast<double>(_director->getTotalFrames()) *
                                              static_cast<double>(_director->getAnimationInterval()));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f,
                                 time * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time * 0.125f, time * 0.25f, time * 0.5f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time * 0.125f, time * 0.25f, time * 0.5f,
                                 std::cos(time));
    }
    if (_flags.usesRandom)
    {
        Random& random = Random::getInstance();
        // Drawn in separate statements to fix which number lands in which component; C++ leaves
        // the order of evaluating call arguments open. Each call takes four numbers from the
        // shared generator, which shifts what its other users get next.
        const float r0 = random.nextFloat01();
        const float r1 = random.nextFloat01();
        const float r2 = random.nextFloat01();
        const float r3 = random.nextFloat01();
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// Says whether a value must be sent to GL, and remembers it if so. The caller has to send it on
// true, with this program current; otherwise the cache would hold a value GL never got, and later
// equal ones would be held back. The first value for a location is always sent, even zero.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    // Location -1 means the linked program has no such uniform; nothing is cached or sent.
    if (location < 0)
    {
        return false;
    }
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end())
    {
        const auto* begin = static_cast<const uint8_t*>(data);
        _hashForUniforms.emplace(location, std::vector<uint8_t>(begin, begin + bytes));
        return true;
    }
    std::vector<uint8_t>& cached = it->second;
    // A location always carries the same byte count; a different one (a caller fault) is resent whole.
    if (cached.size() != bytes)
    {
        const auto* begin = static_cast<const uint8_t*>(data);
        cached.assign(begin, begin + bytes);
        return true;
    }
    // Compares bytes, not numbers: 0.0 and -0.0 count as different and are sent again, while a NaN
    // with the same bits is held back.
    if (std::memcmp(cached.data(), data, bytes) == 0)
    {
        return false;
    }
    std::memcpy(cached.data(), data, bytes);
    return true;
}

// The raw bytes last passed to a setter for this location, or null if none were since the cache
// was last cleared. A value sent with glUniform directly does not show up here. The pointer is
// good only until the cache is cleared.
const std::vector<uint8_t>* GLProgram::getUniformValue(GLint location) const
{
    const auto it = _hashForUniforms.find(location);
    return it != _hashForUniforms.end() ? &it->second : nullptr;
}

// Forgets the remembered bytes without touching GL, so the next setter call for each location
// sends its value again.
void GLProgram::clearUniformCache()
{
    _hashForUniforms.clear();
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1)))
    {
        glUniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
    {
        glUniform1f(location, f1);
    }
}

// The components are gathered into an array so that they are compared and remembered as one value:
// a change in either sends both.
void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

// `numberOfArrays` counts elements, not bytes, and `floats` must hold them all, as the whole range
// is compared and copied. An array is remembered under the location it is set through, so setting
// one of its elements through that element's own location does not update this entry.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * numberOfArrays))
    {
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// Three floats an element: 2 elements compare and send 24 bytes.
void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * numberOfArrays))
    {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * numberOfArrays))
    {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// Nine floats a matrix, column after column with no padding. OpenGL ES 2 accepts only GL_FALSE for
// transposing, so the matrices must already be column-major.
void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 9 * numberOfMatrices))
    {
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// Sixteen floats a matrix, column-major as above, so one matrix takes 64 bytes in the cache.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 16 * numberOfMatrices))
    {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// After link() both shader fields print as 0, because the shader objects have been released by
// then. snprintf cuts the text off at the buffer's size rather than write past it.
std::string GLProgram::getDescription() const
{
    char text[160];
    std::snprintf(text, sizeof(text),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

} // namespace engine
