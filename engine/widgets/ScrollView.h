#pragma once

#include "engine/widgets/Layout.h"

#include <functional>
#include <string>
#include <vector>

namespace engine
{
namespace ui
{

// A clipped window onto a larger inner container. The content is dragged vertically, horizontally or both
// ways; with bounce on it may be pulled a third of the view past an edge and springs back in 0.2 s, and a
// fling coasts under a constant deceleration. Touches that start on child widgets are taken over once they
// move more than 5 points. Children added to the view go into the inner container, and every child query
// answers for it.
class ScrollView : public Layout
{
public:
    enum class Direction : int
    {
        NONE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        BOTH = 3,
    };

    enum class EventType : int
    {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
    };

    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();

    ~ScrollView() override;

    // ---- Node ----
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    std::vector<Node*>& getChildren() override;
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void update(float dt) override;
    bool init() override;

    // ---- Widget ----
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- Layout ----
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    // ---- scrolling ----
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    using Widget::addEventListener;
    virtual void addEventListener(const ccScrollViewCallback& callback);

    Layout* getInnerContainer() const { return _innerContainer; }
    // Raised to at least the view's size; a vertical view keeps its content's top edge in place.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // One scroll step; false when an edge limit was reached.
    virtual bool scrollChildren(float touchOffsetX, float touchOffsetY);

    // Jumps put the content at once where it shows the named edge (or the given percentage: 0 the top or
    // left, 100 the bottom or right) and never leave it outside the view. The timed forms move it there over
    // `time` seconds, slowing towards the end when `attenuated`. Only the axes of the direction move.
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    bool isAutoScrolling() const { return _autoScroll || _scrollingToDestination; }
    bool isBouncing() const { return _bouncing; }

protected:
    ScrollView();

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void endRecordSlidAction();
    void handlePressLogic(Touch* touch) override;
    void handleMoveLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;

    void moveChildren(float offsetX, float offsetY);
    void autoScrollChildren(float dt);
    void bounceChildren(float dt);
    void checkBounceBoundary();
    bool checkNeedBounce();
    void stopAutoScrollChildren();
    void stopBounceChildren();
    bool scrollChildrenVertical(float touchOffsetY);
    bool scrollChildrenHorizontal(float touchOffsetX);
    bool scrollChildrenBoth(float touchOffsetX, float touchOffsetY);
    bool bounceScrollChildren(float touchOffsetX, float touchOffsetY);
    // Moves by the offsets, stopping each edge the content moves towards at the limits (drags: the trailing
    // edges at the scroll limits; bounces: the leading edges on the view's edges).
    struct Limits
    {
        float left, right, bottom, top;
    };
    bool moveWithinLimits(float offsetX, float offsetY, const Limits& limits, bool bouncing);
    // True (with the event sent and the offset cut) when the edge moved by the offset reaches the limit,
    // coming from below (or from above).
    bool stopAtLimit(float edge, float offset, float limit, bool fromBelow, EventType event,
                     float& realOffset);
    void dispatchScrollEvent(EventType event);

    // Where the inner container's position must be to show the content at the given percentages.
    Vec2 destinationForPercent(const Vec2& percent) const;
    void jumpToDestination(const Vec2& destination);
    void startScrollToDestination(const Vec2& destination, float time, bool attenuated);
    void scrollToDestinationStep(float dt);

    Layout* _innerContainer = nullptr; // a protected child
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _bounceTopBoundary = 0.0f;
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0.0f;
    float _autoScrollOriginalSpeed = 0.0f;
    float _autoScrollAcceleration = -1000.0f;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _bePressed = false;
    float _slidTime = 0.0f;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.0f;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0.0f;
    bool _inertiaScrollEnabled = true;
    ccScrollViewCallback _scrollViewEventCallback;

    // The timed scroll to a destination (the jump and percent operations).
    bool _scrollingToDestination = false;
    Vec2 _scrollStart;
    Vec2 _scrollDestination;
    float _scrollDuration = 0.0f;
    float _scrollElapsed = 0.0f;
    bool _scrollAttenuated = false;
};

} // namespace ui
} // namespace engine
