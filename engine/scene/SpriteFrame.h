#pragma once

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <string>

namespace engine
{

class Texture2D;

// A rectangle of a texture with the trimming data a sprite needs to place it: whether it is stored rotated,
// the offset of the trimmed image from the centre of the untrimmed one, and the untrimmed size. The pixel
// values are the truth; the point values are derived with the content scale factor at initialisation.
class SpriteFrame : public Ref, public Clonable
{
public:
    // rect in points; no rotation, no offset, untrimmed size = the rect's size.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // Everything in pixels.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    SpriteFrame* clone() const override;

    // The texture; without one, the texture cache's texture of the stored file name (not kept).
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    const std::string& getTextureFilename() const { return _textureFilename; }

protected:
    SpriteFrame() = default;

    void setValues(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

} // namespace engine
