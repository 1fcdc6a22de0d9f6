/*
 * Builds sprite frames and keeps each measurement twice, in pixels and in points. Both init
 * methods end in setValues, the one place where points are derived from pixels, so the two sets
 * agree. A frame holds a retained texture, a file name that getTexture resolves through the
 * texture cache on demand, or both.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <new>

namespace engine
{

namespace
{

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

} // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    // The other overload takes pixels, so the points are scaled up here and setValues scales them
    // down again: at scale 2 a rect of (10, 20, 30, 40) is stored as (20, 40, 60, 80) pixels and
    // reads (10, 20, 30, 40) in points.
    const float scale = contentScale();
    const Rect pixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                      rect.size.height * scale);
    return createWithTexture(texture, pixels, false, Vec2(0, 0), pixels.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame)
        return nullptr;
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

void SpriteFrame::setValues(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize)
{
    const float scale = contentScale();
    _rectInPixels = rect;
    _rect = Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / scale, offset.y / scale);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / scale, originalSize.height / scale);
    _rotated = rotated;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    // Retained before the old one is released, so that initialising again with the same texture
    // cannot destroy it in between.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    setValues(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    if (_texture)
        _texture->release();
    // Drops the texture so that getTexture goes by the new file name; a texture left here would
    // win over it.
    _texture = nullptr;
    _textureFilename = filename;
    setValues(rect, rotated, offset, originalSize);
    return true;
}

SpriteFrame* SpriteFrame::clone() const
{
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy)
        return nullptr;
    // The file name goes in first because this init clears the texture; setTexture then shares the
    // original's texture with a retain of its own.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

Texture2D* SpriteFrame::getTexture()
{
    if (_texture)
        return _texture;
    if (!_textureFilename.empty())
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        return cache ? cache->addImage(_textureFilename) : nullptr;
    }
    return nullptr;
}

} // namespace engine
