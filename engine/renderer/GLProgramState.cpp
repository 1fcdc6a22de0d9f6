/*
 * Holds the values a program is drawn with and sends them to GL. A GLProgramState keeps one
 * UniformValue per uniform location and one VertexAttribValue per attribute name; setters only
 * store, and the values reach GL when one of the apply methods runs. init() fills both maps from
 * the program's own lists, so a change of program discards the values set before. apply() puts the
 * program in use, points the attributes, then sends the uniforms. Both value classes keep either
 * plain data or an owned heap callback in one union, and _useCallback tells which it is.
 */
#include "engine/renderer/GLProgramState.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#include <cstring>
#include <new>

namespace engine
{

// ---------------------------------------------------------------------------------------------------------
// UniformValue

UniformValue::UniformValue() : _uniform(nullptr), _glprogram(nullptr), _useCallback(false), _value{} {}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram), _useCallback(false), _value{}
{
}

// The flag starts false because operator= begins with clearCallback(), which would otherwise read
// an unset flag and delete a stray pointer.
UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform), _glprogram(other._glprogram), _useCallback(false), _value{}
{
    *this = other;
}

UniformValue& UniformValue::operator=(const UniformValue& other)
{
    // Assigning a value to itself would otherwise delete its own callback before it could be
    // copied.
    if (this == &other)
    {
        return *this;
    }
    clearCallback();
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    if (other._useCallback)
    {
        // Each value owns its callback, so a copy gets a std::function of its own; with a shared
        // pointer both destructors would delete it.
        _value.callback = new Callback(*other._value.callback);
        _useCallback = true;
    }
    else
    {
        std::memcpy(&_value, &other._value, sizeof(_value));
        _useCallback = false;
    }
    return *this;
}

UniformValue::~UniformValue()
{
    clearCallback();
}

// Has to run before anything else is written to the union: plain data written over a live pointer
// would leak the callback, and the flag would still send apply() and the destructor to it.
void UniformValue::clearCallback()
{
    if (_useCallback)
    {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

// Picks the union member by the uniform's type in the program, not by the setter last called, so
// the two have to match: setInt(1) on a GL_FLOAT uniform would send the integer's bits read as a
// float, which is almost 0 and not 1.0. Types without a case send nothing.
void UniformValue::apply()
{
    // Tested before the null check, so a callback may be handed a null uniform.
    if (_useCallback)
    {
        (*_value.callback)(_glprogram, _uniform);
        return;
    }
    if (_uniform == nullptr || _glprogram == nullptr)
    {
        return;
    }
    const GLint location = _uniform->location;
    switch (_uniform->type)
    {
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                             _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                             _value.v4Value[2], _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    case GL_SAMPLER_2D:
        // The sampler gets the unit number, not the texture id: for texture 7 on unit 2 the
        // uniform is set to 2 and texture 7 is bound to unit 2.
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    default:
        break;
    }
}

void UniformValue::setInt(int value)
{
    clearCallback();
    _value.intValue = value;
}

void UniformValue::setFloat(float value)
{
    clearCallback();
    _value.floatValue = value;
}

void UniformValue::setVec2(const Vec2& value)
{
    clearCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value)
{
    clearCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value)
{
    clearCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value)
{
    clearCallback();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit)
{
    clearCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::setCallback(const Callback& callback)
{
    // Copied before the old value is cleared, so a failed allocation leaves the old value in
    // place.
    Callback* copy = new Callback(callback);
    clearCallback();
    _value.callback = copy;
    _useCallback = true;
}

// ---------------------------------------------------------------------------------------------------------
// VertexAttribValue

VertexAttribValue::VertexAttribValue()
    : _vertexAttrib(nullptr), _useCallback(false), _enabled(false), _value{}
{
}

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib)
    : _vertexAttrib(vertexAttrib), _useCallback(false), _enabled(false), _value{}
{
}

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other)
    : _vertexAttrib(nullptr), _useCallback(false), _enabled(false), _value{}
{
    *this = other;
}

VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other)
{
    if (this == &other)
    {
        return *this;
    }
    clearCallback();
    _vertexAttrib = other._vertexAttrib;
    // The copy is enabled only if its source was, so copying an attribute that has no value yet
    // does not make it count as set.
    _enabled = other._enabled;
    if (other._useCallback)
    {
        _value.callback = new Callback(*other._value.callback);
        _useCallback = true;
    }
    else
    {
        std::memcpy(&_value, &other._value, sizeof(_value));
        _useCallback = false;
    }
    return *this;
}

VertexAttribValue::~VertexAttribValue()
{
    clearCallback();
}

void VertexAttribValue::clearCallback()
{
    if (_useCallback)
    {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void VertexAttribValue::apply()
{
    // Attributes start disabled and are skipped until setPointer() or setCallback() gives them
    // something to apply.
    if (!_enabled)
    {
        return;
    }
    if (_useCallback)
    {
        (*_value.callback)(_vertexAttrib);
        return;
    }
    if (_vertexAttrib == nullptr)
    {
        return;
    }
    glVertexAttribPointer(_vertexAttrib->index, _value.pointer.size, _value.pointer.type,
                          _value.pointer.normalized, _value.pointer.stride, _value.pointer.pointer);
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   GLvoid* pointer)
{
    clearCallback();
    _value.pointer.size = size;
    _value.pointer.type = type;
    _value.pointer.normalized = normalized;
    _value.pointer.stride = stride;
    // Only the address is stored, so client-side vertex data has to stay in place until the draw
    // that reads it.
    _value.pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback)
{
    Callback* copy = new Callback(callback);
    clearCallback();
    _value.callback = copy;
    _useCallback = true;
    _enabled = true;
}

// ---------------------------------------------------------------------------------------------------------
// GLProgramState

GLProgramState* GLProgramState::create(GLProgram* glprogram)
{
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (state != nullptr && state->init(glprogram))
    {
        state->autorelease();
        return state;
    }
    // Reached for a null program, which init() turns down, and for a failed allocation, where
    // deleting null does nothing.
    delete state;
    return nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    return cache != nullptr ? cache->getGLProgramState(glprogram) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* glprogram = programs != nullptr ? programs->getGLProgram(glProgramName) : nullptr;
    if (glprogram == nullptr)
    {
        return nullptr;
    }
    return getOrCreateWithGLProgram(glprogram);
}

// Texture units are handed out from 1, which leaves unit 0 to GL::bindTexture2D().
GLProgramState::GLProgramState()
    : _uniformAttributeValueDirty(true), _vertexAttribsFlags(0), _glprogram(nullptr), _textureUnitIndex(1)
{
}

GLProgramState::~GLProgramState()
{
    if (_glprogram != nullptr)
    {
        // The uniform values still hold the raw program pointer after this, but their destructors
        // touch only their callbacks.
        _glprogram->release();
    }
    _attributes.clear();
    _uniforms.clear();
    _uniformsByName.clear();
}

// Ties the state to a program and builds its maps afresh, even if the program is the one already
// held. A null program returns false before anything is changed.
bool GLProgramState::init(GLProgram* glprogram)
{
    if (glprogram == nullptr)
    {
        return false;
    }
    // Retained before the old one is released: if both are the same program and this state has its
    // last reference, the other order would destroy it.
    glprogram->retain();
    if (_glprogram != nullptr)
    {
        _glprogram->release();
    }
    _glprogram = glprogram;
    resetGLProgram();

    for (auto& attrib : _glprogram->getVertexAttribs())
    {
        VertexAttrib* record = _glprogram->getVertexAttrib(attrib.first);
        _attributes.emplace(attrib.first, VertexAttribValue(record));
    }
    for (auto& uniform : _glprogram->getUserUniforms())
    {
        Uniform* record = _glprogram->getUniform(uniform.first);
        // The value keeps the program as a raw pointer, which the retain above keeps valid.
        // Lookups by name take two steps, from name to location and from location to value.
        _uniforms.emplace(uniform.second.location, UniformValue(record, _glprogram));
        _uniformsByName[uniform.first] = uniform.second.location;
    }
    _uniformAttributeValueDirty = true;
    return true;
}

// The unit table and its counter are reset together, so that the samplers of the next program are
// numbered from 1 again.
void GLProgramState::resetGLProgram()
{
    _uniforms.clear();
    _uniformsByName.clear();
    _attributes.clear();
    _boundTextureUnits.clear();
    _textureUnitIndex = 1;
    _vertexAttribsFlags = 0;
}

// Setting the current program again keeps its values. Null is turned down by init(), so the old
// program and its values stay.
void GLProgramState::setGLProgram(GLProgram* glprogram)
{
    if (glprogram != _glprogram)
    {
        init(glprogram);
    }
}

// Does its work once after each init(): it fetches the program's records again by name and works
// out the attribute mask. After that the attribute setters keep the mask up to date themselves.
void GLProgramState::updateUniformsAndAttributes()
{
    if (!_uniformAttributeValueDirty)
    {
        return;
    }
    for (auto& entry : _uniformsByName)
    {
        auto it = _uniforms.find(entry.second);
        if (it != _uniforms.end())
        {
            it->second.setUniform(_glprogram->getUniform(entry.first));
        }
    }
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes)
    {
        VertexAttrib* record = _glprogram->getVertexAttrib(entry.first);
        entry.second.setVertexAttrib(record);
        if (entry.second.isEnabled() && record != nullptr)
        {
            // One bit per attribute index, so index 3 adds 1u << 3, which is 8. The modulo keeps
            // the shift within the 32 bits of the mask.
            _vertexAttribsFlags |= 1u << (record->index % 32);
        }
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::apply(const Mat4& modelView)
{
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    updateUniformsAndAttributes();
    // Has to come before any uniform is sent, as GL uniform calls act on the program in use.
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    updateUniformsAndAttributes();
    // With no attribute set, the arrays enabled in GL are left as they are.
    if (_vertexAttribsFlags == 0)
    {
        return;
    }
    // When this is false the caller has to enable the arrays. GL::enableVertexAttribs() also binds
    // vertex array object 0, so without it the pointers below go into whichever object is bound.
    if (applyAttribFlags)
    {
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& attribute : _attributes)
    {
        attribute.second.apply();
    }
}

// Sends the uniforms whether or not they were set since the last call, in the map's unspecified
// order, so a callback cannot count on another uniform having been sent first. Needs the program
// in use, as applyGLProgram() leaves it.
void GLProgramState::applyUniforms()
{
    for (auto& uniform : _uniforms)
    {
        uniform.second.apply();
    }
}

// The pointer leads into the map and holds until init() or a change of program empties it.
UniformValue* GLProgramState::getUniformValue(const std::string& name)
{
    auto byName = _uniformsByName.find(name);
    if (byName == _uniformsByName.end())
    {
        return nullptr;
    }
    auto it = _uniforms.find(byName->second);
    return it != _uniforms.end() ? &it->second : nullptr;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name)
{
    auto it = _attributes.find(name);
    return it != _attributes.end() ? &it->second : nullptr;
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const VertexAttribValue::Callback& callback)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value != nullptr)
    {
        value->setCallback(callback);
        if (value->getVertexAttrib() != nullptr)
        {
            // Once the first apply has cleared the dirty flag, the mask is not worked out again,
            // so the bit is added here; with a mask of 0 applyAttributes() would return before
            // reaching the new value.
            _vertexAttribsFlags |= 1u << (value->getVertexAttrib()->index % 32);
        }
    }
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value != nullptr)
    {
        value->setPointer(size, type, normalized, stride, pointer);
        if (value->getVertexAttrib() != nullptr)
        {
            _vertexAttribsFlags |= 1u << (value->getVertexAttrib()->index % 32);
        }
    }
}

// Like the uniform setters below, it need not mark anything dirty, because applyUniforms() sends
// the stored values on each call. On a shared state the last value set before the apply is the one
// drawn with.
void GLProgramState::setUniformInt(const std::string& name, int value)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setInt(value);
    }
}

void GLProgramState::setUniformFloat(const std::string& name, float value)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setFloat(value);
    }
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setVec2(value);
    }
}

void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setVec3(value);
    }
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setVec4(value);
    }
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& name, const UniformValue::Callback& callback)
{
    if (UniformValue* v = getUniformValue(name))
    {
        v->setCallback(callback);
    }
}

// Keeps only the GL name and does not retain the texture, so its owner has to keep it alive as
// long as the state is applied. Null leaves the earlier value in place.
void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture)
{
    if (texture != nullptr)
    {
        setUniformTexture(name, texture->getName());
    }
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureId)
{
    UniformValue* v = getUniformValue(name);
    if (v == nullptr)
    {
        return;
    }
    // A sampler keeps its unit for as long as the program stays: the first name set gets unit 1,
    // the second unit 2, and setting the first again reuses unit 1 with the new texture.
    auto unit = _boundTextureUnits.find(name);
    if (unit != _boundTextureUnits.end())
    {
        v->setTexture(textureId, static_cast<GLuint>(unit->second));
    }
    else
    {
        v->setTexture(textureId, static_cast<GLuint>(_textureUnitIndex));
        _boundTextureUnits[name] = _textureUnitIndex++;
    }
}

} // namespace engine
