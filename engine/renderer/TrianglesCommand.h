#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vertex.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{

class GLProgramState;

// Indexed triangles, batched by the renderer like quads: vertices transformed on the processor and
// consecutive commands of one material drawn together.
class TrianglesCommand : public RenderCommand
{
public:
    struct Triangles
    {
        V3F_C4B_T2F* verts;
        unsigned short* indices;
        int64_t vertCount;
        int64_t indexCount;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& mv);
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    const Triangles& getTriangles() const { return _triangles; }
    int64_t getVertexCount() const { return _triangles.vertCount; }
    int64_t getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Triangles _triangles;
    Mat4 _mv;
};

} // namespace engine
