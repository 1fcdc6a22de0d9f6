#pragma once

#include "engine/math/Vertex.h"
#include "engine/renderer/MaterialCommand.h"

#include <cstdint>

namespace engine
{

// Indexed triangles, batched by the renderer like quads: vertices transformed on the processor and
// consecutive commands of one material drawn together.
class TrianglesCommand : public MaterialCommand
{
public:
    struct Triangles
    {
        V3F_C4B_T2F* verts;
        unsigned short* indices;
        int64_t vertCount;
        int64_t indexCount;
    };

    TrianglesCommand() : MaterialCommand(Type::TRIANGLES_COMMAND) {}

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& mv)
    {
        _triangles = triangles;
        setMaterial(globalOrder, textureID, glProgramState, blendType, mv);
    }

    const Triangles& getTriangles() const { return _triangles; }
    int64_t getVertexCount() const { return _triangles.vertCount; }
    int64_t getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }

private:
    Triangles _triangles{};
};

} // namespace engine
