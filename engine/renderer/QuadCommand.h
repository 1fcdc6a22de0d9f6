#pragma once

#include "engine/math/Vertex.h"
#include "engine/renderer/MaterialCommand.h"

#include <cstdint>

namespace engine
{

// Textured quads, batched by the renderer with neighbouring quad commands of the same material id.
// The quads stay the owner's and must stay unchanged until the frame has been rendered.
class QuadCommand : public MaterialCommand
{
public:
    QuadCommand() : MaterialCommand(Type::QUAD_COMMAND) {}

    // Every frame, for every sprite: kept inline.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& mv)
    {
        _quads = quads;
        _quadsCount = quadCount;
        setMaterial(globalOrder, textureID, glProgramState, blendType, mv);
    }

    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int64_t getQuadCount() const { return _quadsCount; }

private:
    V3F_C4B_T2F_Quad* _quads = nullptr;
    int64_t _quadsCount = 0;
};

} // namespace engine
