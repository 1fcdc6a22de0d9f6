/*
 * Computes the id by which commands of equal material merge, and puts that material into GL's
 * state before a draw.
 */
#include "engine/renderer/MaterialCommand.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

#include <xxhash.h>

namespace engine
{

MaterialCommand::MaterialCommand(Type type)
{
    _type = type;
}

void MaterialCommand::generateMaterialID()
{
    // A null program state also gives 0, which keeps the command out of batching.
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0)
    {
        _materialID = 0;
        return;
    }
    GLProgram* program = _glProgramState->getGLProgram();
    // Four 32-bit words leave no padding, so equal materials hash alike.
    const uint32_t key[4] = {program != nullptr ? static_cast<uint32_t>(program->getProgram()) : 0u,
                             static_cast<uint32_t>(_textureID), static_cast<uint32_t>(_blendType.src),
                             static_cast<uint32_t>(_blendType.dst)};
    _materialID = XXH32(key, sizeof(key), 0);
}

void MaterialCommand::useMaterialWith(GLProgramState* glProgramState) const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Null applies no program; texture and blending are still set.
    if (glProgramState != nullptr)
    {
        glProgramState->apply(_mv);
    }
}

} // namespace engine
