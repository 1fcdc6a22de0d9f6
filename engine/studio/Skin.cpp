/*
 * Places a bone's sprite in armature space and queues it for drawing. setSkinTransform stores the
 * fixed offset from the bone as a matrix, and refreshArmatureTransform multiplies the bone's
 * matrix onto it to give the local transform. updateTransform then turns that transform into the
 * four quad corners, which draw submits, so the calls have to run in that order whenever the pose
 * changes.
 */
#include "engine/studio/Skin.h"

#include <new>

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/Bone.h"

namespace studio
{

namespace
{

constexpr float kRadiansToDegrees = 57.29578f;

} // namespace

Skin* Skin::create()
{
    return initAutoreleased(new (std::nothrow) Skin());
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initAutoreleased(new (std::nothrow) Skin(),
                            [&](Skin* skin) { return skin->initWithSpriteFrameName(spriteFrameName); });
}

Skin* Skin::create(const std::string& imageFile)
{
    return initAutoreleased(new (std::nothrow) Skin(),
                            [&](Skin* skin) { return skin->initWithFile(imageFile); });
}

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    // The name is stored before the lookup, so it is set even when the frame isn't found and this
    // returns false.
    _displayName = spriteFrameName;
    engine::SpriteFrame* frame =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    return frame != nullptr && initWithSpriteFrame(frame);
}

bool Skin::initWithFile(const std::string& filename)
{
    _displayName = filename;
    return engine::Sprite::initWithFile(filename);
}

void Skin::setSkinTransform(const BaseData& skinTransform)
{
    _skinData.copy(&skinTransform);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    setRotationSkewX(_skinData.skewX * kRadiansToDegrees);
    // The vertical skew changes sign as well as unit: a skewY of 0.5 radians becomes about -28.65
    // degrees, while the same skewX becomes +28.65.
    setRotationSkewY(_skinData.skewY * -kRadiansToDegrees);
    setPosition(_skinData.x, _skinData.y);
    // The offset matrix has to be saved here, before refreshArmatureTransform overwrites
    // _transform with the combined one.
    _skinTransform = getNodeToParentTransform();
    refreshArmatureTransform();
}

void Skin::setBone(Bone* bone)
{
    // Only the pointer is stored; no reference is taken. A null bone, or one without an armature,
    // leaves the earlier armature in place.
    _bone = bone;
    if (_bone != nullptr && _bone->getArmature() != nullptr)
    {
        _armature = _bone->getArmature();
    }
}

void Skin::refreshArmatureTransform()
{
    if (_bone == nullptr)
    {
        return;
    }
    _transform = engine::TransformConcat(_bone->getWorldTransform(), _skinTransform);
}

void Skin::updateTransform()
{
    const engine::Mat4& m = getNodeToParentTransform();
    if (_visible)
    {
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        // Applies the 2D part of the matrix: with a scale of 2 and a translation of (10, 5), the
        // corner (3, 4) lands at (16, 13).
        auto place = [&](float u, float v) {
            return engine::Vec3(m.m[12] + u * m.m[0] + v * m.m[4], m.m[13] + u * m.m[1] + v * m.m[5],
                                _positionZ);
        };
        _quad.bl.vertices = place(x1, y1);
        _quad.br.vertices = place(x2, y1);
        _quad.tl.vertices = place(x1, y2);
        _quad.tr.vertices = place(x2, y2);
    }
    else
    {
        // A hidden skin collapses to a single point, so it covers no pixels but still has a quad
        // to hand to the atlas.
        _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = engine::Vec3(0, 0, 0);
    }
    if (_textureAtlas != nullptr)
    {
        // The index equals the current quad count, which is the slot just after the last quad.
        _textureAtlas->updateQuad(&_quad, _textureAtlas->getTotalQuads());
    }
}

engine::Mat4 Skin::getNodeToWorldTransform() const
{
    if (_armature == nullptr)
    {
        return _transform;
    }
    return engine::TransformConcat(_armature->getNodeToWorldTransform(), _transform);
}

void Skin::draw(engine::Renderer* renderer, const engine::Mat4& /*transform*/, uint32_t /*flags*/)
{
    if (_texture == nullptr)
    {
        return;
    }
    // The transform argument is ignored because the corners are already in armature space and need
    // only the current model-view matrix.
    const engine::Mat4& modelView =
        engine::Director::getInstance()->getMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1,
                      modelView);
    renderer->addCommand(&_quadCommand);
}

} // namespace studio
