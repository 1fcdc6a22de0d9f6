#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vertex.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <string>
#include <sys/types.h>

namespace engine
{

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node showing one textured rectangle: a sub-rectangle of a texture (possibly stored rotated, possibly
// trimmed), centred in the content box, tinted by the displayed colour and opacity, optionally mirrored.
// It queues its own quad command, or, below a SpriteBatchNode, writes its quad into the batch's atlas.
class Sprite : public Node, public TextureProtocol
{
public:
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;
    // The cache key of the white texture used by sprites made without one.
    static const char* const WHITE_TEXTURE_KEY;

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }

    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setDisplayFrame(SpriteFrame* spriteFrame) { setSpriteFrame(spriteFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    // The sprite frame of the animation's frame at the index; nothing when either does not exist.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    virtual void setTextureCoords(Rect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // Node
    std::string getDescription() const override;
    using Node::setScale;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    using Node::setPosition;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;
    void updateColor() override;

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    // The result of the last culling test.
    bool isInsideBounds() const { return _insideBounds; }

protected:
    Sprite();

    // Marks the quad for recomputation after a transform setter (batch mode).
    void setDirtyFromTransform();
    void setQuadVertices();

    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    SpriteBatchNode* _batchNode = nullptr;
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc;
    Texture2D* _texture = nullptr;
    QuadCommand _quadCommand;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
    // Whether the quad covers only fully opaque texels, as last found for this texture and these texture
    // coordinates.
    const Texture2D* _opaqueTexture = nullptr;
    uint32_t _opaqueVersion = 0;
    Tex2F _opaqueCorners[2];
    bool _opaque = false;

    // The blend pair to draw with: none where blending would change nothing (every texel under the
    // quad opaque and the sprite's colour at full alpha), which a software rasterizer draws for much less.
    BlendFunc blendForDraw();
};

} // namespace engine
