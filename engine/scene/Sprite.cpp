/*
 * Turns a texture rectangle into a coloured quad and gets it to the renderer by one of two routes.
 * The creators go through makeSprite() into initWithTexture(), and changes of frame, flip or
 * rectangle end in setTextureRect(), which refreshes size, texture coordinates and corners.
 * Without a batch node, draw() queues _quad together with the node's transform. With one, setters
 * mark the sprite dirty and updateTransform() later writes corners in batch space to the atlas
 * slot _atlasIndex. The space _quad's vertices are in therefore depends on _batchNode, and
 * setBatchNode() is where a sprite changes from one route to the other.
 */
#include "engine/scene/Sprite.h"

#include "engine/actions/Animation.h"
#include "engine/actions/AnimationCache.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/DrawState.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace engine
{

const char* const Sprite::WHITE_TEXTURE_KEY = "/engine_2x2_white_image";

namespace
{

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

// Shared tail of the creators. It takes an already allocated object because Sprite's constructor
// is protected and this free function could not call it. A null pointer from the nothrow new skips
// init, and a failed init deletes the object before it ever reaches the autorelease pool.
template <class Init> Sprite* makeSprite(Sprite* sprite, Init init)
{
    if (sprite && init(sprite))
    {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

} // namespace

Sprite* Sprite::create()
{
    return makeSprite(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return nullptr;
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    // When the lookup finds no frame the result is nullptr, not a sprite with the white texture.
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Sprite::Sprite()
{
    std::memset(static_cast<void*>(&_quad), 0, sizeof(_quad));
}

Sprite::~Sprite()
{
    // Balances the retain() in setTexture(). The batch node and atlas are stored as plain pointers
    // without a retain, so nothing is released for them.
    if (_texture)
        _texture->release();
}

// The null texture makes setTexture() fall back to the white one, and the zero rectangle leaves
// the quad without area, so nothing shows until a rectangle is set.
bool Sprite::init()
{
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = Node::init();
    if (result)
    {
        // Cleared first, because setTexture() ignores a new texture and setTextureRect() leaves
        // the vertices alone while a batch node is set.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2(0, 0);
        std::memset(static_cast<void*>(&_quad), 0, sizeof(_quad));
        const Color4B white(255, 255, 255, 255);
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = white;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // The texture has to be in place before the rectangle, since setTextureCoords() divides by
        // its pixel size. A newly set texture also picks the blend function, replacing the default
        // above if it is not premultiplied.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // Both flags are set after setBatchNode(nullptr), which clears them. A new sprite starts out
    // dirty, so its first updateTransform() computes its corners.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // A failed load fails the init, so create() returns nullptr. This differs from setTexture()
    // with a file name, which falls back to the white texture.
    if (!texture)
        return false;
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // The rectangle given here is provisional, taken as unrotated and untrimmed. setSpriteFrame()
    // has to follow, because it applies the frame's offset, rotation and original size over it.
    bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

// --- texture and rectangle -----------------------------------------------------------------------------

void Sprite::setTexture(const std::string& filename)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // If loading failed this passes null and selects the white texture. The rectangle below then
    // gets no size from a texture.
    setTexture(texture);
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    // A null texture is replaced by a white one shared through the texture cache under
    // WHITE_TEXTURE_KEY and built on first use. Without a cache it stays null, and an unbatched
    // sprite then drops the texture it had.
    if (!texture)
    {
        TextureCache* cache = textureCache();
        if (cache)
        {
            texture = cache->getTextureForKey(WHITE_TEXTURE_KEY);
            if (!texture)
            {
                static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
                auto* image = new (std::nothrow) Image();
                if (image && image->initWithRawData(kWhite, sizeof(kWhite), 2, 2, 8, false))
                    texture = cache->addImage(image, WHITE_TEXTURE_KEY);
                // The image serves only to build the texture, so this reference is dropped whether
                // or not its initialisation succeeded.
                if (image)
                    image->release();
            }
        }
    }
    // A batched sprite takes its texture from the atlas, so its own _texture is left as it is.
    // Setting the same texture again is skipped too, which keeps a blend function chosen through
    // setBlendFunc().
    if (!_batchNode && _texture != texture)
    {
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
        updateBlendFunc();
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

// Computes the corners in the sprite's own space from the visible rectangle, not the content box.
// With offset (25, 17) and a 60x40 rectangle, the bottom left is (25, 17) and the top right (85,
// 57). The node's transform is not applied here; draw() passes it along with the quad.
void Sprite::setQuadVertices()
{
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    // The order matters: setTextureCoords() reads _rectRotated, and the offset computed further
    // down needs the new _contentSize and _rect.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The frame's offset is measured between the centres of the untrimmed box and the visible
    // rectangle, so mirroring negates it. With content 100x80, rectangle 60x40 and offset (5, -3),
    // the corner lands at (5 + 20, -3 + 20) = (25, 17). Flipped in x, its x becomes -5 + 20 = 15.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX)
        relativeOffset.x = -relativeOffset.x;
    if (_flippedY)
        relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // In a batch the corners also depend on the transforms of this sprite and its parent sprites,
    // so they are left to updateTransform().
    if (_batchNode)
        setDirty(true);
    else
        setQuadVertices();
}

void Sprite::setTextureCoords(Rect rect)
{
    // The rectangle arrives in points while the texture is measured in pixels, so it is scaled
    // before the division.
    const float scale = Director::getInstance()->getContentScaleFactor();
    rect =
        Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
    Texture2D* tex = _batchNode ? _textureAtlas->getTexture() : _texture;
    if (!tex)
        return;
    const float atlasWidth = float(tex->getPixelsWide());
    const float atlasHeight = float(tex->getPixelsHigh());
    float left, right, top, bottom;
    // A rotated frame lies in the texture with its sides exchanged, so the height runs along u and
    // the width along v. For origin (10, 20), size 30x50, scale 1 and a 100x100 texture, u spans
    // 0.1 to 0.6 and v spans 0.2 to 0.5. Going from bl to br then changes v, not u.
    if (_rectRotated)
    {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // With the axes exchanged, mirroring the sprite in x means swapping the v values, and
        // mirroring in y the u values.
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    }
    else
    {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setFlippedX(bool flippedX)
{
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    // The stored rectangle, rotation and content size are passed back in. The one-argument
    // overload would reset the rotation and shrink the content size to the trimmed rectangle.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// --- frames --------------------------------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return;
    // Stored before setTextureRect() runs, because that method reads it to place the trimmed
    // rectangle inside the content box.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != _texture)
        setTexture(texture);
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), _rectRotated, frame->getOriginalSize());
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    // The sign is tested separately because size() is unsigned. For an animation of three frames
    // the indices 0 to 2 pass; -1 and 3 leave the sprite unchanged.
    if (!animation || frameIndex < 0 || size_t(frameIndex) >= animation->getFrames().size())
        return;
    AnimationFrame* frame = animation->getFrames()[size_t(frameIndex)];
    if (frame)
        setSpriteFrame(frame->getSpriteFrame());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    Texture2D* frameTexture = frame->getTexture();
    // Textures are compared by GL name, with 0 standing for no texture, so a frame without a
    // texture can match a sprite without one.
    const GLuint frameName = frameTexture ? frameTexture->getName() : 0;
    const GLuint ownName = _texture ? _texture->getName() : 0;
    return frame->getRect().equals(_rect) && frameName == ownName &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Converts the stored points back to pixels, the reverse of what setTextureCoords() starts
    // from. At scale factor 2, a 30x20 rectangle is passed on as 60x40, and offset and size are
    // scaled alike.
    const Rect pixels(_rect.origin.x * scale, _rect.origin.y * scale, _rect.size.width * scale,
                      _rect.size.height * scale);
    return SpriteFrame::createWithTexture(_texture, pixels, _rectRotated,
                                          _unflippedOffsetPositionFromCenter * scale,
                                          Size(_contentSize.width * scale, _contentSize.height * scale));
}

// --- batch mode ----------------------------------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    _batchNode = batchNode;
    if (batchNode)
    {
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = batchNode->getTextureAtlas();
    }
    else
    {
        // The index is lost here, so SpriteBatchNode::removeSpriteFromAtlas() has to read it
        // before detaching the sprite.
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        // updateTransform() may have left batch-space or collapsed corners in _quad. They are
        // rebuilt in the sprite's own space, which is what draw() needs.
        setQuadVertices();
    }
}

void Sprite::updateTransform()
{
    // Clean sprites skip the corner work, but Node::updateTransform() below is called either way.
    // A parent sprite has to be updated before its children, since they read its _transformToBatch
    // and _shouldBeHidden.
    if (isDirty())
    {
        auto* parentSprite = dynamic_cast<Sprite*>(_parent);
        const bool parentIsBatch = !_parent || _parent == static_cast<Node*>(_batchNode);
        if (!_visible || (!parentIsBatch && parentSprite && parentSprite->_shouldBeHidden))
        {
            // A hidden sprite keeps its atlas slot, so its quad is collapsed to a single point
            // instead of being removed. _shouldBeHidden hands the state down to child sprites.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        }
        else
        {
            _shouldBeHidden = false;
            // Directly below the batch node the node's own matrix is enough. Deeper down it is
            // multiplied onto the parent's, so the result maps straight into batch space.
            if (parentIsBatch || !parentSprite)
                _transformToBatch = getNodeToParentTransform();
            else
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();

            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            // Only the 2D part of the column-major matrix is applied, and z is taken from
            // _positionZ. With a = d = 2, b = c = 0 and translation (10, 5), the corner (3, 4)
            // goes to (16, 13).
            const float* m = _transformToBatch.m;
            const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
            auto place = [&](float x, float y)
            { return Vec3(x * a + y * c + tx, x * b + y * d + ty, _positionZ); };
            _quad.bl.vertices = place(x1, y1);
            _quad.br.vertices = place(x2, y1);
            _quad.tl.vertices = place(x1, y2);
            _quad.tr.vertices = place(x2, y2);
        }
        if (_textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// The value applies to this sprite only. Child sprites at every depth are marked dirty whichever
// value is passed.
void Sprite::setDirtyRecursively(bool value)
{
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children)
    {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

void Sprite::setReorderChildDirtyRecursively()
{
    // A flag that is already set ends the climb, so repeated changes do not walk the ancestors
    // again. The climb stops at the batch node or at the first parent that is not a sprite.
    if (_reorderChildDirty)
        return;
    _reorderChildDirty = true;
    for (Node* node = _parent; node && node != static_cast<Node*>(_batchNode); node = node->getParent())
    {
        if (auto* sprite = dynamic_cast<Sprite*>(node))
            sprite->setReorderChildDirtyRecursively();
        else
            break;
    }
}

// Several setters in a row walk the child sprites only once: _recursiveDirty makes the later calls
// return until updateTransform() or leaving the batch clears it. Child sprites have to be marked
// as well, because their batch-space corners contain this sprite's transform.
void Sprite::setDirtyFromTransform()
{
    if (_recursiveDirty)
        return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty())
        setDirtyRecursively(true);
}

// --- Node overrides ------------------------------------------------------------------------------------

std::string Sprite::getDescription() const
{
    // Reports the texture actually drawn from: the atlas's in a batch, otherwise the sprite's own,
    // and 0 if there is neither.
    int textureName = 0;
    if (_batchNode && _textureAtlas && _textureAtlas->getTexture())
        textureName = int(_textureAtlas->getTexture()->getName());
    else if (_texture)
        textureName = int(_texture->getName());
    char buf[96];
    std::snprintf(buf, sizeof(buf), "<Sprite | Tag = %d, TextureID = %d>", _tag, textureName);
    return buf;
}

void Sprite::setScaleX(float scaleX)
{
    // Node stores the value first; the flag then has a batched sprite's corners recomputed by the
    // next updateTransform().
    Node::setScaleX(scaleX);
    setDirtyFromTransform();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    setDirtyFromTransform();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    setDirtyFromTransform();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    setDirtyFromTransform();
}

void Sprite::setPosition(const Vec2& position)
{
    Node::setPosition(position);
    setDirtyFromTransform();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    setDirtyFromTransform();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    setDirtyFromTransform();
}

void Sprite::setSkewX(float sx)
{
    Node::setSkewX(sx);
    setDirtyFromTransform();
}

void Sprite::setSkewY(float sy)
{
    Node::setSkewY(sy);
    setDirtyFromTransform();
}

void Sprite::setAnchorPoint(const Vec2& anchor)
{
    Node::setAnchorPoint(anchor);
    setDirtyFromTransform();
}

// Visibility is handled like a transform change, because in a batch it is updateTransform() that
// collapses or restores the corners of this sprite and the sprites below it.
void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    setDirtyFromTransform();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    setDirtyFromTransform();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    setDirtyFromTransform();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    setDirtyFromTransform();
}

void Sprite::ignoreAnchorPointForPosition(bool value)
{
    Node::ignoreAnchorPointForPosition(value);
}

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    // Inside a batch the new sprite, with any sprites already below it, also needs atlas slots.
    // appendChild() puts them at the end, and the reorder flags let the batch's next sort move
    // them into drawing order. A child that is not a sprite gets no slot.
    if (_batchNode)
    {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->appendChild(sprite);
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!child)
        return;
    if (_batchNode)
    {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->appendChild(sprite);
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    if (!child)
        return;
    // Flags the chain of parent sprites and the batch node, since a new z-order here can shift
    // atlas slots. If this sprite is already flagged, that step is skipped.
    if (_batchNode && !_reorderChildDirty)
    {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // The atlas slots are given up before Node detaches the child, while the child and its own
    // children can still be walked.
    if (_batchNode)
    {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_batchNode)
    {
        for (Node* child : _children)
        {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    // The batch node numbers atlas slots by walking the children in order, so the levels below
    // have to be sorted too. Each level returns at once if its own flag is not set.
    if (_batchNode)
    {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Culling is tested again only when the transform changed; otherwise the last result in
    // _insideBounds stands.
    if (flags & FLAGS_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (_insideBounds && _texture)
    {
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), blendForDraw(), &_quad, 1,
                          transform);
        renderer->addCommand(&_quadCommand);
    }
}

BlendFunc Sprite::blendForDraw()
{
    // The tests run from cheap to costly. If the opaque variant equals the current blend function
    // there is nothing to gain, and the texture is not examined.
    const BlendFunc opaqueBlend = blendOfOpaqueDraw(_blendFunc);
    if (opaqueBlend == _blendFunc)
    {
        return _blendFunc;
    }
    // Corner colours are not part of the cached key below, so they are checked on every draw that
    // gets this far. A sprite fading out goes back to its normal blend function here.
    if (!hasOpaqueCorners(_quad))
    {
        return _blendFunc;
    }
    // Two corners fix the texture rectangle of a sprite's quad, rotated or flipped.
    if (_texture != _opaqueTexture || _texture->getContentVersion() != _opaqueVersion ||
        _quad.tl.texCoords.u != _opaqueCorners[0].u || _quad.tl.texCoords.v != _opaqueCorners[0].v ||
        _quad.br.texCoords.u != _opaqueCorners[1].u || _quad.br.texCoords.v != _opaqueCorners[1].v)
    {
        // The key is stored with the answer, so isOpaqueUnder() runs again only when the texture,
        // its content version or the texture rectangle changes.
        _opaqueTexture = _texture;
        _opaqueVersion = _texture->getContentVersion();
        _opaqueCorners[0] = _quad.tl.texCoords;
        _opaqueCorners[1] = _quad.br.texCoords;
        _opaque = _texture->isOpaqueUnder(_quad);
    }
    return _opaque ? opaqueBlend : _blendFunc;
}

// --- colour --------------------------------------------------------------------------------------------

void Sprite::updateBlendFunc()
{
    // Blend function and vertex colours have to agree: a premultiplied texture needs colours
    // already multiplied by opacity, which setOpacityModifyRGB() arranges. A blend function set by
    // hand is replaced here.
    if (_texture && _texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Multiplies the colour by the opacity, truncating fractions. Colour (200, 100, 50) at opacity
    // 128 becomes (100, 50, 25), and alpha stays 128.
    if (_opacityModifyRGB)
    {
        const float factor = _displayedOpacity / 255.0f;
        color.r = GLubyte(color.r * factor);
        color.g = GLubyte(color.g * factor);
        color.b = GLubyte(color.b * factor);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    // With a slot assigned, the new colours go to the atlas at once along with the current
    // corners. Without one, the dirty flag leaves the write to updateTransform().
    if (_batchNode)
    {
        if (_atlasIndex != INDEX_NOT_INITIALIZED)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        else
            setDirty(true);
    }
}

} // namespace engine
