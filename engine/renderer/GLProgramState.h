#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace engine
{

class GLProgram;
class Texture2D;
struct Uniform;
struct VertexAttrib;

// A value for one of a program's own uniforms: a plain value, a texture on a unit, or a callback.
class UniformValue
{
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void apply();

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setTexture(GLuint textureId, GLuint textureUnit);
    void setCallback(const Callback& callback);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    bool usesCallback() const { return _useCallback; }

private:
    void clearCallback();

    Uniform* _uniform;
    GLProgram* _glprogram;
    bool _useCallback;
    union U
    {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct
        {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        Callback* callback;
    } _value;
};

// A value for one vertex attribute: a client-side pointer description or a callback.
class VertexAttribValue
{
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    void apply();
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    void setCallback(const Callback& callback);

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    void clearCallback();

    VertexAttrib* _vertexAttrib;
    bool _useCallback;
    bool _enabled;
    union U
    {
        struct
        {
            GLint size;
            GLenum type;
            GLboolean normalized;
            GLsizei stride;
            GLvoid* pointer;
        } pointer;
        Callback* callback;
    } _value;
};

// A program with values for its own uniforms and attributes. States are shared: the program-state cache
// keeps one per program, so every node using that program sees the same values.
class GLProgramState : public Ref
{
public:
    // A new autoreleased state of its own (not shared), or null.
    static GLProgramState* create(GLProgram* glprogram);
    // The shared state of that program from the program-state cache.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the program cache's program of that key; null when the key is unknown.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* program);

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    GLProgram* getGLProgram() const { return _glprogram; }
    void setGLProgram(GLProgram* glprogram);

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }

    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);

    // Setters by name; a name the program lacks is ignored.
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    void setUniformCallback(const std::string& name, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& name, Texture2D* texture);
    void setUniformTexture(const std::string& name, GLuint textureId);

    UniformValue* getUniformValue(const std::string& name);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

private:
    void resetGLProgram();
    void updateUniformsAndAttributes();

    bool _uniformAttributeValueDirty;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags;
    GLProgram* _glprogram;
    // Texture units handed to sampler uniforms, in the order they were first set.
    int _textureUnitIndex;
    std::unordered_map<std::string, int> _boundTextureUnits;
};

} // namespace engine
