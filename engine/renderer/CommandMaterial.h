#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{

class GLProgramState;

// The material of a textured render command (program state, texture, blend pair), shared by the quad and
// triangles commands so both batch by the same key and draw with the same state.

// 0 (never batched) when the program state carries per-node uniform values; otherwise the XXH32 of the
// program name, texture and blend pair.
uint32_t commandMaterialID(const GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blendType);

// Binds the texture on unit 0, sets the blend function and applies the program state with mv.
void useCommandMaterial(GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blendType,
                        const Mat4& mv);

} // namespace engine
