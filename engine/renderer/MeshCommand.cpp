/*
 * Draws an indexed mesh either alone, through execute, or in a run: preBatchDraw, batchDraw for
 * each command, then postBatchDraw. Both ways switch on cull and depth state, apply the program
 * and send colour, palette and scene lights as uniforms before the draw call. Texture, blending
 * and depth test pass through the GL state cache, while buffers are bound directly. What was
 * switched on is recorded in flags shared by all mesh commands, so one restoreRenderState undoes a
 * whole run. The scene lights are a shared list too, filtered by each command's light mask at
 * upload.
 */
#include "engine/renderer/MeshCommand.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/WorkCounter.h"

#include <algorithm>

namespace engine
{
namespace
{

static_assert(sizeof(Vec3) == 3 * sizeof(float), "light arrays are uploaded as packed floats");

// What the mesh commands of the current run have enabled; undone together by restoreRenderState.
bool s_cullFaceEnabled = false;
bool s_depthTestEnabled = false;
bool s_depthWriteEnabled = false;
// 0 is no valid face, so the first command after a restore sends its own face to GL.
GLenum s_cullFace = 0;

// Empty until setSceneLights fills it; while it is empty the draws skip the light upload.
std::vector<MeshCommand::Light>& sceneLights()
{
    static std::vector<MeshCommand::Light> lights;
    return lights;
}

// Re-sized and zeroed on each upload; the capacity stays, so uploads do not allocate after the first.
struct LightArrays
{
    std::vector<Vec3> dirColors, dirDirections;
    std::vector<Vec3> pointColors, pointPositions;
    std::vector<float> pointRangeInverses;
    std::vector<Vec3> spotColors, spotPositions, spotDirections;
    std::vector<float> spotInnerCos, spotOuterCos, spotRangeInverses;
};

LightArrays& lightArrays()
{
    static LightArrays arrays;
    return arrays;
}

// A negative count is taken as 0, and every slot is overwritten with T(), so no light of the last
// upload remains.
template <typename T> void resetArray(std::vector<T>& array, int count)
{
    array.assign(static_cast<size_t>(std::max(count, 0)), T());
}

Vec3 lightColor(const MeshCommand::Light& light)
{
    // Maps 0 to 255 onto 0 to 1, then scales: a channel of 51 at intensity 0.5 gives 0.1. Nothing
    // is clamped, so an intensity above 1 can push a channel past 1.
    return Vec3(light.displayedColor.r / 255.0f * light.intensity,
                light.displayedColor.g / 255.0f * light.intensity,
                light.displayedColor.b / 255.0f * light.intensity);
}

// The light looks down its node's negative z axis.
Vec3 lightDirection(const Mat4& transform)
{
    // Elements 8 to 10 are the third column of the matrix, the node's z axis in world space; an
    // identity transform gives (0, 0, -1). Normalising takes out the node's scale.
    Vec3 direction(-transform.m[8], -transform.m[9], -transform.m[10]);
    direction.normalize();
    return direction;
}

Vec3 lightPosition(const Mat4& transform)
{
    // The fourth column holds the translation, which is the node's origin in world space.
    return Vec3(transform.m[12], transform.m[13], transform.m[14]);
}

float rangeInverse(float range)
{
    // A range of 4 gives 0.25; a range of 0 gives 0 instead of dividing by zero.
    return range != 0.0f ? 1.0f / range : 0.0f;
}

} // namespace

// The null uniform program makes the first setUniforms look up its locations, and the light mask
// of 0 matches no light until setLightMask is called.
MeshCommand::MeshCommand()
    : _textureID(0), _glProgramState(nullptr), _blendType(BlendFunc::DISABLE),
      _displayColor(1.0f, 1.0f, 1.0f, 1.0f), _matrixPalette(nullptr), _matrixPaletteSize(0), _vao(0),
      _vertexBuffer(0), _indexBuffer(0), _primitive(GL_TRIANGLES), _indexFormat(GL_UNSIGNED_SHORT),
      _indexCount(0), _cullFaceEnabled(false), _cullFace(GL_BACK), _depthTestEnabled(false),
      _depthWriteEnabled(false), _lightMask(0), _uniformProgram(nullptr), _colorLocation(-1),
      _paletteLocation(-1)
{
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand()
{
    // The vertex array object is the one GL name the command generates itself, so it is the only
    // one deleted here.
    releaseVAO();
}

// Leaves colour, palette, light mask, cull and depth settings as they were, so a command
// initialised again keeps them until their setters are called.
void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, ssize_t indexCount, const Mat4& mv)
{
    // Only logged: prepareDraw turns such a command away at each draw.
    if (glProgramState == nullptr)
        log("MeshCommand: no program state; the mesh will not be drawn");
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
}

void MeshCommand::setSceneLights(const std::vector<Light>& lights)
{
    // Copies the list, so later changes to the caller's lights show only after another call.
    sceneLights() = lights;
}

const std::vector<MeshCommand::Light>& MeshCommand::getSceneLights()
{
    return sceneLights();
}

// execute, preBatchDraw, batchDraw and buildVAO all stop when this fails, so the code after it can
// use the program state and its program without null checks.
bool MeshCommand::prepareDraw()
{
    return _glProgramState != nullptr && _glProgramState->getGLProgram() != nullptr && _vertexBuffer != 0 &&
           _indexBuffer != 0 && _indexCount > 0;
}

// Only switches state on: what an earlier command of the run enabled stays on for the later ones
// until restoreRenderState. When two commands in a row ask for culling, glEnable runs once.
void MeshCommand::applyRenderState()
{
    if (_cullFaceEnabled && !s_cullFaceEnabled)
    {
        glEnable(GL_CULL_FACE);
        s_cullFaceEnabled = true;
    }
    // GL keeps the face apart from the culling switch, so it is compared and sent even when this
    // command does not cull.
    if (s_cullFace != _cullFace)
    {
        glCullFace(_cullFace);
        s_cullFace = _cullFace;
    }
    // Depth test and writes that were on before the mesh (the director's depth test, the renderer's
    // transparent pass) are not recorded, so restoring does not switch them off behind their owner's back.
    if (_depthTestEnabled && !s_depthTestEnabled && !GL::isDepthTesting())
    {
        GL::setDepthTest(true);
        s_depthTestEnabled = true;
    }
    if (_depthWriteEnabled && !s_depthWriteEnabled)
    {
        // Asked of GL because the state cache has no call for the depth mask. Once the run has
        // switched writes on, the flag spares further queries.
        GLboolean writing = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writing);
        if (writing == GL_FALSE)
        {
            glDepthMask(GL_TRUE);
            s_depthWriteEnabled = true;
        }
    }
}

// Undoes only what the flags record, so a call with nothing recorded makes no GL call.
void MeshCommand::restoreRenderState()
{
    if (s_cullFaceEnabled)
    {
        glDisable(GL_CULL_FACE);
        s_cullFaceEnabled = false;
    }
    if (s_depthTestEnabled)
    {
        GL::setDepthTest(false);
        s_depthTestEnabled = false;
    }
    if (s_depthWriteEnabled)
    {
        glDepthMask(GL_FALSE);
        s_depthWriteEnabled = false;
    }
    s_cullFace = 0;
}

void MeshCommand::setUniforms()
{
    // "u_color" and "u_matrixPalette" are not user uniforms of the program (their names begin with "u_"), so
    // a program state would drop them: they go to the program in use directly.
    GLProgram* program = _glProgramState->getGLProgram();
    // A uniform location holds only for the program it came from, so both are looked up again when
    // the program differs from the last one.
    if (program != _uniformProgram)
    {
        _uniformProgram = program;
        _colorLocation = program->getUniformLocationForName("u_color");
        _paletteLocation = program->getUniformLocationForName("u_matrixPalette");
    }
    program->setUniformLocationWith4f(_colorLocation, _displayColor.x, _displayColor.y, _displayColor.z,
                                      _displayColor.w);
    // Straight to GL: a palette is too large for the program's value cache to be worth comparing.
    if (_matrixPaletteSize > 0 && _matrixPalette != nullptr && _paletteLocation >= 0)
        glUniform4fv(_paletteLocation, _matrixPaletteSize, _matrixPalette);
}

void MeshCommand::drawElements()
{
    // The null pointer means offset 0 in the bound index buffer, so the caller must have bound
    // one, directly or through the vertex array object.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (WorkCounter::isCounting())
    {
        // The caller's buffers are only GL's: the draw counts, its pixels do not.
        WorkCounter::countDraw(_primitive, {}, nullptr, 0, static_cast<GLsizei>(_indexCount), Mat4::IDENTITY);
    }
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::execute()
{
    if (!prepareDraw())
        return;
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Attribute pointers refer to the array buffer bound when they are set, so this comes before
    // the program state is applied.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    _glProgramState->apply(_mv);
    // Uniform calls act on the program in use, so they follow apply. The lights come after the
    // colour because setLightUniforms overwrites u_color for programs without normals.
    setUniforms();
    if (!sceneLights().empty())
        setLightUniforms(sceneLights());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    drawElements();
    restoreRenderState();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Binds what a run draws from: texture, blending, buffers and attributes. Where vertex array
// objects are in use, one is built at the first batched draw and kept; otherwise the attributes
// are set up again on each call.
void MeshCommand::preBatchDraw()
{
    if (!prepareDraw())
        return;
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (glext::useVertexArrayObjects() && _vao == 0)
        buildVAO();
    if (_vao != 0)
    {
        GL::bindVAO(_vao);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

// Binds no texture or buffer, so the last preBatchDraw must have bound the ones this command
// needs. Modelview, colour, palette and lights may differ within a run and are sent for each
// command.
void MeshCommand::batchDraw()
{
    if (!prepareDraw())
        return;
    applyRenderState();
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();
    setUniforms();
    if (!sceneLights().empty())
        setLightUniforms(sceneLights());
    drawElements();
}

// Branches on _vao as preBatchDraw does, so that it unbinds what that path bound.
void MeshCommand::postBatchDraw()
{
    restoreRenderState();
    if (_vao != 0)
    {
        GL::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// Records the attribute setup and the index buffer in a new vertex array object, replacing an
// earlier one. Without the extension call _vao stays 0, and preBatchDraw then binds the buffers
// itself.
void MeshCommand::buildVAO()
{
    releaseVAO();
    if (!prepareDraw() || glext::genVertexArrays == nullptr)
        return;
    glext::genVertexArrays(1, &_vao);
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Enabled directly because GL::enableVertexAttribs unbinds the vertex array object, and these
    // switches must be recorded in it.
    for (GLuint i = 0; i < 32; ++i)
    {
        if (flags & (1u << i))
            glEnableVertexAttribArray(i);
    }
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // Unbound before the index buffer is: the element buffer binding is part of the vertex array
    // object, and clearing it first would record 0 there.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    if (_vao != 0)
    {
        if (glext::deleteVertexArrays != nullptr)
            glext::deleteVertexArrays(1, &_vao);
        _vao = 0;
        // GL itself drops the binding of a deleted object; this brings the state cache in line, so
        // that a later object given the same name is not taken for one already bound.
        GL::bindVAO(0);
    }
}

// Has two outcomes: a program without a normal attribute gets the ambient light multiplied into
// u_color, any other gets arrays of lights by type plus one ambient colour.
void MeshCommand::setLightUniforms(const std::vector<Light>& lights)
{
    if (_glProgramState == nullptr || _glProgramState->getGLProgram() == nullptr)
        return;
    GLProgram* program = _glProgramState->getGLProgram();
    // A mask of 3 accepts lights flagged 1 or 2 but not 4. The mask has 16 bits, so higher flag
    // bits never match.
    auto counts = [this](const Light& light) { return light.enabled && (light.lightFlag & _lightMask) != 0; };

    if ((_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) == 0)
    {
        Vec3 ambient(0.0f, 0.0f, 0.0f);
        bool any = false;
        for (const Light& light : lights)
        {
            if (light.type != Light::Type::AMBIENT || !counts(light))
                continue;
            // Summed on the 0 to 255 scale and divided once at the end: reds of 255 and 51, both
            // at intensity 0.5, add up to 153, which becomes 0.6.
            ambient.x += light.displayedColor.r * light.intensity;
            ambient.y += light.displayedColor.g * light.intensity;
            ambient.z += light.displayedColor.b * light.intensity;
            any = true;
        }
        if (any)
        {
            ambient.x /= 255.0f;
            ambient.y /= 255.0f;
            ambient.z /= 255.0f;
        }
        // Replaces the value setUniforms sent, so it has to run after it. Alpha is not lit; with
        // no matching ambient light the colour becomes black.
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"),
                                          _displayColor.x * ambient.x, _displayColor.y * ambient.y,
                                          _displayColor.z * ambient.z, _displayColor.w);
        return;
    }

    const Configuration* configuration = Configuration::getInstance();
    const int dirCount = configuration->getMaxSupportDirLightInShader();
    const int pointCount = configuration->getMaxSupportPointLightInShader();
    const int spotCount = configuration->getMaxSupportSpotLightInShader();
    LightArrays& a = lightArrays();
    // The arrays are uploaded at full length whatever the number of lights, so unused slots must
    // be zero.
    resetArray(a.dirColors, dirCount);
    resetArray(a.dirDirections, dirCount);
    resetArray(a.pointColors, pointCount);
    resetArray(a.pointPositions, pointCount);
    resetArray(a.pointRangeInverses, pointCount);
    resetArray(a.spotColors, spotCount);
    resetArray(a.spotPositions, spotCount);
    resetArray(a.spotDirections, spotCount);
    resetArray(a.spotInnerCos, spotCount);
    resetArray(a.spotOuterCos, spotCount);
    resetArray(a.spotRangeInverses, spotCount);

    int dirs = 0, points = 0, spots = 0;
    Vec3 ambient(0.0f, 0.0f, 0.0f);
    for (const Light& light : lights)
    {
        if (!counts(light))
            continue;
        switch (light.type)
        {
        case Light::Type::DIRECTIONAL:
            // Lights beyond the configured maximum are dropped in list order: with a maximum of 2,
            // the third matching directional light is ignored. Point and spot lights follow the
            // same rule with their own maximum.
            if (dirs < dirCount)
            {
                a.dirColors[dirs] = lightColor(light);
                a.dirDirections[dirs] = lightDirection(light.nodeToWorld);
                ++dirs;
            }
            break;
        case Light::Type::POINT:
            if (points < pointCount)
            {
                a.pointColors[points] = lightColor(light);
                a.pointPositions[points] = lightPosition(light.nodeToWorld);
                a.pointRangeInverses[points] = rangeInverse(light.range);
                ++points;
            }
            break;
        case Light::Type::SPOT:
            if (spots < spotCount)
            {
                a.spotColors[spots] = lightColor(light);
                a.spotPositions[spots] = lightPosition(light.nodeToWorld);
                a.spotDirections[spots] = lightDirection(light.nodeToWorld);
                a.spotInnerCos[spots] = light.innerAngleCos;
                a.spotOuterCos[spots] = light.outerAngleCos;
                a.spotRangeInverses[spots] = rangeInverse(light.range);
                ++spots;
            }
            break;
        case Light::Type::AMBIENT:
        {
            // Ambient lights take no slot: they add up into one colour, without a maximum.
            const Vec3 color = lightColor(light);
            ambient.x += color.x;
            ambient.y += color.y;
            ambient.z += color.z;
            break;
        }
        }
    }

    // The cast relies on the assertion above that a Vec3 is exactly three floats.
    auto vec3s = [](const std::vector<Vec3>& v) { return reinterpret_cast<const GLfloat*>(v.data()); };
    auto count = [](size_t n) { return static_cast<unsigned int>(n); };
    // A maximum of 0 leaves the arrays of that type empty, so their upload is skipped.
    if (dirCount > 0)
    {
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_DirLightSourceColor"),
                                           vec3s(a.dirColors), count(a.dirColors.size()));
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_DirLightSourceDirection"),
                                           vec3s(a.dirDirections), count(a.dirDirections.size()));
    }
    if (pointCount > 0)
    {
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_PointLightSourceColor"),
                                           vec3s(a.pointColors), count(a.pointColors.size()));
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_PointLightSourcePosition"),
                                           vec3s(a.pointPositions), count(a.pointPositions.size()));
        program->setUniformLocationWith1fv(
            program->getUniformLocationForName("u_PointLightSourceRangeInverse"), a.pointRangeInverses.data(),
            count(a.pointRangeInverses.size()));
    }
    if (spotCount > 0)
    {
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_SpotLightSourceColor"),
                                           vec3s(a.spotColors), count(a.spotColors.size()));
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_SpotLightSourcePosition"),
                                           vec3s(a.spotPositions), count(a.spotPositions.size()));
        program->setUniformLocationWith3fv(program->getUniformLocationForName("u_SpotLightSourceDirection"),
                                           vec3s(a.spotDirections), count(a.spotDirections.size()));
        program->setUniformLocationWith1fv(
            program->getUniformLocationForName("u_SpotLightSourceInnerAngleCos"), a.spotInnerCos.data(),
            count(a.spotInnerCos.size()));
        program->setUniformLocationWith1fv(
            program->getUniformLocationForName("u_SpotLightSourceOuterAngleCos"), a.spotOuterCos.data(),
            count(a.spotOuterCos.size()));
        program->setUniformLocationWith1fv(
            program->getUniformLocationForName("u_SpotLightSourceRangeInverse"), a.spotRangeInverses.data(),
            count(a.spotRangeInverses.size()));
    }
    // Sent even when no ambient light matches, as black, so that the sum of an earlier mesh does
    // not stay in the program.
    program->setUniformLocationWith3f(program->getUniformLocationForName("u_AmbientLightSourceColor"),
                                      ambient.x, ambient.y, ambient.z);
}

} // namespace engine
