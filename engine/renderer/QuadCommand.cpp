/*
 * Fills a quad command for the current frame and keeps its material id in step with texture, blend
 * function and program state, so that the renderer can merge neighbours by comparing one number.
 */
#include "engine/renderer/QuadCommand.h"

#include "engine/renderer/CommandMaterial.h"

namespace engine
{

QuadCommand::QuadCommand()
    : _materialID(0), _textureID(0), _glProgramState(nullptr), _blendType(BlendFunc::DISABLE),
      _quads(nullptr), _quadsCount(0)
{
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& mv)
{
    _globalOrder = globalOrder;
    _quadsCount = quadCount;
    _quads = quads;
    _mv = mv;

    // The id is worked out again only when one of its inputs changed. The matrix is not one of
    // them: the renderer transforms the positions itself.
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState)
    {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void QuadCommand::generateMaterialID()
{
    _materialID = commandMaterialID(_glProgramState, _textureID, _blendType);
}

void QuadCommand::useMaterial() const
{
    useCommandMaterial(_glProgramState, _textureID, _blendType, _mv);
}

} // namespace engine
