/*
 * Turns a draw's program, texture and blend pair into one number for batching, and separately sets
 * that state in GL before drawing.
 */
#include "engine/renderer/CommandMaterial.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

#include <xxhash.h>

namespace engine
{

uint32_t commandMaterialID(const GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blendType)
{
    // A null state also gives 0, before the pointer is used below.
    if (glProgramState == nullptr || glProgramState->getUniformCount() > 0)
    {
        return 0;
    }
    GLProgram* program = glProgramState->getGLProgram();
    // Four 32-bit words leave no padding, so equal materials hash equal bytes.
    const uint32_t key[4] = {program != nullptr ? static_cast<uint32_t>(program->getProgram()) : 0u,
                             static_cast<uint32_t>(textureID), static_cast<uint32_t>(blendType.src),
                             static_cast<uint32_t>(blendType.dst)};
    return XXH32(key, sizeof(key), 0);
}

void useCommandMaterial(GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blendType,
                        const Mat4& mv)
{
    GL::bindTexture2D(textureID);
    GL::blendFunc(blendType.src, blendType.dst);
    // Without a state, the program already in use stays.
    if (glProgramState != nullptr)
    {
        glProgramState->apply(mv);
    }
}

} // namespace engine
