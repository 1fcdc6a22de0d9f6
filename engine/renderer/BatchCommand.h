#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

namespace engine
{

class GLProgram;
class TextureAtlas;

// Draws every quad of one texture atlas in one call.
class BatchCommand : public RenderCommand
{
public:
    BatchCommand();
    ~BatchCommand() override;

    // The atlas must be non-null and carry a texture.
    void init(float globalOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);
    void execute();

protected:
    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    Mat4 _mv;
};

} // namespace engine
