/*
 * Carries what a single primitive draw needs from the scene visit to the renderer, which sorts by
 * the global order that init stores and calls execute when the command's turn comes.
 */
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

namespace engine
{

class GLProgramState;
class Primitive;

// Draws a primitive with a texture, blend function and program state.
class PrimitiveCommand : public RenderCommand
{
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              Primitive* primitive, const Mat4& mv);
    void execute() const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

private:
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    // Not retained; null until init has run, and execute then returns without touching GL.
    Primitive* _primitive;
    Mat4 _mv;
};

} // namespace engine
