#include "engine/renderer/BatchCommand.h"

#include "engine/renderer/DrawState.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine
{

BatchCommand::BatchCommand()
    : _textureID(0), _shader(nullptr), _blendType(BlendFunc::DISABLE), _textureAtlas(nullptr)
{
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform, QuadFilter* filter)
{
    _globalOrder = globalOrder;
    _textureID = (textureAtlas != nullptr && textureAtlas->getTexture() != nullptr)
                     ? textureAtlas->getTexture()->getName()
                     : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _filter = filter;
    _mv = modelViewTransform;
}

GLProgram* BatchCommand::whiteStandIn(GLProgram* shader)
{
    // White quads multiply by one: the texture-only program draws the same bytes for less per pixel.
    GLProgramCache* programs = GLProgramCache::getInstance();
    if (shader == nullptr ||
        shader != programs->getBuiltInGLProgram(GLProgramCache::kShaderType_PositionTextureColor))
    {
        return nullptr;
    }
    // Where the texture-only program did not build (no highp sampler), the sprites' own program draws them.
    GLProgram* textureOnly = programs->getBuiltInGLProgram(GLProgramCache::kShaderType_PositionTexture);
    return (textureOnly != nullptr && textureOnly->isLinked()) ? textureOnly : nullptr;
}

void BatchCommand::execute()
{
    if (_shader == nullptr || _textureAtlas == nullptr)
    {
        return;
    }
    GLProgram* shader = _shader;
    if (GLProgram* standIn = whiteStandIn(_shader); standIn != nullptr && _textureAtlas->areQuadsWhite())
    {
        shader = standIn;
    }
    shader->use();
    shader->setUniformsForBuiltins(_mv);
    GL::bindTexture2D(_textureID);
    const BlendFunc opaqueBlend = blendOfOpaqueDraw(_blendType);
    const BlendFunc blend =
        opaqueBlend != _blendType && _textureAtlas->areQuadsOpaque() ? opaqueBlend : _blendType;
    GL::blendFunc(blend.src, blend.dst);
    if (_filter != nullptr)
    {
        _filter->drawChosenQuads(*_textureAtlas, _mv);
    }
    else
    {
        _textureAtlas->drawQuads();
    }
}

void BatchCommand::describe(DrawFootprint& footprint) const
{
    if (_shader == nullptr || _textureAtlas == nullptr)
    {
        return;
    }
    if (_shader->readsChangingBuiltins())
    {
        footprint.markUnknown();
        return;
    }
    // The atlas's version changes with its quads, their number and its texture; the filter's choice
    // follows from the transform and from the other layers, which have keys of their own.
    footprint.mixValue(_shader);
    footprint.mixSharedUniforms(*_shader);
    footprint.mixTexture(_textureID);
    footprint.mixValue(_blendType.src);
    footprint.mixValue(_blendType.dst);
    footprint.mixValue(_textureAtlas->getVersion());
    footprint.mixValue(_textureAtlas->getTotalQuads());
    footprint.mixValue(_filter);
    footprint.mix(_mv.m, sizeof(_mv.m));
    float low[3];
    float high[3];
    if (_textureAtlas->getQuadBounds(low, high))
    {
        footprint.addBox(_mv, low, high);
    }
}

} // namespace engine
