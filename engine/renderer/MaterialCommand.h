#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{

class GLProgramState;

// A textured command's material (program state, texture, blend pair) and the modelview its program is
// applied with. The renderer merges neighbouring commands of one material id into one draw: quads and
// triangles batch by the same key and draw with the same state.
class MaterialCommand : public RenderCommand
{
public:
    // 0 (never batched) when the program state carries per-node uniform values; otherwise the XXH32 of the
    // program name, texture and blend pair.
    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

    // Binds the texture on unit 0, sets the blend function and applies the program state with the modelview.
    void useMaterial() const { useMaterialWith(_glProgramState); }
    // The same with another program state in place of the command's own.
    void useMaterialWith(GLProgramState* glProgramState) const;

protected:
    explicit MaterialCommand(Type type);

    // Called for every frame's command: the id is hashed again only when the material changed.
    void setMaterial(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                     const BlendFunc& blendType, const Mat4& mv)
    {
        _globalOrder = globalOrder;
        _mv = mv;
        if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
            _glProgramState != glProgramState)
        {
            _textureID = textureID;
            _blendType = blendType;
            _glProgramState = glProgramState;
            generateMaterialID();
        }
    }

private:
    void generateMaterialID();

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Mat4 _mv;
};

} // namespace engine
