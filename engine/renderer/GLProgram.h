#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{

class Director;

// An active uniform of a linked program.
struct Uniform
{
    GLint location;
    GLint size;
    GLenum type;
    std::string name;
};

// An active vertex attribute of a linked program.
struct VertexAttrib
{
    GLuint index;
    GLint size;
    GLenum type;
    std::string name;
};

// One compiled and linked shader program, the locations of the built-in uniforms, tables of its active
// attributes and own uniforms, and a per-location cache of the last uniform values sent so that an
// unchanged value never reaches GL again. Built once by the program cache; never compiled by nodes.
class GLProgram : public Ref
{
public:
    enum
    {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_TEX_COORD1 = 3,
        VERTEX_ATTRIB_TEX_COORD2 = 4,
        VERTEX_ATTRIB_TEX_COORD3 = 5,
        VERTEX_ATTRIB_NORMAL = 6,
        VERTEX_ATTRIB_MAX = 7,
    };

    enum
    {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs, in the order of their type number.
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* SHADER_NAME_POSITION_COLOR;
    static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE;
    static const char* SHADER_NAME_POSITION_TEXTURE_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* SHADER_NAME_POSITION_U_COLOR;
    static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* SHADER_NAME_LABEL_NORMAL;
    static const char* SHADER_NAME_LABEL_OUTLINE;
    static const char* SHADER_3D_POSITION;
    static const char* SHADER_3D_POSITION_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* SHADER_3D_POSITION_NORMAL;
    static const char* SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;

    static const char* UNIFORM_NAME_AMBIENT_COLOR;
    static const char* UNIFORM_NAME_P_MATRIX;
    static const char* UNIFORM_NAME_MV_MATRIX;
    static const char* UNIFORM_NAME_MVP_MATRIX;
    static const char* UNIFORM_NAME_NORMAL_MATRIX;
    static const char* UNIFORM_NAME_TIME;
    static const char* UNIFORM_NAME_SIN_TIME;
    static const char* UNIFORM_NAME_COS_TIME;
    static const char* UNIFORM_NAME_RANDOM01;
    static const char* UNIFORM_NAME_SAMPLER0;
    static const char* UNIFORM_NAME_SAMPLER1;
    static const char* UNIFORM_NAME_SAMPLER2;
    static const char* UNIFORM_NAME_SAMPLER3;
    static const char* UNIFORM_NAME_ALPHA_TEST_VALUE;

    static const char* ATTRIBUTE_NAME_POSITION;
    static const char* ATTRIBUTE_NAME_COLOR;
    static const char* ATTRIBUTE_NAME_TEX_COORD;
    static const char* ATTRIBUTE_NAME_TEX_COORD1;
    static const char* ATTRIBUTE_NAME_TEX_COORD2;
    static const char* ATTRIBUTE_NAME_TEX_COORD3;
    static const char* ATTRIBUTE_NAME_NORMAL;
    static const char* ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* ATTRIBUTE_NAME_BLEND_INDEX;

    GLProgram();
    ~GLProgram() override;

    // Creates the program, compiles and attaches each non-null source. False as soon as a compilation
    // fails (the compiler's log is printed).
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    // Binds the predefined attributes, links and reads the active attributes and uniforms. False, with
    // the linker's log printed, when the link fails; the shader objects are deleted either way.
    bool link();
    // Looks the built-in uniforms up and points the samplers at units 0 to 3.
    void updateUniforms();

    void use();
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    GLint getUniformLocation(const std::string& attributeName) const;
    GLint getUniformLocationForName(const char* name) const;
    GLint getAttribLocation(const std::string& attributeName) const;

    // Cached setters: the GL call is made only when the bytes differ from the last ones sent to that
    // location; a negative location is ignored.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    // Whether the bytes must be sent: false for a negative location or unchanged bytes.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    GLuint getProgram() const { return _program; }
    // Whether the last link() made a program that can draw.
    bool isLinked() const { return _linked; }
    GLint getBuiltinUniformLocation(int which) const { return _builtInUniforms[which]; }
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    // Whether the builtins it reads change every frame by themselves (time, random numbers).
    bool readsChangingBuiltins() const { return _flags.usesTime || _flags.usesRandom; }
    // The locations of the `u_` uniforms other than the builtins (an alpha test's threshold, a colour): set
    // on the program, not per draw, they hold for every draw after until set again.
    const std::vector<GLint>& getSharedUniformLocations() const { return _sharedUniformLocations; }
    // The bytes last sent to that location through the cached setters; null when none were.
    const std::vector<uint8_t>* getUniformValue(GLint location) const;

    // "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>"
    virtual std::string getDescription() const;

    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();

protected:
    struct Flags
    {
        unsigned int usesTime : 1;
        unsigned int usesNormal : 1;
        unsigned int usesMVP : 1;
        unsigned int usesMV : 1;
        unsigned int usesP : 1;
        unsigned int usesRandom : 1;
    };

    void clearUniformCache();
    // The builtins' names, in the order of the UNIFORM_ values.
    static const char* const* builtInUniformNames();

    GLuint _program;
    GLuint _vertShader;
    GLuint _fragShader;
    GLint _builtInUniforms[UNIFORM_MAX];
    Flags _flags;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<GLint, std::vector<uint8_t>> _hashForUniforms;
    std::vector<GLint> _sharedUniformLocations;
    Director* _director;
    bool _linked = false;
};

} // namespace engine
