/*
 * Holds one batch of indexed triangles with the material they are drawn with. init stores both and
 * derives the material ID, and useMaterial later applies the same program state, texture and
 * blending together with the stored matrix.
 */
#include "engine/renderer/TrianglesCommand.h"

#include "engine/renderer/CommandMaterial.h"

namespace engine
{

TrianglesCommand::TrianglesCommand()
    : _materialID(0), _textureID(0), _glProgramState(nullptr), _blendType(BlendFunc::DISABLE), _triangles{}
{
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv)
{
    _globalOrder = globalOrder;
    // Copies the pointers and counts, not the arrays, which must stay alive until the command is
    // drawn.
    _triangles = triangles;
    _mv = mv;
    // The ID depends on these inputs alone, so a command reused with another matrix or order keeps
    // it.
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState)
    {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID()
{
    _materialID = commandMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    useCommandMaterial(_glProgramState, _textureID, _blendType, _mv);
}

} // namespace engine
