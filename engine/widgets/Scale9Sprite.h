#pragma once

#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

namespace engine
{

class Sprite;
class SpriteBatchNode;
class SpriteFrame;

namespace ui
{

// One image cut into a three-by-three grid by cap insets: corners keep their size, edges stretch along one
// axis and the centre along both, so the node takes any content size while its border keeps its look. The
// slices are not children; the node visits, colours and passes life-cycle events to them itself. With
// nine-slice mode off the whole image is drawn at its natural size instead.
class Scale9Sprite : public Node
{
public:
    static Scale9Sprite* create();
    // Null for a null frame.
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null (with a log line) when the sprite-frame cache holds no such frame.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Scale9Sprite() override;

    // Initialisers may run again on a living node to change its image. An unreadable file leaves the node
    // empty and still answers true.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False when the cache holds no such frame.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // Rectangles in points; zero rectangle = the whole texture, zero untrimmed size = the rectangle's size.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                      const Size& originalSize, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // Replaces the source and rebuilds the slices; false (and no slices) without a usable sprite.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // The content size becomes the frame's untrimmed size.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    // Places the slices after a change; sorts them after new ones came.
    virtual void updateSlicesBeforeVisit();

    // Zero means thirds of the image. Keeps the content size.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // Distances from the image's edges; all four zero means the default thirds.
    void setInsetLeft(float insetLeft);
    void setInsetTop(float insetTop);
    void setInsetRight(float insetRight);
    void setInsetBottom(float insetBottom);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }

    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    const Size& getOriginalSize() const { return _originalSize; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    Sprite* getSprite() const { return _scale9Image; }

    // The slices that exist, in visit order once sorted.
    const std::vector<Sprite*>& getSlices() const { return _protectedChildren; }
    Sprite* getCenterSlice() const { return _centre; }
    Sprite* getTopLeftSlice() const { return _topLeft; }
    Sprite* getTopSlice() const { return _top; }
    Sprite* getTopRightSlice() const { return _topRight; }
    Sprite* getLeftSlice() const { return _left; }
    Sprite* getRightSlice() const { return _right; }
    Sprite* getBottomLeftSlice() const { return _bottomLeft; }
    Sprite* getBottomSlice() const { return _bottom; }
    Sprite* getBottomRightSlice() const { return _bottomRight; }

    // Node. The scale getters answer the unflipped value; the stored scale carries the flip's sign.
    using Node::setScale;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool init() override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    std::string getDescription() const override;

protected:
    Scale9Sprite();

    void updateCapInset();
    void createSlicedSprites();
    void cleanupSlicedSprites();
    void updatePositions();
    void adjustScale9ImagePosition();
    // Creates, retains and lists one slice when the rectangle is not empty.
    Sprite* makeSlice(const Rect& textureRect);

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = true;

    Sprite* _scale9Image = nullptr;
    Sprite* _topLeft = nullptr;
    Sprite* _top = nullptr;
    Sprite* _topRight = nullptr;
    Sprite* _left = nullptr;
    Sprite* _centre = nullptr;
    Sprite* _right = nullptr;
    Sprite* _bottomLeft = nullptr;
    Sprite* _bottom = nullptr;
    Sprite* _bottomRight = nullptr;

    bool _scale9Enabled = true;
    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;
    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;

    // Retained (besides the nine pointers above).
    std::vector<Sprite*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace ui
} // namespace engine
