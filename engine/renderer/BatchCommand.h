#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

namespace engine
{

class GLProgram;
class TextureAtlas;

// Draws every quad of one texture atlas in one call, or those its owner's quad filter chooses.
class BatchCommand : public RenderCommand
{
public:
    // Chooses, as the batch draws, which quads of the atlas go to the driver: its owner knows which can show.
    class QuadFilter
    {
    public:
        // With the program, texture and blending set.
        virtual void drawChosenQuads(TextureAtlas& atlas, const Mat4& modelView) = 0;

    protected:
        ~QuadFilter() = default;
    };

    BatchCommand();
    ~BatchCommand() override;

    // The atlas must be non-null and carry a texture; without a filter every quad is drawn.
    void init(float globalOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, QuadFilter* filter = nullptr);
    void execute();
    // The program a batch of `shader` whose quads are all opaque white is drawn with instead; null when
    // it has none.
    static GLProgram* whiteStandIn(GLProgram* shader);
    // What the frame's damage pass keys the batch by and places it with.
    void describe(class DrawFootprint& footprint) const;

protected:
    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    QuadFilter* _filter = nullptr;
    Mat4 _mv;
};

} // namespace engine
