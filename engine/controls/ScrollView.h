#pragma once

#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/scene/Layer.h"

namespace engine
{

class Event;
class GLView;
class EventListenerTouchOneByOne;
class Touch;

// Something a tween action can drive: it receives the tweened value under the action's key.
class ActionTweenDelegate
{
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

namespace extension
{

class ScrollView;

// Told after every change of a scroll view's content offset and zoom scale.
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

// A clipped window (the view) onto a larger node (the container). One finger drags the container, a lifted
// finger lets it coast and slow down, content pulled past its ends springs back, and two fingers pinch. The
// content offset is the container's position in this node's space: (0, 0) puts the container's lower-left
// corner on the view's lower-left corner.
class ScrollView : public Layer, public ActionTweenDelegate
{
public:
    enum class Direction : int
    {
        // Only a table view's marker for "not applied yet".
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    // The share of the view that the content may be pulled past either end.
    static constexpr float INSET_RATIO = 0.2f;
    // Fling velocity kept from one frame to the next.
    static constexpr float DECELERATION_PER_FRAME = 0.95f;
    // Finger travel (in inches) before a press becomes a drag.
    static constexpr float MOVE_INCH = 7.0f / 160.0f;
    // Share of the finger's motion applied while the content is past an end.
    static constexpr float BOUNCE_RESISTANCE = 0.35f;
    static constexpr float ANIMATED_SCROLL_DURATION = 0.15f;
    static constexpr size_t MAX_TRACKED_TOUCHES = 15;
    // Tag of the container's animated-scroll action.
    static constexpr int ANIMATED_SCROLL_TAG = 0x5c011;

    // A null container makes the view create its own (a layer anchored at its lower-left corner).
    static ScrollView* create(const Size& size, Node* container = nullptr);
    // A 200 x 200 view with its own container.
    static ScrollView* create();

    ~ScrollView() override;

    bool init() override;
    std::string getDescription() const override;
    virtual bool initWithViewSize(const Size& size, Node* container = nullptr);

    // Hides the layer's form: the view always listens one touch at a time and never swallows.
    void setTouchEnabled(bool enabled);

    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    // Not clamped; reports a scroll every frame until the move ends.
    void setContentOffsetInDuration(const Vec2& offset, float duration);

    // Clamped to [minimum scale, maximum scale] (both 1 here); the point under the pinch stays put.
    void setZoomScale(float scale);
    float getZoomScale() const;
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }

    // The offset that puts the container's upper-right corner on the view's upper-right corner.
    Vec2 minContainerOffset() const;
    // Always (0, 0).
    Vec2 maxContainerOffset() const;

    void setTouchMoved(bool moved) { _touchMoved = moved; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }

    const Size& getViewSize() const { return _viewSize; }
    void setViewSize(const Size& size);

    Node* getContainer() const { return _container; }
    // Replaces every child with `container`; null is ignored. The insets are left for updateInset.
    void setContainer(Node* container);

    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }

    ScrollViewDelegate* getDelegate() const { return _delegate; }
    // Not retained.
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }

    // Recomputes the overscroll bounds from the container's size.
    void updateInset();
    // Brings the container back within [minContainerOffset, maxContainerOffset] on the scrolled axes.
    void relocateContainer(bool animated);

    // The view's rectangle in world space, scaled by every ancestor's scale.
    Rect getViewRect() const;

    const Vec2& getMinInset() const { return _minInset; }
    const Vec2& getMaxInset() const { return _maxInset; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The container's content size; the view's own node size (its bounding box) stays the view size.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Any child but the container goes into the container.
    using Layer::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    void updateTweenAction(float value, const std::string& key) override;

    bool hasVisibleParents() const;

protected:
    ScrollView();

    // Per-frame fling step; the time step is ignored, the decay is per frame.
    void decelerateScrolling(float dt);
    void onAnimatedScrollStep(float dt);
    void onAnimatedScrollStopped(Node* node);

    // Queue the commands that switch clipping on and off around the children.
    void beforeDraw(Renderer* renderer);
    void onBeforeDraw();
    void afterDraw(Renderer* renderer);
    void onAfterDraw();
    // The scissor box of the view's content inside the one around it (null: none); false when GL would
    // refuse it (a negative size).
    bool clipBox(const GLView& glView, const GL::PixelRect* outer, GL::PixelRect& box) const;
    // What the two commands clip, for frames drawn again only where they changed.
    void describeBeforeDraw(DrawFootprint& footprint);
    void describeAfterDraw(DrawFootprint& footprint) const;

    // Forgets every finger and ends any drag.
    void clearTouches();

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    std::vector<Touch*> _touches; // not retained
    Size _viewSize;
    float _minScale = 0.0f;
    float _maxScale = 0.0f;
    GL::PixelRect _parentScissor;
    bool _scissorRestored = false;
    // The scissor around the view as the frame's description found it, for the command after its content.
    PixelBox _describedOuter;
    bool _describedOuterOn = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

} // namespace extension
} // namespace engine
