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

// Textured quads, batched by the renderer with neighbouring quad commands of the same material id.
// The quads stay the owner's and must stay unchanged until the frame has been rendered.
class QuadCommand : public RenderCommand
{
public:
    QuadCommand();
    ~QuadCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& mv);

    // Binds the texture on unit 0, sets the blend function and applies the program state with mv.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int64_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    // 0 (never batched) when the program state carries per-node uniform values; otherwise the XXH32 of the
    // program name, texture and blend pair.
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads;
    int64_t _quadsCount;
    Mat4 _mv;
};

} // namespace engine
