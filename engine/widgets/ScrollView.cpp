/*
 * Scrolls content by moving one protected inner container that holds the view's children. Touch
 * moves, flings and container resizes go through scrollChildren, which cuts the offset at an edge
 * limit; bounces use bounceScrollChildren, and jumps and timed scrolls go straight to
 * moveChildren. Once onEnter has scheduled it, update advances whichever motion the flags
 * _autoScroll, _bouncing and _scrollingToDestination mark as active. A press clears all three, and
 * the release picks a bounce, a fling or rest. The edge arithmetic relies on the container being
 * at least as large as the view, which onSizeChanged and setInnerContainerSize both enforce.
 */
#include "engine/widgets/ScrollView.h"

#include "engine/platform/Touch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine
{
namespace ui
{

namespace
{

constexpr int kInnerContainerTag = 1;
constexpr int kInnerContainerZOrder = 1;
// Fling speeds are in points per second. At the cap, a deceleration of 1000 brings the content to
// rest after 1 s and about 500 points.
constexpr float kAutoScrollMaxSpeed = 1000.0f;
constexpr float kAutoScrollAcceleration = -1000.0f;
// In seconds, compared with _slidTime: a touch held no longer than this starts no fling.
constexpr float kShortestFlingDrag = 0.016f;
constexpr float kBounceDuration = 0.2f;

} // namespace

ScrollView::ScrollView()
{
    setTouchEnabled(true);
}

ScrollView::~ScrollView() = default;

// Returns an autoreleased view, so a caller that wants to keep it must retain it or add it to a
// parent. Gives nullptr when allocation or init fails.
ScrollView* ScrollView::create()
{
    auto* view = new (std::nothrow) ScrollView();
    if (view != nullptr && view->init())
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ScrollView::init()
{
    if (!Layout::init())
    {
        return false;
    }
    // initRenderer returns nothing, so a failed container allocation shows up only as this null
    // pointer. Failing here keeps create from handing out a view whose forwarding methods would
    // dereference null.
    if (_innerContainer == nullptr)
    {
        return false;
    }
    setClippingEnabled(true);
    _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    _innerContainer = Layout::create();
    if (_innerContainer == nullptr)
    {
        return;
    }
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    // Cascading lets the container pass its colour and opacity on to the children inside it.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // It has to be a protected child: the addChild overrides forward to _innerContainer, so they
    // would try to add the container to itself.
    addProtectedChild(_innerContainer, kInnerContainerZOrder, kInnerContainerTag);
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Without the scheduled update there would be no fling, bounce or timed scroll, and _slidTime
    // would stay at zero.
    scheduleUpdate();
}

// Recomputes the limits from the new view size and puts the content back at its top left, so a
// resize discards the scroll position. The bottom and left boundaries stay at 0, since edges are
// measured in the view's own coordinates.
void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    _topBoundary = height;
    _rightBoundary = width;
    // The bounce limits say how far an edge may be dragged into the view. With a height of 300,
    // the content's top edge may sink to 200 and its bottom edge may rise to 100.
    _bounceTopBoundary = height - height / 3.0f;
    _bounceBottomBoundary = height / 3.0f;
    _bounceLeftBoundary = width / 3.0f;
    _bounceRightBoundary = width - width / 3.0f;
    if (_innerContainer == nullptr)
    {
        return;
    }
    const Size& inner = _innerContainer->getContentSize();
    // The container only grows here: 200 x 900 in a view of 300 x 400 becomes 300 x 900. The
    // position below must use the size after this change.
    _innerContainer->setContentSize(Size(std::max(inner.width, width), std::max(inner.height, height)));
    _innerContainer->setPosition(0.0f, height - _innerContainer->getContentSize().height);
}

// ---- inner container ----

void ScrollView::setInnerContainerSize(const Size& size)
{
    if (_innerContainer == nullptr)
    {
        return;
    }
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // Held by value so that the old size survives the setContentSize call below.
    const Size old = _innerContainer->getContentSize();
    _innerContainer->setContentSize(Size(std::max(width, size.width), std::max(height, size.height)));
    const Size now = _innerContainer->getContentSize();
    switch (_direction)
    {
    case Direction::VERTICAL:
        // Growing the container raises its top edge when the anchor is at the bottom, and the
        // negative offset brings it down again. In a view 300 high, content of 400 at y = -100
        // that grows to 600 has its top at 500; the offset of -200 returns it to 300. This is an
        // ordinary scroll step, so it also sends events.
        scrollChildren(0.0f, old.height - now.height);
        break;
    case Direction::HORIZONTAL:
        // Sideways, the left edge is the one that stays put, so a shift is needed only when
        // shrinking has brought the right edge to or inside the view's. In a view 300 wide,
        // content at x = -300 cut from 600 to 400 has its right edge at 100, and the offset of 200
        // moves it back to 300.
        if (_innerContainer->getRightBoundary() <= width)
        {
            scrollChildren(old.width - now.width, 0.0f);
        }
        break;
    case Direction::BOTH:
    {
        const float dy = old.height - now.height;
        const float dx = _innerContainer->getRightBoundary() <= width ? old.width - now.width : 0.0f;
        scrollChildren(dx, dy);
        break;
    }
    default:
        break;
    }

    // The scroll above may stop at a bounce limit, which lies inside the view, so each edge is now
    // checked against the view's real edges. The anchor terms turn a wanted edge into a position.
    // Opposite corrections cannot undo each other, because the container is no smaller than the
    // view.
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    const Size& inner = _innerContainer->getContentSize();
    if (_innerContainer->getLeftBoundary() > 0.0f)
    {
        _innerContainer->setPosition(anchor.x * inner.width, _innerContainer->getPosition().y);
    }
    if (_innerContainer->getRightBoundary() < width)
    {
        _innerContainer->setPosition(width - (1.0f - anchor.x) * inner.width,
                                     _innerContainer->getPosition().y);
    }
    if (_innerContainer->getBottomBoundary() > 0.0f)
    {
        _innerContainer->setPosition(_innerContainer->getPosition().x, anchor.y * inner.height);
    }
    if (_innerContainer->getTopBoundary() < height)
    {
        _innerContainer->setPosition(_innerContainer->getPosition().x,
                                     height - (1.0f - anchor.y) * inner.height);
    }
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer != nullptr ? _innerContainer->getContentSize() : Size::ZERO;
}

// ---- children (all in the inner container) ----

void ScrollView::addChild(Node* child)
{
    // Caught here because the lines below read the z-order and tag from the child.
    if (child == nullptr)
    {
        Layout::addChild(child); // refused there, with its message
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    if (child == nullptr)
    {
        Layout::addChild(child, localZOrder);
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

// Empties the inner container but leaves the container itself in place, as it is a protected child
// of the view.
void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

std::vector<Node*>& ScrollView::getChildren()
{
    return _innerContainer->getChildren();
}

const std::vector<Node*>& ScrollView::getChildren() const
{
    // Inside a const method _innerContainer is still a pointer to a non-const Layout, so the cast
    // is what selects the const overload.
    return static_cast<const Node*>(_innerContainer)->getChildren();
}

size_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

// ---- layout ----

void ScrollView::setLayoutType(Type type)
{
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    // The inner container lays its children out when it is visited.
    _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // Only the two linear layouts let the container choose the next widget. For other types the
    // Widget version is called directly, bypassing the one in Layout.
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
    {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- settings ----

void ScrollView::setDirection(Direction direction)
{
    _direction = direction;
}

void ScrollView::addEventListener(const ccScrollViewCallback& callback)
{
    _scrollViewEventCallback = callback;
}

// ---- scroll steps ----

void ScrollView::moveChildren(float offsetX, float offsetY)
{
    _moveChildPoint = _innerContainer->getPosition() + Vec2(offsetX, offsetY);
    _innerContainer->setPosition(_moveChildPoint);
}

bool ScrollView::scrollChildren(float touchOffsetX, float touchOffsetY)
{
    // Sent before the move, so a callback that reads the container's position still sees the old
    // one.
    dispatchScrollEvent(EventType::SCROLLING);
    switch (_direction)
    {
    case Direction::VERTICAL:
        return scrollChildrenVertical(touchOffsetY);
    case Direction::HORIZONTAL:
        return scrollChildrenHorizontal(touchOffsetX);
    case Direction::BOTH:
        return scrollChildrenBoth(touchOffsetX, touchOffsetY);
    default:
        // With no direction nothing moves, and the result says that no limit stopped the step.
        return true;
    }
}

// Works on a single edge along a single axis. An edge at -20 with offset 50 and limit 0, coming
// from below, would land at 30, so realOffset becomes 20 and the edge stops exactly on the limit.
// When the limit is not reached, realOffset is left alone, so the caller must preset it to the
// full offset.
bool ScrollView::stopAtLimit(float edge, float offset, float limit, bool fromBelow, EventType event,
                             float& realOffset)
{
    // Landing exactly on the limit counts as reached.
    const bool reached = fromBelow ? edge + offset >= limit : edge + offset <= limit;
    if (!reached)
    {
        return false;
    }
    realOffset = limit - edge;
    dispatchScrollEvent(event);
    return true;
}

// Returns false if either edge reached its limit, but still makes the shortened move. Because both
// edges are tested whatever the sign, an offset of zero also reports a limit when an edge already
// rests on it.
bool ScrollView::scrollChildrenVertical(float touchOffsetY)
{
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    float realOffsetY = touchOffsetY;
    bool scrollEnabled = true;
    // Both edges are tested with the requested offset, bottom first.
    if (stopAtLimit(bottom, touchOffsetY, bottomLimit, true, EventType::SCROLL_TO_BOTTOM, realOffsetY))
    {
        scrollEnabled = false;
    }
    if (stopAtLimit(top, touchOffsetY, topLimit, false, EventType::SCROLL_TO_TOP, realOffsetY))
    {
        scrollEnabled = false;
    }
    moveChildren(0.0f, realOffsetY);
    return scrollEnabled;
}

// The sideways counterpart of scrollChildrenVertical, testing the right edge first and then the
// left.
bool ScrollView::scrollChildrenHorizontal(float touchOffsetX)
{
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    float realOffsetX = touchOffsetX;
    bool scrollEnabled = true;
    if (stopAtLimit(right, touchOffsetX, rightLimit, false, EventType::SCROLL_TO_RIGHT, realOffsetX))
    {
        scrollEnabled = false;
    }
    if (stopAtLimit(left, touchOffsetX, leftLimit, true, EventType::SCROLL_TO_LEFT, realOffsetX))
    {
        scrollEnabled = false;
    }
    moveChildren(realOffsetX, 0.0f);
    return scrollEnabled;
}

// Unlike the single-axis versions, this tests nothing on an axis whose offset is zero, so content
// resting on an edge can slide along it without reporting a limit.
bool ScrollView::scrollChildrenBoth(float touchOffsetX, float touchOffsetY)
{
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    return moveWithinLimits(touchOffsetX, touchOffsetY, Limits{leftLimit, rightLimit, bottomLimit, topLimit},
                            false);
}

// Uses the view's real edges even while bounce is enabled, since they are where a bounce must end.
// A zero step returns early and sends no event.
bool ScrollView::bounceScrollChildren(float touchOffsetX, float touchOffsetY)
{
    if (touchOffsetX == 0.0f && touchOffsetY == 0.0f)
    {
        return true;
    }
    return moveWithinLimits(touchOffsetX, touchOffsetY,
                            Limits{_leftBoundary, _rightBoundary, _bottomBoundary, _topBoundary}, true);
}

// Each axis is cut on its own, but a limit reached on either one makes the result false. For a
// bounce with the left edge at 5 and an offset of -10, the edge stops at 0 after moving -5 and
// BOUNCE_LEFT is sent.
bool ScrollView::moveWithinLimits(float offsetX, float offsetY, const Limits& limits, bool bouncing)
{
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    float realOffsetX = offsetX;
    float realOffsetY = offsetY;
    bool scrollEnabled = true;
    // Only the edges the content moves towards are tested. A drag stops the trailing edge at its limit (the
    // content must keep covering the view); a bounce stops the leading edge on the view's edge.
    if (offsetX > 0.0f)
    {
        scrollEnabled &= !(
            bouncing ? stopAtLimit(right, offsetX, limits.right, true, EventType::BOUNCE_RIGHT, realOffsetX)
                     : stopAtLimit(left, offsetX, limits.left, true, EventType::SCROLL_TO_LEFT, realOffsetX));
    }
    else if (offsetX < 0.0f)
    {
        scrollEnabled &=
            !(bouncing ? stopAtLimit(left, offsetX, limits.left, false, EventType::BOUNCE_LEFT, realOffsetX)
                       : stopAtLimit(right, offsetX, limits.right, false, EventType::SCROLL_TO_RIGHT,
                                     realOffsetX));
    }
    if (offsetY > 0.0f)
    {
        scrollEnabled &=
            !(bouncing ? stopAtLimit(top, offsetY, limits.top, true, EventType::BOUNCE_TOP, realOffsetY)
                       : stopAtLimit(bottom, offsetY, limits.bottom, true, EventType::SCROLL_TO_BOTTOM,
                                     realOffsetY));
    }
    else if (offsetY < 0.0f)
    {
        scrollEnabled &=
            !(bouncing
                  ? stopAtLimit(bottom, offsetY, limits.bottom, false, EventType::BOUNCE_BOTTOM, realOffsetY)
                  : stopAtLimit(top, offsetY, limits.top, false, EventType::SCROLL_TO_TOP, realOffsetY));
    }
    moveChildren(realOffsetX, realOffsetY);
    return scrollEnabled;
}

// ---- bounce ----

void ScrollView::checkBounceBoundary()
{
    const float bottom = _innerContainer->getBottomBoundary();
    _bottomBounceNeeded = bottom > _bottomBoundary;
    if (_bottomBounceNeeded)
    {
        dispatchScrollEvent(EventType::SCROLL_TO_BOTTOM);
    }
    const float top = _innerContainer->getTopBoundary();
    _topBounceNeeded = top < _topBoundary;
    if (_topBounceNeeded)
    {
        dispatchScrollEvent(EventType::SCROLL_TO_TOP);
    }
    const float right = _innerContainer->getRightBoundary();
    _rightBounceNeeded = right < _rightBoundary;
    if (_rightBounceNeeded)
    {
        dispatchScrollEvent(EventType::SCROLL_TO_RIGHT);
    }
    const float left = _innerContainer->getLeftBoundary();
    _leftBounceNeeded = left > _leftBoundary;
    if (_leftBounceNeeded)
    {
        dispatchScrollEvent(EventType::SCROLL_TO_LEFT);
    }
}

// Starts a bounce if the content has left a gap inside the view, and returns whether it did. With
// bounce disabled it returns before the edge checks, so no events are sent either.
bool ScrollView::checkNeedBounce()
{
    if (!_bounceEnabled)
    {
        return false;
    }
    checkBounceBoundary();
    if (!_topBounceNeeded && !_bottomBounceNeeded && !_leftBounceNeeded && !_rightBounceNeeded)
    {
        return false;
    }
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // Read after checkBounceBoundary has sent its events, so a move made by a callback is taken
    // into account.
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    Vec2 vector;
    // Corners come before single edges so that one diagonal vector closes both gaps. Each vector
    // runs from the content's corner or edge to the matching one of the view.
    if (_topBounceNeeded && _leftBounceNeeded)
    {
        vector = Vec2(0.0f, h) - Vec2(left, top);
    }
    else if (_topBounceNeeded && _rightBounceNeeded)
    {
        vector = Vec2(w, h) - Vec2(right, top);
    }
    else if (_bottomBounceNeeded && _leftBounceNeeded)
    {
        vector = Vec2(0.0f, 0.0f) - Vec2(left, bottom);
    }
    else if (_bottomBounceNeeded && _rightBounceNeeded)
    {
        vector = Vec2(w, 0.0f) - Vec2(right, bottom);
    }
    else if (_topBounceNeeded)
    {
        vector = Vec2(0.0f, h - top);
    }
    else if (_bottomBounceNeeded)
    {
        vector = Vec2(0.0f, -bottom);
    }
    else if (_leftBounceNeeded)
    {
        vector = Vec2(-left, 0.0f);
    }
    else
    {
        vector = Vec2(w - right, 0.0f);
    }
    // Gaps of 30 and 40 give a length of 50, a speed of 250 and a direction of 0.6 and 0.8. The
    // axes then move at 150 and 200 per second, and both gaps close in the same 0.2 s.
    _bounceDir = vector.getNormalized();
    _bounceOriginalSpeed = vector.length() / kBounceDuration;
    _bouncing = true;
    return true;
}

// Ends the bounce where it stands, without moving the content to the edge.
void ScrollView::stopBounceChildren()
{
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt)
{
    // Stopping sets the speed to zero, so the step below is zero as well and bounceScrollChildren
    // does nothing with it.
    if (_bounceOriginalSpeed <= 0.0f)
    {
        stopBounceChildren();
    }
    const float step = dt * _bounceOriginalSpeed;
    // False means the content has reached the view's edge. The step was cut there, so even a long
    // frame does not overshoot.
    if (!bounceScrollChildren(_bounceDir.x * step, _bounceDir.y * step))
    {
        stopBounceChildren();
    }
}

// ---- inertia ----

void ScrollView::stopAutoScrollChildren()
{
    _autoScroll = false;
    _autoScrollOriginalSpeed = 0.0f;
    _autoScrollAddUpTime = 0.0f;
}

// Advances a fling by one frame. When it runs out of speed or meets a limit, checkNeedBounce takes
// over, and update can run the first bounce step in that same frame.
void ScrollView::autoScrollChildren(float dt)
{
    const float lastTime = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    if (_isAutoScrollSpeedAttenuated)
    {
        if (_autoScrollOriginalSpeed + _autoScrollAcceleration * _autoScrollAddUpTime <= 0.0f)
        {
            stopAutoScrollChildren();
            checkNeedBounce();
            return;
        }
        // The speed halfway through the frame times dt, which is exact for constant deceleration.
        // From 500 with frames of 0.1 s the content moves 45, 35, 25 and 15 points; in the fifth
        // frame the speed reaches zero, and the test above ends the fling without a move.
        const float offset =
            (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * lastTime + dt) * 0.5f) * dt;
        if (!scrollChildren(offset * _autoScrollDir.x, offset * _autoScrollDir.y))
        {
            stopAutoScrollChildren();
            checkNeedBounce();
        }
        return;
    }
    const float offset = _autoScrollOriginalSpeed * dt;
    if (!scrollChildren(offset * _autoScrollDir.x, offset * _autoScrollDir.y))
    {
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

// Decides what follows a release. A gap at an edge takes precedence, so content let go past an
// edge springs back instead of flinging.
void ScrollView::endRecordSlidAction()
{
    if (checkNeedBounce())
    {
        return;
    }
    // Passing this test also guarantees a positive _slidTime for the division below.
    if (!_inertiaScrollEnabled || _slidTime <= kShortestFlingDrag)
    {
        return;
    }
    const Vec2 began = convertToNodeSpace(_touchBeganPosition);
    const Vec2 ended = convertToNodeSpace(_touchEndPosition);
    float totalDistance = 0.0f;
    Vec2 direction;
    switch (_direction)
    {
    case Direction::VERTICAL:
        totalDistance = ended.y - began.y;
        direction = totalDistance < 0.0f ? Vec2(0.0f, -1.0f) : Vec2(0.0f, 1.0f);
        break;
    case Direction::HORIZONTAL:
        totalDistance = ended.x - began.x;
        direction = totalDistance < 0.0f ? Vec2(-1.0f, 0.0f) : Vec2(1.0f, 0.0f);
        break;
    case Direction::BOTH:
    {
        const Vec2 vector = ended - began;
        totalDistance = vector.length();
        direction = vector.getNormalized();
        break;
    }
    // The distance stays zero, so the fling starts at speed zero and the first autoScrollChildren
    // call ends it.
    default:
        break;
    }
    // This is the average speed over the whole touch, not that of its last movement. 120 points in
    // 0.2 s give 600, while 300 points in 0.1 s would give 3000 and are capped at 1000.
    const double speed =
        std::min(static_cast<double>(std::fabs(totalDistance)) / static_cast<double>(_slidTime),
                 static_cast<double>(kAutoScrollMaxSpeed));
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = direction;
    _isAutoScrollSpeedAttenuated = true;
    _autoScrollOriginalSpeed = static_cast<float>(speed);
    _autoScroll = true;
    _autoScrollAcceleration = kAutoScrollAcceleration;
    _slidTime = 0.0f;
}

// ---- touch ----

void ScrollView::handlePressLogic(Touch* /*touch*/)
{
    if (_autoScroll)
    {
        stopAutoScrollChildren();
    }
    if (_bouncing)
    {
        stopBounceChildren();
    }
    _scrollingToDestination = false;
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    // Both points are converted to the view's own space, so the drag is measured in the same units
    // as the container's position.
    const Vec2 current = convertToNodeSpace(touch->getLocation());
    const Vec2 previous = convertToNodeSpace(touch->getPreviousLocation());
    const Vec2 delta = current - previous;
    switch (_direction)
    {
    case Direction::VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::handleReleaseLogic(Touch* /*touch*/)
{
    endRecordSlidAction();
    _bePressed = false;
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    interceptChildTouch(event, sender, touch, _childFocusCancelOffset, false);
}

// ---- per frame ----

void ScrollView::update(float dt)
{
    if (_autoScroll)
    {
        autoScrollChildren(dt);
    }
    if (_bouncing)
    {
        bounceChildren(dt);
    }
    if (_scrollingToDestination)
    {
        scrollToDestinationStep(dt);
    }
    if (_bePressed)
    {
        _slidTime += dt;
    }
}

void ScrollView::dispatchScrollEvent(EventType event)
{
    // A callback may drop the last outside reference to this view.
    retain();
    // Either callback may be unset. The scroll callback runs before the general one, which gets
    // the same event as an int.
    if (_scrollViewEventCallback)
    {
        _scrollViewEventCallback(this, event);
    }
    if (_eventCallback)
    {
        _eventCallback(this, static_cast<int>(event));
    }
    release();
}

// ---- jumps and timed scrolls ----

Vec2 ScrollView::destinationForPercent(const Vec2& percent) const
{
    const Size& inner = _innerContainer->getContentSize();
    const float lowestY = _contentSize.height - inner.height; // the content's top edge at the view's top
    const float leftmostX = _contentSize.width - inner.width; // the content's right edge at the view's right
    return Vec2(leftmostX * percent.x / 100.0f, lowestY - lowestY * percent.y / 100.0f);
}

void ScrollView::jumpToDestination(const Vec2& destination)
{
    _scrollingToDestination = false;
    const Vec2& position = _innerContainer->getPosition();
    const Size& inner = _innerContainer->getContentSize();
    // Never leaves an edge of the content inside the view.
    const float x = std::min(0.0f, std::max(destination.x, _contentSize.width - inner.width));
    // With a lowest position of -600, a destination of -900 becomes -600 and one of 50 becomes 0.
    const float y = std::min(0.0f, std::max(destination.y, _contentSize.height - inner.height));
    // Moves without passing through scrollChildren, so a jump sends no scroll events.
    switch (_direction)
    {
    case Direction::VERTICAL:
        moveChildren(0.0f, y - position.y);
        break;
    case Direction::HORIZONTAL:
        moveChildren(x - position.x, 0.0f);
        break;
    case Direction::BOTH:
        moveChildren(x - position.x, y - position.y);
        break;
    default:
        break;
    }
}

void ScrollView::startScrollToDestination(const Vec2& destination, float time, bool attenuated)
{
    // Written as a negation so that NaN also becomes a jump. Past this point the duration is
    // positive, which scrollToDestinationStep needs for its division.
    if (!(time > 0.0f))
    {
        jumpToDestination(destination);
        return;
    }
    const Size& inner = _innerContainer->getContentSize();
    // update would otherwise run a fling or bounce in the same frames and pull the content off its
    // path.
    stopAutoScrollChildren();
    stopBounceChildren();
    _scrollStart = _innerContainer->getPosition();
    _scrollDestination.x = std::min(0.0f, std::max(destination.x, _contentSize.width - inner.width));
    _scrollDestination.y = std::min(0.0f, std::max(destination.y, _contentSize.height - inner.height));
    // An axis that the direction does not allow gets its start as its destination, so it stays
    // still during the interpolation.
    if (_direction == Direction::VERTICAL || _direction == Direction::NONE)
    {
        _scrollDestination.x = _scrollStart.x;
    }
    if (_direction == Direction::HORIZONTAL || _direction == Direction::NONE)
    {
        _scrollDestination.y = _scrollStart.y;
    }
    _scrollDuration = time;
    _scrollElapsed = 0.0f;
    _scrollAttenuated = attenuated;
    _scrollingToDestination = _direction != Direction::NONE;
}

void ScrollView::scrollToDestinationStep(float dt)
{
    // Capped at the duration, so progress never exceeds 1 even after a long frame.
    _scrollElapsed = std::min(_scrollDuration, _scrollElapsed + dt);
    float progress = _scrollElapsed / _scrollDuration;
    if (_scrollAttenuated)
    {
        // Eases out: fast at first, slowing to rest.
        const float rest = 1.0f - progress;
        // Halfway through the time, rest is 0.5 and progress is already 0.875.
        progress = 1.0f - rest * rest * rest;
    }
    const Vec2 target = _scrollStart + (_scrollDestination - _scrollStart) * progress;
    const bool arrived = _scrollElapsed >= _scrollDuration;
    // The last step aims at the stored destination itself, so rounding in the interpolation cannot
    // leave the content slightly off. Measuring from the current position keeps errors from adding
    // up over the frames.
    const Vec2 offset = (arrived ? _scrollDestination : target) - _innerContainer->getPosition();
    dispatchScrollEvent(EventType::SCROLLING);
    moveChildren(offset.x, offset.y);
    if (arrived)
    {
        _scrollingToDestination = false;
    }
}

void ScrollView::jumpToTop()
{
    jumpToPercentVertical(0.0f);
}

void ScrollView::jumpToBottom()
{
    jumpToPercentVertical(100.0f);
}

void ScrollView::jumpToLeft()
{
    jumpToPercentHorizontal(0.0f);
}

void ScrollView::jumpToRight()
{
    jumpToPercentHorizontal(100.0f);
}

void ScrollView::jumpToTopLeft()
{
    jumpToPercentBothDirection(Vec2(0.0f, 0.0f));
}

void ScrollView::jumpToTopRight()
{
    jumpToPercentBothDirection(Vec2(100.0f, 0.0f));
}

void ScrollView::jumpToBottomLeft()
{
    jumpToPercentBothDirection(Vec2(0.0f, 100.0f));
}

void ScrollView::jumpToBottomRight()
{
    jumpToPercentBothDirection(Vec2(100.0f, 100.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    const Vec2 destination = destinationForPercent(Vec2(0.0f, percent));
    // Passes the present x along, so in a view that scrolls both ways only the vertical position
    // changes, unless x lies past an edge and is clamped.
    jumpToDestination(Vec2(_innerContainer->getPosition().x, destination.y));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    const Vec2 destination = destinationForPercent(Vec2(percent, 0.0f));
    jumpToDestination(Vec2(destination.x, _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    jumpToDestination(destinationForPercent(percent));
}

void ScrollView::scrollToTop(float time, bool attenuated)
{
    scrollToPercentVertical(0.0f, time, attenuated);
}

void ScrollView::scrollToBottom(float time, bool attenuated)
{
    scrollToPercentVertical(100.0f, time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated)
{
    scrollToPercentHorizontal(0.0f, time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated)
{
    scrollToPercentHorizontal(100.0f, time, attenuated);
}

// Like jumpToPercentVertical, but spread over time; a time of zero or less jumps at once.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated)
{
    const Vec2 destination = destinationForPercent(Vec2(0.0f, percent));
    startScrollToDestination(Vec2(_innerContainer->getPosition().x, destination.y), time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated)
{
    const Vec2 destination = destinationForPercent(Vec2(percent, 0.0f));
    startScrollToDestination(Vec2(destination.x, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated)
{
    startScrollToDestination(destinationForPercent(percent), time, attenuated);
}

// ---- cloning ----

Widget* ScrollView::createCloneInstance()
{
    return ScrollView::create();
}

// Copies settings, not motion: the scroll position and any running fling, bounce or timed scroll
// of the model are not transferred here. A widget of another type is ignored entirely, including
// its Layout properties.
void ScrollView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    Layout::copySpecialProperties(widget);
    // The Layout copied the model's own (absolute) type, which the override hands to the inner container.
    setLayoutType(model->getLayoutType());
    // Sends a scroll event from the new view. The scroll callback is assigned further down, so on
    // a fresh clone the model's listener does not hear this one.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    _bounceEnabled = model->_bounceEnabled;
    _inertiaScrollEnabled = model->_inertiaScrollEnabled;
    _scrollViewEventCallback = model->_scrollViewEventCallback;
    _eventCallback = model->_eventCallback;
}

} // namespace ui
} // namespace engine
