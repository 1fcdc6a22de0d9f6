#include "engine/renderer/QuadCommand.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

#include <xxhash.h>

namespace engine
{

QuadCommand::QuadCommand()
    : _materialID(0), _textureID(0), _glProgramState(nullptr), _blendType(BlendFunc::DISABLE),
      _quads(nullptr), _quadsCount(0)
{
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& mv)
{
    _globalOrder = globalOrder;
    _quadsCount = quadCount;
    _quads = quads;
    _mv = mv;

    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState)
    {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void QuadCommand::generateMaterialID()
{
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0)
    {
        _materialID = 0;
        return;
    }
    GLProgram* program = _glProgramState->getGLProgram();
    const uint32_t key[4] = {program != nullptr ? static_cast<uint32_t>(program->getProgram()) : 0u,
                             static_cast<uint32_t>(_textureID), static_cast<uint32_t>(_blendType.src),
                             static_cast<uint32_t>(_blendType.dst)};
    _materialID = XXH32(key, sizeof(key), 0);
}

void QuadCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr)
    {
        _glProgramState->apply(_mv);
    }
}

} // namespace engine
