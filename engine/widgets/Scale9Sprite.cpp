// Sections (each marked below as "// ---- name ----"):
//  initialisers; source and slices; image and insets; node.
#include "engine/widgets/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine
{
namespace ui
{

namespace
{

// Larger origin and smaller far edge on each axis; an empty overlap has zero width or height.
Rect intersectRect(const Rect& first, const Rect& second)
{
    Rect result;
    result.origin.x = std::max(first.origin.x, second.origin.x);
    result.origin.y = std::max(first.origin.y, second.origin.y);
    const float right = std::min(first.getMaxX(), second.getMaxX());
    const float top = std::min(first.getMaxY(), second.getMaxY());
    // Rectangles that do not meet would give a negative extent: spans 0 to 10 and 15 to 30 give 10
    // - 15 = -5, which becomes 0. makeSlice makes no sprite of such a cell.
    result.size.width = std::max(0.0f, right - result.origin.x);
    result.size.height = std::max(0.0f, top - result.origin.y);
    return result;
}

// A stretch factor; a missing middle cell has nothing to stretch.
float stretch(float available, float centre)
{
    // Room of 90 for a middle cell of 30 gives 3. The fallback of 1 avoids a division by zero, and
    // the cell's scaled extent stays 0 with it.
    return centre != 0.0f ? available / centre : 1.0f;
}

} // namespace

Scale9Sprite::Scale9Sprite()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite()
{
    // The slices hold references of their own, dropped here together with the one that
    // updateWithSprite took on the source image.
    cleanupSlicedSprites();
    if (_scale9Image != nullptr)
    {
        _scale9Image->release();
        _scale9Image = nullptr;
    }
}

Scale9Sprite* Scale9Sprite::create()
{
    auto* sprite = new (std::nothrow) Scale9Sprite();
    if (sprite == nullptr)
    {
        return nullptr;
    }
    if (!sprite->init())
    {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (spriteFrame == nullptr)
    {
        log("Scale9Sprite: no sprite frame given");
        return nullptr;
    }
    auto* sprite = new (std::nothrow) Scale9Sprite();
    if (sprite == nullptr)
    {
        return nullptr;
    }
    if (!sprite->initWithSpriteFrame(spriteFrame))
    {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    auto* sprite = new (std::nothrow) Scale9Sprite();
    // A failed allocation and a name that gives no frame share the exit below, where deleting null
    // does nothing.
    if (sprite != nullptr && sprite->initWithSpriteFrameName(spriteFrameName))
    {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    log("Could not allocate Scale9Sprite()");
    return nullptr;
}

std::string Scale9Sprite::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<Scale9Sprite | Tag = %d, Size = %g x %g>", _tag,
                  static_cast<double>(_contentSize.width), static_cast<double>(_contentSize.height));
    return text;
}

// ---- initialisers ----

bool Scale9Sprite::init()
{
    // A node without an image is a valid result; setSpriteFrame or updateWithSprite can give it
    // one later.
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // A failed load is logged but does not fail the initialiser: init skips a null sprite and
    // returns true, leaving an empty node.
    Sprite* sprite = Sprite::create(file);
    if (sprite == nullptr)
    {
        log("Scale9Sprite: cannot load the image '%s'", file.c_str());
    }
    return init(sprite, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    // A zero rectangle stands for the whole texture; updateWithSprite fills in the real size.
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (spriteFrame == nullptr)
    {
        return false;
    }
    // Loads the texture when the frame only names its file.
    spriteFrame->getTexture();
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr)
    {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // No offset and an untrimmed size equal to the rectangle describe an image without trimmed
    // margins.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                        const Size& originalSize, const Rect& capInsets)
{
    // The result of updateWithSprite is not passed on, so true means that the node exists and not
    // that it has slices.
    if (sprite != nullptr)
    {
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    }
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    // The batch node serves only as the source of a texture; the slices are not added to it.
    Sprite* sprite = batchNode != nullptr ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// ---- source and slices ----

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

// Takes over a source image and its geometry, then cuts the slices anew if slicing is on. It
// returns false when there is no image, or the image has no texture or no sprite frame; by then
// the old slices are gone and the image has already been exchanged, while the stored geometry is
// still the former one.
bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    // Read before anything changes and set again at the end, since setting them is what hands the
    // tint on to the newly made slices.
    const GLubyte opacity = getOpacity();
    const Color3B color = getColor();

    cleanupSlicedSprites();

    // setCapInsets and setScale9Enabled pass the image already held, whose reference must stay as
    // it is. For another image, the new one is retained before the old one is released.
    if (sprite != _scale9Image)
    {
        if (sprite != nullptr)
        {
            sprite->retain();
        }
        if (_scale9Image != nullptr)
        {
            _scale9Image->release();
        }
        _scale9Image = sprite;
    }
    if (_scale9Image == nullptr || _scale9Image->getTexture() == nullptr)
    {
        return false;
    }
    if (_scale9Image->getSpriteFrame() == nullptr)
    {
        return false;
    }

    Rect rect = textureRect;
    Size size = originalSize;
    // This keeps the insets as the caller gave them, so that setScale9Enabled can pass them in
    // again. createSlicedSprites may replace a zero _capInsetsInternal with thirds, so the two can
    // differ.
    _capInsets = capInsets;

    // The rectangle is settled before the size, which may be taken from it. With a 64 x 32 texture
    // and zero for both, the rectangle becomes (0, 0, 64, 32) and the size 64 x 32.
    if (rect.equals(Rect::ZERO))
    {
        const Size textureSize = _scale9Image->getTexture()->getContentSize();
        rect = Rect(0.0f, 0.0f, textureSize.width, textureSize.height);
    }
    if (size.equals(Size::ZERO))
    {
        size = rect.size;
    }

    _spriteRect = rect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    _capInsetsInternal = capInsets;

    if (_scale9Enabled)
    {
        createSlicedSprites();
    }

    // The node goes back to the untrimmed size here, so a caller that wants to keep its own size
    // must set it again, as setCapInsets does. The call also marks the positions dirty, which gets
    // the new slices placed at the next visit.
    setContentSize(size);

    // Every set of slices, the first one too, shows the node's colour and opacity: a tint given before the
    // image must not be lost.
    setOpacity(opacity);
    setColor(color);
    _spritesGenerated = true;
    return true;
}

// Cuts one cell out of the source texture. Null means an empty cell or a failed creation, and the
// users of the nine slice pointers check for it.
Sprite* Scale9Sprite::makeSlice(const Rect& textureRect)
{
    // Written as a negated test so that a size that is not a number is turned away too, along with
    // zero and negative ones.
    if (!(textureRect.size.width > 0.0f && textureRect.size.height > 0.0f))
    {
        return nullptr;
    }
    Sprite* slice = Sprite::createWithTexture(_scale9Image->getTexture(), textureRect, _spriteFrameRotated);
    if (slice == nullptr)
    {
        return nullptr;
    }
    // Two references are taken on purpose: one for the member that will point to the slice and one
    // for the list of protected children. cleanupSlicedSprites drops them separately.
    slice->retain();
    slice->retain();
    _protectedChildren.push_back(slice);
    _reorderProtectedChildDirty = true;
    return slice;
}

// Works in three coordinate steps: it lays nine cells over the untrimmed image, cuts them to the
// part the texture really holds, and moves them into texture space. The uncut sizes of two corners
// and the centre are kept for updatePositions. The old slices must have been cleaned up before,
// because the slice pointers are simply overwritten here.
void Scale9Sprite::createSlicedSprites()
{
    const float w = _originalSize.width;
    const float h = _originalSize.height;
    // This is the trimmed area in the texture, while w and h are the untrimmed size. For 100 x 80
    // untrimmed, 60 x 40 trimmed and an offset of (5, 10), the trim below is (5 + 20, 20 - 10) =
    // (25, 10).
    const Rect& sprite = _spriteRect;

    // Where the trimmed area starts inside the untrimmed image, counted from its top-left corner. The frame's
    // offset points up (y grows upwards, as sprites place it) while the cells count down from the top.
    const Vec2 trim(std::ceil(_offset.x + (w - sprite.size.width) * 0.5f),
                    std::ceil((h - sprite.size.height) * 0.5f - _offset.y));

    if (_capInsetsInternal.equals(Rect::ZERO))
    {
        // Without insets the image is divided into equal thirds: 90 x 60 gives a centre of 30 x 20
        // at (30, 20).
        _capInsetsInternal = Rect(w / 3.0f, h / 3.0f, w / 3.0f, h / 3.0f);
    }

    // The untrimmed image's rectangle in texture space. A rotated image runs with its top at the texture
    // area's right edge, so the margin above the trimmed area is counted from the far side.
    Rect original(sprite.origin.x - trim.x, sprite.origin.y - trim.y, w, h);
    if (_spriteFrameRotated)
    {
        // For a trimmed area of 60 x 40 at (200, 100), a trim of (25, 10) and h = 80, the origin
        // is (200 + 40 + 10 - 80, 100 - 25) = (170, 75). In the texture the turned image then
        // spans 80 across, up to x = 250.
        original = Rect(sprite.origin.x + sprite.size.height + trim.y - h, sprite.origin.y - trim.x, w, h);
    }

    const float leftWidth = _capInsetsInternal.origin.x;
    const float centerWidth = _capInsetsInternal.size.width;
    // The right column, and likewise the bottom row, gets what the insets leave over. It turns
    // negative when the insets reach past the image, and such a cell yields no slice.
    const float rightWidth = w - (leftWidth + centerWidth);
    const float topHeight = _capInsetsInternal.origin.y;
    const float centerHeight = _capInsetsInternal.size.height;
    const float bottomHeight = h - (topHeight + centerHeight);

    // Cells of the untrimmed image, y growing downwards from its top-left corner.
    Rect cells[9] = {
        Rect(0, 0, leftWidth, topHeight),                                                 // top-left
        Rect(leftWidth, 0, centerWidth, topHeight),                                       // top
        Rect(leftWidth + centerWidth, 0, rightWidth, topHeight),                          // top-right
        Rect(0, topHeight, leftWidth, centerHeight),                                      // left
        Rect(leftWidth, topHeight, centerWidth, centerHeight),                            // centre
        Rect(leftWidth + centerWidth, topHeight, rightWidth, centerHeight),               // right
        Rect(0, topHeight + centerHeight, leftWidth, bottomHeight),                       // bottom-left
        Rect(leftWidth, topHeight + centerHeight, centerWidth, bottomHeight),             // bottom
        Rect(leftWidth + centerWidth, topHeight + centerHeight, rightWidth, bottomHeight) // bottom-right
    };
    // Indexes into the array above; both must keep the same order.
    enum
    {
        TL,
        T,
        TR,
        L,
        C,
        R,
        BL,
        B,
        BR
    };
    // Copies taken before the cut. Placing the slices by their cut sizes would shift a trimmed
    // image inside the node.
    Rect fullTopLeft = cells[TL];
    Rect fullCentre = cells[C];
    Rect fullBottomRight = cells[BR];

    if (_capInsetsInternal.getMaxX() <= w || _capInsetsInternal.getMaxY() <= h)
    {
        const Rect trimmed(trim.x, trim.y, sprite.size.width, sprite.size.height);
        // Only the trimmed area exists in the texture; a cell reaching beyond it would show pixels
        // that belong to something else.
        for (Rect& cell : cells)
        {
            cell = intersectRect(cell, trimmed);
        }
    }

    if (!_spriteFrameRotated)
    {
        auto move = [&](Rect& r) { r.origin += original.origin; };
        for (Rect& cell : cells)
        {
            move(cell);
        }
        move(fullTopLeft);
        move(fullCentre);
        move(fullBottomRight);
    }
    else
    {
        // Turns a cell a quarter: the point (x, y) goes to (origin.x + h - y, origin.y + x). With
        // the origin (170, 75) and h = 80, a top-left cell of 30 x 20 covers x from 230 to 250 and
        // y from 75 to 105.
        AffineTransform t = AffineTransformTranslate(
            AffineTransform::IDENTITY, original.origin.x + original.size.height, original.origin.y);
        t = AffineTransformRotate(t, 1.57079633f);
        // Only the origin is replaced. The size stays that of the upright cell, as the slice is
        // created with the rotated flag.
        auto turn = [&](Rect& r) { r.origin = RectApplyAffineTransform(r, t).origin; };
        for (Rect& cell : cells)
        {
            turn(cell);
        }
        turn(fullTopLeft);
        turn(fullCentre);
        turn(fullBottomRight);
    }

    _topLeftSize = fullTopLeft.size;
    _centerSize = fullCentre.size;
    _bottomRightSize = fullBottomRight.size;

    const Rect& c = cells[C];
    const Rect& f = fullCentre;
    if (!_spriteFrameRotated)
    {
        // How far trimming moved the middle of the centre cell. If it spans 30 to 60 uncut and 40
        // to 60 cut, the middle goes from 45 to 50 and dx is 5. The y difference is taken the
        // other way round because texture y grows downwards and node y upwards.
        const float dx = (c.origin.x + c.size.width / 2) - (f.origin.x + f.size.width / 2);
        const float dy = (f.origin.y + f.size.height / 2) - (c.origin.y + c.size.height / 2);
        _centerOffset.set(dx, dy);
    }
    else
    {
        // In a rotated texture a cell's height runs along x and its width along y, so the halves
        // are swapped. The differences are then turned back: the image's x follows texture y, and
        // its upward direction follows texture x.
        const float dx = (c.origin.x + c.size.height / 2) - (f.origin.x + f.size.height / 2);
        const float dy = (f.origin.y + f.size.width / 2) - (c.origin.y + c.size.width / 2);
        _centerOffset.set(-dy, dx);
    }

    _centre = makeSlice(cells[C]);
    _top = makeSlice(cells[T]);
    _bottom = makeSlice(cells[B]);
    _left = makeSlice(cells[L]);
    _right = makeSlice(cells[R]);
    _topLeft = makeSlice(cells[TL]);
    _topRight = makeSlice(cells[TR]);
    _bottomLeft = makeSlice(cells[BL]);
    _bottomRight = makeSlice(cells[BR]);
}

// Drops the current slices, first through the nine members and then through the list, one
// reference each as makeSlice took them. It can be called repeatedly, since cleared members are
// skipped and the list is left empty.
void Scale9Sprite::cleanupSlicedSprites()
{
    Sprite** slices[] = {&_topLeft, &_top,        &_topRight, &_left,       &_centre,
                         &_right,   &_bottomLeft, &_bottom,   &_bottomRight};
    for (Sprite** slot : slices)
    {
        Sprite* slice = *slot;
        if (slice == nullptr)
        {
            continue;
        }
        // A slice on stage must leave it before it is let go, as the node's own onExit will no
        // longer reach it.
        if (slice->isRunning())
        {
            slice->onExit();
        }
        *slot = nullptr;
        slice->release();
    }
    std::vector<Sprite*> old;
    // The list is emptied before the references are dropped, so it does not hold a released slice
    // at any moment.
    old.swap(_protectedChildren);
    for (Sprite* slice : old)
    {
        slice->release();
    }
}

// Stretches the middle row and column to fill the content size while the corners keep theirs. With
// corners and centre of 30 x 20 and a content size of 150 x 100, both factors are 3: (150 - 60) /
// 30 and (100 - 40) / 20. The centre then covers 90 x 60, starting at (30, 20).
void Scale9Sprite::updatePositions()
{
    const Size& size = _contentSize;

    const float horizontalScale =
        stretch(size.width - _topLeftSize.width - _bottomRightSize.width, _centerSize.width);
    const float verticalScale =
        stretch(size.height - _topLeftSize.height - _bottomRightSize.height, _centerSize.height);

    if (_centre != nullptr)
    {
        _centre->setScaleX(horizontalScale);
        _centre->setScaleY(verticalScale);
    }

    // The shift caused by trimming was measured in image units, so it grows with the stretched
    // cells.
    const float cx = _centerOffset.x * horizontalScale;
    const float cy = _centerOffset.y * verticalScale;
    const float leftWidth = _topLeftSize.width;
    const float bottomHeight = _bottomRightSize.height;
    const float rescaledWidth = _centerSize.width * horizontalScale;
    const float rescaledHeight = _centerSize.height * verticalScale;

    // Each corner is anchored at the point where it meets the centre. If trimming took something
    // off its outer sides, the inner joint still closes without a gap.
    if (_bottomLeft != nullptr)
    {
        _bottomLeft->setAnchorPoint(Vec2(1.0f, 1.0f));
        _bottomLeft->setPosition(leftWidth, bottomHeight);
    }
    if (_bottomRight != nullptr)
    {
        _bottomRight->setAnchorPoint(Vec2(0.0f, 1.0f));
        _bottomRight->setPosition(leftWidth + rescaledWidth, bottomHeight);
    }
    if (_topLeft != nullptr)
    {
        _topLeft->setAnchorPoint(Vec2(1.0f, 0.0f));
        _topLeft->setPosition(leftWidth, bottomHeight + rescaledHeight);
    }
    if (_topRight != nullptr)
    {
        _topRight->setAnchorPoint(Vec2(0.0f, 0.0f));
        _topRight->setPosition(leftWidth + rescaledWidth, bottomHeight + rescaledHeight);
    }
    // The side slices stretch along one axis only and touch the centre with their anchored side.
    // They follow its shift along the stretched axis, since trimming cuts the whole row or column
    // alike.
    if (_left != nullptr)
    {
        _left->setAnchorPoint(Vec2(1.0f, 0.5f));
        _left->setPosition(leftWidth, bottomHeight + rescaledHeight / 2 + cy);
        _left->setScaleY(verticalScale);
    }
    if (_right != nullptr)
    {
        _right->setAnchorPoint(Vec2(0.0f, 0.5f));
        _right->setPosition(leftWidth + rescaledWidth, bottomHeight + rescaledHeight / 2 + cy);
        _right->setScaleY(verticalScale);
    }
    if (_top != nullptr)
    {
        _top->setAnchorPoint(Vec2(0.5f, 0.0f));
        _top->setPosition(leftWidth + rescaledWidth / 2 + cx, bottomHeight + rescaledHeight);
        _top->setScaleX(horizontalScale);
    }
    if (_bottom != nullptr)
    {
        _bottom->setAnchorPoint(Vec2(0.5f, 1.0f));
        _bottom->setPosition(leftWidth + rescaledWidth / 2 + cx, bottomHeight);
        _bottom->setScaleX(horizontalScale);
    }
    if (_centre != nullptr)
    {
        _centre->setAnchorPoint(Vec2(0.5f, 0.5f));
        _centre->setPosition(leftWidth + rescaledWidth / 2 + cx, bottomHeight + rescaledHeight / 2 + cy);
    }
}

void Scale9Sprite::adjustScale9ImagePosition()
{
    if (_scale9Image != nullptr)
    {
        // Puts the whole image's anchor at the same fraction of the content area: an anchor of
        // (0.5, 0.5) in 100 x 50 gives (50, 25). The image is not scaled to the content size.
        const Vec2& anchor = _scale9Image->getAnchorPoint();
        _scale9Image->setPosition(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    }
}

void Scale9Sprite::updateSlicesBeforeVisit()
{
    // Size and anchor changes only raise the flag, so several of them between two visits cost a
    // single placement.
    if (_positionsAreDirty)
    {
        updatePositions();
        adjustScale9ImagePosition();
        _positionsAreDirty = false;
    }
    if (_reorderProtectedChildDirty)
    {
        // visit draws the list in two runs, split at the first slice whose z order is not
        // negative, which needs a sorted list.
        std::sort(_protectedChildren.begin(), _protectedChildren.end(),
                  [](Sprite* a, Sprite* b) { return nodeComparisonLess(a, b); });
        _reorderProtectedChildDirty = false;
    }
}

// ---- image and insets ----

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (spriteFrame == nullptr)
    {
        log("Scale9Sprite: no sprite frame given");
        return;
    }
    Texture2D* texture = spriteFrame->getTexture();
    Sprite* sprite = texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
    if (sprite == nullptr)
    {
        log("Scale9Sprite: the sprite frame has no texture");
        return;
    }
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // Derived from _originalSize, so this must follow updateWithSprite, which stores the new
    // frame's size. For 90 x 60 and insets of (30, 20, 20, 10), the right inset is 90 - 30 - 20 =
    // 40 and the bottom one 60 - 20 - 10 = 30.
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    // updateWithSprite sets the node to the untrimmed size; the size it had is kept here and
    // restored at the end.
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
    setContentSize(contentSize);
}

// Turns the four edge distances into the centre rectangle that setCapInsets takes: with a width of
// 90, a left inset of 10 and a right one of 20, the centre is 60 wide. Four zeros stay a zero
// rectangle, which means equal thirds. Each inset setter comes through here, so each call cuts all
// slices anew.
void Scale9Sprite::updateCapInset()
{
    Rect insets;
    if (!(_insetLeft == 0.0f && _insetTop == 0.0f && _insetRight == 0.0f && _insetBottom == 0.0f))
    {
        insets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom);
    }
    setCapInsets(insets);
}

void Scale9Sprite::setInsetLeft(float insetLeft)
{
    _insetLeft = insetLeft;
    updateCapInset();
}

void Scale9Sprite::setInsetTop(float insetTop)
{
    _insetTop = insetTop;
    updateCapInset();
}

void Scale9Sprite::setInsetRight(float insetRight)
{
    _insetRight = insetRight;
    updateCapInset();
}

void Scale9Sprite::setInsetBottom(float insetBottom)
{
    _insetBottom = insetBottom;
    updateCapInset();
}

void Scale9Sprite::setPreferredSize(const Size& size)
{
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
    {
        return;
    }
    _scale9Enabled = enabled;
    // The slices go in both directions. Without slicing, visit draws the source image whole; with
    // it, the slices are cut again from the stored geometry.
    cleanupSlicedSprites();
    _transformUpdated = true;
    _transformDirty = true;
    _inverseDirty = true;
    if (_scale9Enabled && _scale9Image != nullptr)
    {
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    _positionsAreDirty = true;
}

// ---- node ----

void Scale9Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    // The slices are not moved here but in the next visit, through updateSlicesBeforeVisit.
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    // The whole image is placed by its own anchor, so it must follow the node's. Slices are laid
    // out from the node's lower left corner and do not depend on it.
    if (!_scale9Enabled && _scale9Image != nullptr)
    {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

void Scale9Sprite::setFlippedX(bool flippedX)
{
    // The scale must be read before the flag changes. From a scale of 2, switching the flip on
    // reads 2 and stores -2; read afterwards it would be -2, which setScaleX would turn back into
    // 2, and nothing would flip.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Scale9Sprite::setScaleX(float scaleX)
{
    // The flip lives in the sign of the stored scale. getScaleX takes it out again, so callers get
    // back the value they set whether the sprite is flipped or not.
    Node::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Scale9Sprite::getScaleX() const
{
    return _flippedX ? -_scaleX : _scaleX;
}

void Scale9Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Scale9Sprite::getScaleY() const
{
    return _flippedY ? -_scaleY : _scaleY;
}

void Scale9Sprite::setScale(float scale)
{
    // Goes through the setters of this class, so that a flip survives a new scale.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

float Scale9Sprite::getScale() const
{
    // Speaks for the x axis only; the y scale may differ.
    return getScaleX();
}

void Scale9Sprite::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Scale9Sprite::onEnter()
{
    Node::onEnter();
    // The slices are not in the node's list of children, so Node does not reach them. This event
    // and the four below are therefore passed on by hand.
    for (size_t i = 0; i < _protectedChildren.size(); ++i)
    {
        _protectedChildren[i]->onEnter();
    }
}

void Scale9Sprite::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    for (size_t i = 0; i < _protectedChildren.size(); ++i)
    {
        _protectedChildren[i]->onEnterTransitionDidFinish();
    }
}

void Scale9Sprite::onExit()
{
    Node::onExit();
    for (size_t i = 0; i < _protectedChildren.size(); ++i)
    {
        _protectedChildren[i]->onExit();
    }
}

void Scale9Sprite::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    for (size_t i = 0; i < _protectedChildren.size(); ++i)
    {
        _protectedChildren[i]->onExitTransitionDidStart();
    }
}

void Scale9Sprite::cleanup()
{
    Node::cleanup();
    for (size_t i = 0; i < _protectedChildren.size(); ++i)
    {
        _protectedChildren[i]->cleanup();
    }
}

// Draws from back to front: children with a negative z order, then slices or the whole image with
// one, then the node itself, then the remaining slices or the image, and last the other children.
// A child with a z order of 0 or more thus lies over the slices whatever their own order is.
void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Leaves before the matrix is pushed, so the push and the pop stay paired.
    if (!_visible)
    {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Both lists must be in order before the loops below, which stop at the first entry that is
    // not negative.
    sortAllChildren();
    updateSlicesBeforeVisit();

    // This index, like the one for the slices, lives on past its first loop; the later loop goes
    // on from there, so nothing is drawn twice or left out.
    size_t i = 0;
    for (; i < _children.size() && _children[i]->getLocalZOrder() < 0; ++i)
    {
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    size_t j = 0;
    if (_scale9Enabled)
    {
        for (; j < _protectedChildren.size() && _protectedChildren[j]->getLocalZOrder() < 0; ++j)
        {
            _protectedChildren[j]->visit(renderer, _modelViewTransform, flags);
        }
    }
    else if (_scale9Image != nullptr && _scale9Image->getLocalZOrder() < 0)
    {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }

    if (isVisitableByVisitingCamera())
    {
        draw(renderer, _modelViewTransform, flags);
    }

    if (_scale9Enabled)
    {
        for (; j < _protectedChildren.size(); ++j)
        {
            _protectedChildren[j]->visit(renderer, _modelViewTransform, flags);
        }
    }
    else if (_scale9Image != nullptr && _scale9Image->getLocalZOrder() >= 0)
    {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }

    for (; i < _children.size(); ++i)
    {
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    // The product is scaled back to 0 to 255 and the fraction cut off: 200 under a parent value of
    // 128 gives 100.39, stored as 100.
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255.0);
    updateColor();

    // The image and the slices are parts of the node's own look, so they take its colour even when
    // cascading is off; only real children depend on that flag.
    if (_scale9Image != nullptr)
    {
        _scale9Image->updateDisplayedColor(_displayedColor);
    }
    for (Sprite* slice : _protectedChildren)
    {
        slice->updateDisplayedColor(_displayedColor);
    }
    if (_cascadeColorEnabled)
    {
        for (Node* child : _children)
        {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void Scale9Sprite::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // Same rule as for colours: 128 under a parent opacity of 128 gives 64.25, stored as 64.
    _displayedOpacity = static_cast<GLubyte>(_realOpacity * parentOpacity / 255.0);
    updateColor();

    if (_scale9Image != nullptr)
    {
        _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    }
    for (Sprite* slice : _protectedChildren)
    {
        slice->updateDisplayedOpacity(_displayedOpacity);
    }
    if (_cascadeOpacityEnabled)
    {
        for (Node* child : _children)
        {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

// White is the neutral factor in the product that updateDisplayedColor forms, so it takes the
// node's tint off whatever it is handed to.
void Scale9Sprite::disableCascadeColor()
{
    for (Node* child : _children)
    {
        child->updateDisplayedColor(Color3B::WHITE);
    }
    for (Sprite* slice : _protectedChildren)
    {
        slice->updateDisplayedColor(Color3B::WHITE);
    }
    if (_scale9Image != nullptr)
    {
        _scale9Image->updateDisplayedColor(Color3B::WHITE);
    }
}

void Scale9Sprite::disableCascadeOpacity()
{
    // The node's own opacity drops the parent's share, and the full 255 handed on below is the
    // neutral factor for opacities.
    _displayedOpacity = _realOpacity;
    for (Node* child : _children)
    {
        child->updateDisplayedOpacity(255);
    }
    for (Sprite* slice : _protectedChildren)
    {
        slice->updateDisplayedOpacity(255);
    }
}

} // namespace ui
} // namespace engine
