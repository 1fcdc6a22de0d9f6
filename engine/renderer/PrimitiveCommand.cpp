/*
 * Draws one primitive outside the renderer's batches: a node hands over texture, blend function,
 * program state and matrix, and when the renderer reaches the command these are set in GL, the
 * primitive is drawn and the renderer's counters are raised.
 */
#include "engine/renderer/PrimitiveCommand.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/Renderer.h"

namespace engine
{

PrimitiveCommand::PrimitiveCommand()
    : _textureID(0), _glProgramState(nullptr), _blendType(BlendFunc::DISABLE), _primitive(nullptr)
{
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, Primitive* primitive, const Mat4& mv)
{
    _globalOrder = globalOrder;
    _textureID = textureID;
    // Program state and primitive are kept as plain pointers without a retain, so both must stay
    // alive until the frame has been rendered.
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveCommand::execute() const
{
    if (_primitive == nullptr)
    {
        return;
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr)
    {
        _glProgramState->apply(_mv);
    }
    _primitive->draw();
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

} // namespace engine
