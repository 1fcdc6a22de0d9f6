/*
 * Hands out shader programs by string key or by type number, building a built-in one the first
 * time it is asked for. Both routes end in one map from key to program: a number is turned into a
 * key through kKeys, and a key missing from the map is matched against kKeys to pick the sources
 * to compile. The map holds one reference to each program until the cache is destroyed, so callers
 * get borrowed pointers. Building makes GL calls, so a lookup that may build needs a current GL
 * context.
 */
#include "engine/renderer/GLProgramCache.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Shaders.h"

#include <cstdio>
#include <new>

namespace engine
{

namespace
{

GLProgramCache* s_sharedGLProgramCache = nullptr;

// Indexed by type number, so the order has to follow the kShaderType_ values. A type added without
// a key here would leave a null entry at the end, and comparing a std::string with null is
// undefined.
const char* const kKeys[GLProgramCache::kShaderType_MAX] = {
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
    GLProgram::SHADER_NAME_POSITION_COLOR,
    GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
    GLProgram::SHADER_NAME_POSITION_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
    GLProgram::SHADER_NAME_LABEL_NORMAL,
    GLProgram::SHADER_NAME_LABEL_OUTLINE,
    GLProgram::SHADER_3D_POSITION,
    GLProgram::SHADER_3D_POSITION_TEXTURE,
    GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
    GLProgram::SHADER_3D_POSITION_NORMAL,
    GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
    GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP,
};

} // namespace

// Created on first use; the result is null if that allocation fails.
GLProgramCache* GLProgramCache::getInstance()
{
    if (s_sharedGLProgramCache == nullptr)
    {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
    }
    return s_sharedGLProgramCache;
}

// Clearing the pointer lets a later getInstance() start again with a new, empty cache.
void GLProgramCache::destroyInstance()
{
    if (s_sharedGLProgramCache != nullptr)
    {
        s_sharedGLProgramCache->release();
        s_sharedGLProgramCache = nullptr;
    }
}

GLProgramCache::GLProgramCache() = default;

// Gives back one reference per entry: the one a built-in program was created with, or the one
// addGLProgram() took. The pointers in _builtIn are borrowed from the same entries and must not be
// released as well.
GLProgramCache::~GLProgramCache()
{
    for (auto& entry : _programs)
    {
        entry.second->release();
    }
    _programs.clear();
}

void GLProgramCache::loadDefaultGLPrograms()
{
    for (const char* key : kKeys)
    {
        // Keys already present are skipped, because building one again would create a program that
        // emplace() refuses to store and nobody would release.
        if (_programs.count(key) == 0)
        {
            buildDefaultGLProgram(key);
        }
    }
}

// The result tells whether the key names a built-in program that is now stored, not whether its
// shaders compiled; a caller that cares has to ask the program's isLinked(). The key must not be
// in the map yet.
bool GLProgramCache::buildDefaultGLProgram(const std::string& key)
{
    for (int type = 0; type < kShaderType_MAX; ++type)
    {
        if (key != kKeys[type])
        {
            continue;
        }
        GLProgram* program = new (std::nothrow) GLProgram();
        if (program == nullptr)
        {
            return false;
        }
        if (!loadDefaultGLProgram(program, type))
        {
            log("GLProgramCache: built-in program \"%s\" failed to build", kKeys[type]);
        }
        // Stored even when broken so that lookups by key stay stable; the failure was logged.
        _programs.emplace(key, program);
        return true;
    }
    return false;
}

// Picks the two sources for the type, then compiles, binds, links and looks the uniforms up, in
// that order. An unknown type returns before anything is created in GL.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type)
{
    using namespace shaders;
    const char* vert = nullptr;
    const char* frag = nullptr;
    bool lit = false;
    switch (type)
    {
    case kShaderType_PositionTextureColor:
        vert = positionTextureColorVert;
        frag = positionTextureColorFrag;
        break;
    case kShaderType_PositionTextureColor_noMVP:
        vert = positionTextureColorNoMvpVert;
        frag = positionTextureColorFrag;
        break;
    case kShaderType_PositionTextureColorAlphaTest:
        vert = positionTextureColorVert;
        frag = positionTextureColorAlphaTestFrag;
        break;
    case kShaderType_PositionTextureColorAlphaTestNoMV:
        vert = positionTextureColorNoMvpVert;
        frag = positionTextureColorAlphaTestFrag;
        break;
    case kShaderType_PositionColor:
        vert = positionColorVert;
        frag = positionColorFrag;
        break;
    case kShaderType_PositionColor_noMVP:
        // The vertex source is the one the textured no-MVP type uses; only the fragment source
        // differs.
        vert = positionTextureColorNoMvpVert;
        frag = positionColorFrag;
        break;
    case kShaderType_PositionTexture:
        vert = positionTextureVert;
        frag = positionTextureFrag;
        break;
    case kShaderType_PositionTexture_noMVP:
        vert = positionTextureNoMvpVert;
        frag = positionTextureFrag;
        break;
    case kShaderType_PositionTexture_uColor:
        vert = positionTextureVert;
        frag = positionTextureUColorFrag;
        break;
    case kShaderType_PositionTextureA8Color:
        vert = positionTextureColorVert;
        frag = positionTextureA8ColorFrag;
        break;
    case kShaderType_Position_uColor:
        vert = positionUColorVert;
        frag = positionUColorFrag;
        break;
    case kShaderType_PositionLengthTexureColor:
        vert = positionColorLengthTextureVert;
        frag = positionColorLengthTextureFrag;
        break;
    case kShaderType_LabelDistanceFieldNormal:
        vert = positionTextureColorVert;
        frag = labelDistanceFieldNormalFrag;
        break;
    case kShaderType_LabelDistanceFieldGlow:
        vert = positionTextureColorVert;
        frag = labelDistanceFieldGlowFrag;
        break;
    case kShaderType_LabelNormal:
        vert = positionTextureColorVert;
        frag = labelNormalFrag;
        break;
    case kShaderType_LabelOutline:
        vert = positionTextureColorVert;
        frag = labelOutlineFrag;
        break;
    case kShaderType_3DPosition:
        vert = positionVert3D;
        frag = colorFrag3D;
        break;
    case kShaderType_3DPositionTex:
        vert = positionVert3D;
        frag = colorTextureFrag3D;
        break;
    case kShaderType_3DSkinPositionTex:
        vert = skinPositionVert3D;
        frag = colorTextureFrag3D;
        break;
    case kShaderType_3DPositionNormal:
        vert = positionNormalTextureVert3D;
        frag = colorNormalFrag3D;
        lit = true;
        break;
    case kShaderType_3DPositionNormalTex:
        vert = positionNormalTextureVert3D;
        frag = colorNormalTextureFrag3D;
        lit = true;
        break;
    case kShaderType_3DSkinPositionNormalTex:
        vert = skinPositionNormalTextureVert3D;
        frag = colorNormalTextureFrag3D;
        lit = true;
        break;
    default:
        return false;
    }

    // Kept for the final result instead of returning at once. The link() call stands to the left
    // of && so that a false value here cannot short-circuit it away.
    bool compiled;
    if (lit)
    {
        // The light counts go in front of both sources because a #define must precede its use. For
        // the same reason these sources cannot start with a #version line, which GLSL requires to
        // come first. The named strings keep the buffers behind c_str() alive during the call.
        const std::string macros = getShaderMacrosForLight();
        const std::string vertSource = macros + vert;
        const std::string fragSource = macros + frag;
        compiled = program->initWithByteArrays(vertSource.c_str(), fragSource.c_str());
    }
    else
    {
        compiled = program->initWithByteArrays(vert, frag);
    }
    // An attribute binding takes effect only at the next link, so this has to come before link().
    if (type == kShaderType_Position_uColor)
    {
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    }
    // Linked even after a failed compile, so that the shader objects are freed; the failure is kept.
    const bool linked = program->link() && compiled;
    // Uniform locations are assigned by linking, so they cannot be looked up earlier.
    program->updateUniforms();
    return linked;
}

// Null means the key is neither built in nor added before, or that allocation failed. A caller
// that keeps the program beyond the cache's life must retain it.
GLProgram* GLProgramCache::getGLProgram(const std::string& key)
{
    auto it = _programs.find(key);
    if (it == _programs.end())
    {
        if (!buildDefaultGLProgram(key))
        {
            return nullptr;
        }
        // Searched again because the build reports only success; after true the entry is certain
        // to exist.
        it = _programs.find(key);
    }
    return it->second;
}

// Remembers the pointer per type, so repeated calls skip the string lookup. Numbers outside 0 to
// kShaderType_MAX - 1 give null. A null result is not remembered as final: the next call tries
// again.
GLProgram* GLProgramCache::getBuiltInGLProgram(int type)
{
    if (type < 0 || type >= kShaderType_MAX)
    {
        return nullptr;
    }
    if (_builtIn[type] == nullptr)
    {
        _builtIn[type] = getGLProgram(kKeys[type]);
    }
    return _builtIn[type];
}

// The first program under a key wins, and a refused one is not retained, so it stays wholly the
// caller's. Testing for a built-in key builds that program as a side effect, so even a refused
// call may compile shaders.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    // A built-in key is taken whether or not its program was asked for yet.
    if (program == nullptr || _programs.count(key) != 0 || buildDefaultGLProgram(key))
    {
        return;
    }
    // Balanced by the release in the destructor; the caller keeps its own reference.
    program->retain();
    _programs.emplace(key, program);
}

// The limits are read when a lit program is built and become constants in its source, so changing
// the configuration later does not alter programs already in the map.
std::string GLProgramCache::getShaderMacrosForLight() const
{
    Configuration* configuration = Configuration::getInstance();
    const int directional = configuration->getMaxSupportDirLightInShader();
    const int point = configuration->getMaxSupportPointLightInShader();
    const int spot = configuration->getMaxSupportSpotLightInShader();
    // The fixed text takes 98 characters and three 32-bit ints at most 11 each, so 98 + 33 + 1 for
    // the terminator = 132 bytes fit. Another macro has to stay within the rest, as snprintf would
    // cut the text short. The closing newline keeps the shader's first line out of the last
    // #define.
    char text[256];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  directional, point, spot);
    return text;
}

} // namespace engine
