/*
 * Moves a container node behind a fixed viewport: the container's position is the scroll offset
 * and its scale the zoom. Touches drag or pinch it, and when a moved finger lifts, a per-frame
 * glide ends by pulling the content back within its limits. Direct moves pass through
 * setContentOffset, which clamps when bouncing is off and tells the delegate, whereas animated
 * moves run as an action on the container with a scheduled step reporting progress. One queued
 * command before the children sets the scissor box and one after them restores it, so nested views
 * clip to their overlap.
 */
#include "engine/controls/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>

#include <GLES2/gl2.h>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLScissor.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Touch.h"
#include "engine/renderer/Renderer.h"

namespace engine
{
namespace extension
{

ScrollView::ScrollView()
{
    // Bound once: the commands are re-queued every frame without building new function objects.
    _beforeDrawCommand.func = [this]() { onBeforeDraw(); };
    _afterDrawCommand.func = [this]() { onAfterDraw(); };
    // The describe pair states the scissor change that the func pair makes when it runs, so the
    // two pairs must be kept in step.
    _beforeDrawCommand.describe = [this](DrawFootprint& footprint) { describeBeforeDraw(footprint); };
    _afterDrawCommand.describe = [this](DrawFootprint& footprint) { describeAfterDraw(footprint); };
}

ScrollView::~ScrollView()
{
    // The animated scroll's end call points back here; a container that outlives this view must not run it.
    if (_container != nullptr)
    {
        // Each setContentOffsetInDuration adds a sequence under the same tag without stopping an
        // earlier one, so several may be running; the loop goes on until none is left.
        while (_container->getActionByTag(ANIMATED_SCROLL_TAG) != nullptr)
        {
            _container->stopActionByTag(ANIMATED_SCROLL_TAG);
        }
    }
}

ScrollView* ScrollView::create(const Size& size, Node* container)
{
    auto* view = new (std::nothrow) ScrollView();
    if (view != nullptr && view->initWithViewSize(size, container))
    {
        view->autorelease();
        return view;
    }
    // Also reached when the allocation failed; deleting a null pointer does nothing.
    delete view;
    return nullptr;
}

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
    return initWithViewSize(Size(200.0f, 200.0f), nullptr);
}

bool ScrollView::initWithViewSize(const Size& size, Node* container)
{
    if (!Layer::init())
    {
        return false;
    }

    _container = container;
    if (_container == nullptr)
    {
        _container = Layer::create();
        if (_container == nullptr)
        {
            return false;
        }
        // The offset arithmetic takes the container's position as its lower-left corner, which an
        // anchor of (0, 0) that is not ignored provides.
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    }

    _viewSize = size;
    // The call names Node because this class's own setContentSize would resize the container
    // instead of the view.
    Node::setContentSize(size);

    setTouchEnabled(true);
    _touches.reserve(MAX_TRACKED_TOUCHES);

    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2(0.0f, 0.0f));
    _touchLength = 0.0f;

    // _container is already set here, so the addChild override recognises it and attaches it to
    // the layer itself rather than to the container.
    addChild(_container);
    // With both limits at 1, setZoomScale clamps each request to 1 until the limits are widened.
    _minScale = _maxScale = 1.0f;
    return true;
}

std::string ScrollView::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<ScrollView | Tag = %d>", _tag);
    return text;
}

// Any listener already registered is removed first, so enabling twice does not deliver each touch
// twice. Disabling also forgets the fingers being tracked, because their end events will no longer
// arrive here.
void ScrollView::setTouchEnabled(bool enabled)
{
    if (_touchListener != nullptr && _eventDispatcher != nullptr)
    {
        _eventDispatcher->removeEventListener(_touchListener);
    }
    _touchListener = nullptr;
    _touchEnabled = enabled;

    if (!enabled)
    {
        clearTouches();
        return;
    }
    if (_eventDispatcher == nullptr)
    {
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (listener == nullptr)
    {
        return;
    }
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _touchListener = listener;
}

void ScrollView::clearTouches()
{
    _dragging = false;
    _touchMoved = false;
    _touches.clear();
}

// ---- Offsets ----

Vec2 ScrollView::minContainerOffset() const
{
    if (_container == nullptr)
    {
        return Vec2(0.0f, 0.0f);
    }
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

// At zero the content's lower-left corner lies on the view's, the furthest it goes right or up
// without bouncing.
Vec2 ScrollView::maxContainerOffset() const
{
    return Vec2(0.0f, 0.0f);
}

Vec2 ScrollView::getContentOffset() const
{
    return _container != nullptr ? _container->getPosition() : Vec2(0.0f, 0.0f);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated)
{
    if (animated)
    {
        // The animated path does not clamp: the action heads for exactly the offset given. A
        // caller that wants the limits applies them first, as relocateContainer does.
        setContentOffsetInDuration(offset, ANIMATED_SCROLL_DURATION);
        return;
    }
    if (_container == nullptr)
    {
        return;
    }
    Vec2 position = offset;
    // A bounceable view accepts positions past the ends; they are brought back later by
    // relocateContainer, when the glide stops.
    if (!_bounceable)
    {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        position.x = std::max(minOffset.x, std::min(maxOffset.x, position.x));
        position.y = std::max(minOffset.y, std::min(maxOffset.y, position.y));
    }
    _container->setPosition(position);
    if (_delegate != nullptr)
    {
        _delegate->scrollViewDidScroll(this);
    }
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration)
{
    if (_container == nullptr)
    {
        return;
    }
    // The end call holds no reference: the destructor stops the action instead, so a view that is dropped
    // mid-animation is not kept alive by its own container.
    FiniteTimeAction* move = MoveTo::create(duration, offset);
    FiniteTimeAction* done = CallFuncN::create([this](Node* node) { onAnimatedScrollStopped(node); });
    Sequence* sequence = Sequence::createWithTwoActions(move, done);
    if (sequence == nullptr)
    {
        return;
    }
    sequence->setTag(ANIMATED_SCROLL_TAG);
    _container->runAction(sequence);
    // The action moves the container without going through setContentOffset, so this scheduled
    // step is what tells the delegate about the positions in between.
    schedule(schedule_selector(ScrollView::onAnimatedScrollStep));
}

void ScrollView::onAnimatedScrollStep(float /*dt*/)
{
    // A drag reports its own scrolls through setContentOffset, so the step drops out once a finger
    // has taken hold.
    if (_dragging)
    {
        unschedule(schedule_selector(ScrollView::onAnimatedScrollStep));
        return;
    }
    if (_delegate != nullptr)
    {
        _delegate->scrollViewDidScroll(this);
    }
}

void ScrollView::onAnimatedScrollStopped(Node* /*node*/)
{
    // Runs as the second half of the sequence, when the move is over; the report below therefore
    // gives the delegate the final offset after the per-frame reports have ended.
    unschedule(schedule_selector(ScrollView::onAnimatedScrollStep));
    if (_delegate != nullptr)
    {
        _delegate->scrollViewDidScroll(this);
    }
}

// Widens the offset limits by a share of the view's size on every side. decelerateScrolling uses
// the result as the furthest a bounceable view may glide, and it depends on the content size, the
// scale and the view size at the time of the call.
void ScrollView::updateInset()
{
    if (_container == nullptr)
    {
        return;
    }
    const Vec2 margin(_viewSize.width * INSET_RATIO, _viewSize.height * INSET_RATIO);
    _maxInset = maxContainerOffset() + margin;
    _minInset = minContainerOffset() - margin;
}

// Brings the container back between its limits on the axes that scroll. With a view of 200 and
// content of 500 the range is -300 to 0, so an x of 40 becomes 0 and one of -350 becomes -300.
void ScrollView::relocateContainer(bool animated)
{
    if (_container == nullptr)
    {
        return;
    }
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 oldPosition = _container->getPosition();
    float x = oldPosition.x;
    float y = oldPosition.y;
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL)
    {
        // The nesting differs from the y case on purpose of the result: for content of 100 in a
        // view of 200 the minimum is 100 and the maximum 0, and here the maximum wins, giving x =
        // 0, the left edge.
        x = std::min(maxOffset.x, std::max(minOffset.x, x));
    }
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL)
    {
        // Here the minimum wins when the limits cross, so the same small content gets y = 100 and
        // sits against the top of the view.
        y = std::max(minOffset.y, std::min(maxOffset.y, y));
    }
    // Content already within its limits starts no animation and sends the delegate nothing.
    if (x != oldPosition.x || y != oldPosition.y)
    {
        setContentOffset(Vec2(x, y), animated);
    }
}

// One frame of the glide after a finger lifts: it moves by _scrollDistance, shrinks that distance,
// and stops when it is small or a bound is reached. A new drag ends it at once, leaving the
// position to the finger.
void ScrollView::decelerateScrolling(float /*dt*/)
{
    if (_dragging)
    {
        unschedule(schedule_selector(ScrollView::decelerateScrolling));
        return;
    }
    if (_container == nullptr)
    {
        return;
    }

    _container->setPosition(_container->getPosition() + _scrollDistance);

    Vec2 maxBound(0.0f, 0.0f);
    Vec2 minBound = minContainerOffset();
    if (_bounceable)
    {
        maxBound = _maxInset;
        minBound = _minInset;
    }

    const Vec2 position = _container->getPosition();
    _scrollDistance = _scrollDistance * DECELERATION_PER_FRAME;
    // The container is already there; this call applies the clamp of a view that does not bounce
    // and notifies the delegate.
    setContentOffset(position, false);

    // Both axes must have slowed to one point per frame or less, but reaching a bound on either
    // axis is enough to stop. The position tested is the one before any clamping, so an overshoot
    // is still noticed.
    if ((std::fabs(_scrollDistance.x) <= 1.0f && std::fabs(_scrollDistance.y) <= 1.0f) ||
        position.y >= maxBound.y || position.y <= minBound.y || position.x >= maxBound.x ||
        position.x <= minBound.x)
    {
        unschedule(schedule_selector(ScrollView::decelerateScrolling));
        // Slides content that went past an end back to its limit; nothing happens if it stopped in
        // range.
        relocateContainer(true);
    }
}

// ---- Zoom ----

float ScrollView::getZoomScale() const
{
    return _container != nullptr ? _container->getScale() : 1.0f;
}

void ScrollView::setZoomScale(float scale)
{
    // A pinch whose fingers started on one point gives an infinite or undefined ratio.
    if (_container == nullptr || !std::isfinite(scale) || _container->getScale() == scale)
    {
        return;
    }
    Vec2 center;
    // With no pinch distance recorded, as when code or a tween sets the zoom, the middle of the
    // view is the point that stays still.
    if (_touchLength == 0.0f)
    {
        center = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    }
    else
    {
        center = _touchPoint;
    }
    // The point under the centre is remembered in the container's own space, which scaling does
    // not change, so its new world position shows how far it drifted. With the container at 0 and
    // the centre at 100, going from scale 1 to 2 moves that point to 200; the correction of -100
    // puts it back at 100. It must be read before setScale, and newCenter after it.
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 correction = center - newCenter;
    if (_delegate != nullptr)
    {
        // The delegate is told while the container has its new scale but not yet its corrected
        // position; the scroll notice follows from setContentOffset.
        _delegate->scrollViewDidZoom(this);
    }
    setContentOffset(_container->getPosition() + correction, false);
}

// Lets a tween drive the zoom: each value goes through setZoomScale and so keeps to the scale
// limits, and the key is ignored.
void ScrollView::updateTweenAction(float value, const std::string& /*key*/)
{
    setZoomScale(value);
}

// ---- Geometry and children ----

void ScrollView::setViewSize(const Size& size)
{
    _viewSize = size;
    // Calls Node directly, since the override below would give this size to the container.
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container)
{
    if (container == nullptr)
    {
        return;
    }
    // The new container may be the current one, which the removal below would otherwise free.
    container->retain();
    removeAllChildrenWithCleanup(true);
    // Must be set before addChild, which would otherwise take the new container for ordinary
    // content and pass it on to the old one.
    _container = container;
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_container);
    container->release();
    setViewSize(_viewSize);
}

// Sizes the content, not the viewport, which setViewSize handles. The insets are refreshed because
// the lowest offset depends on the content's size.
void ScrollView::setContentSize(const Size& size)
{
    if (_container != nullptr)
    {
        _container->setContentSize(size);
        updateInset();
    }
}

const Size& ScrollView::getContentSize() const
{
    return _container != nullptr ? _container->getContentSize() : Node::getContentSize();
}

// Children given to the view go into the container, so they scroll and zoom with it. Only the
// container itself, or a child added before one exists, is attached to the layer.
void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    if (_container != nullptr && child != _container)
    {
        _container->addChild(child, localZOrder, tag);
    }
    else
    {
        Layer::addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (_container != nullptr && child != _container)
    {
        _container->addChild(child, localZOrder, name);
    }
    else
    {
        Layer::addChild(child, localZOrder, name);
    }
}

// The viewport in world space as an upright rectangle, used both for the touch test and for
// clipping. The size is multiplied by the view's own scale and that of each ancestor.
Rect ScrollView::getViewRect() const
{
    Vec2 origin = convertToWorldSpace(Vec2(0.0f, 0.0f));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (const Node* p = getParent(); p != nullptr; p = p->getParent())
    {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A mirrored ancestor puts the view's origin on its other side.
    if (scaleX < 0.0f)
    {
        // scaleX is negative here, so this moves the origin left: an origin of 300 with width 200
        // and scale -1 becomes 100, and the rectangle runs from 100 to 300.
        origin.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f)
    {
        origin.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

// Looks at the ancestors only; the view's own flag is tested separately by onTouchBegan.
bool ScrollView::hasVisibleParents() const
{
    for (const Node* p = getParent(); p != nullptr; p = p->getParent())
    {
        if (!p->isVisible())
        {
            return false;
        }
    }
    return true;
}

// ---- Touches ----

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isVisible() || !hasVisibleParents() || _container == nullptr)
    {
        return false;
    }
    // Once a drag has passed its threshold _touchMoved is set, and further fingers are refused, so
    // a scroll does not turn into a pinch midway.
    if (_touches.size() > 2 || _touchMoved || !getViewRect().containsPoint(touch->getLocation()))
    {
        return false;
    }
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
    {
        _touches.push_back(touch);
    }

    if (_touches.size() == 2)
    {
        // A second finger turns the gesture into a pinch. Clearing _dragging stops scrolling, and
        // it stays clear if one finger lifts, so the one that remains does not scroll until it is
        // lifted and put down again.
        _touchPoint = (convertTouchToNodeSpace(_touches[0]) + convertTouchToNodeSpace(_touches[1])) * 0.5f;
        _touchLength = _container->convertTouchToNodeSpace(_touches[0])
                           .distance(_container->convertTouchToNodeSpace(_touches[1]));
        _dragging = false;
    }
    else if (_touches.size() == 1)
    {
        _touchPoint = convertTouchToNodeSpace(_touches[0]);
        _touchMoved = false;
        _dragging = true;
        // Discards the speed left from the previous scroll, and the zero _touchLength marks that
        // no pinch is in progress.
        _scrollDistance = Vec2(0.0f, 0.0f);
        _touchLength = 0.0f;
    }
    return true;
}

// One tracked finger scrolls and two zoom; a touch that onTouchBegan did not record is ignored.
void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!isVisible() || _container == nullptr ||
        std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
    {
        return;
    }

    if (_touches.size() == 1 && _dragging)
    {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 moveDistance = newPoint - _touchPoint;

        // The distance for the threshold test counts only the axis that scrolls, and is taken
        // before the resistance below reduces the move.
        float dis = 0.0f;
        if (_direction == Direction::VERTICAL)
        {
            dis = moveDistance.y;
        }
        else if (_direction == Direction::HORIZONTAL)
        {
            dis = moveDistance.x;
        }
        else
        {
            dis = moveDistance.length();
        }

        // Past an end the content follows the finger only partly: the rubber band.
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        const Vec2 position = _container->getPosition();
        if (_direction != Direction::HORIZONTAL && (position.y < minOffset.y || position.y > maxOffset.y))
        {
            moveDistance.y *= BOUNCE_RESISTANCE;
        }
        if (_direction != Direction::VERTICAL && (position.x < minOffset.x || position.x > maxOffset.x))
        {
            moveDistance.x *= BOUNCE_RESISTANCE;
        }

        if (!_touchMoved)
        {
            // Converts the move to inches so the threshold feels alike on different screens: 8
            // points at a view scale of 2 and 160 dpi make 8 * 2 / 160 = 0.1 inch. The 160
            // fallback avoids dividing by zero when no density is reported.
            float dpi = static_cast<float>(Device::getDPI());
            if (dpi <= 0.0f)
            {
                dpi = 160.0f;
            }
            float viewScale = 1.0f;
            if (GLView* glView = Director::getInstance()->getOpenGLView())
            {
                viewScale = (glView->getScaleX() + glView->getScaleY()) * 0.5f;
            }
            if (std::fabs(dis * viewScale / dpi) < MOVE_INCH)
            {
                // _touchPoint is left alone, so small moves add up from where the finger went down
                // and a slow drag still passes the threshold.
                return;
            }
            // The move that arms the drag does not jump the content.
            moveDistance = Vec2(0.0f, 0.0f);
        }

        // From here each move is measured from the one before.
        _touchPoint = newPoint;
        _touchMoved = true;

        if (_dragging)
        {
            if (_direction == Direction::VERTICAL)
            {
                moveDistance.x = 0.0f;
            }
            else if (_direction == Direction::HORIZONTAL)
            {
                moveDistance.y = 0.0f;
            }
            // The last move is kept as the starting speed of the glide in decelerateScrolling.
            _scrollDistance = moveDistance;
            setContentOffset(_container->getPosition() + moveDistance, false);
        }
    }
    else if (_touches.size() == 2 && !_dragging)
    {
        // Lengths are taken in the container's space, where the current scale is already divided
        // out. Fingers 100 apart at scale 1 that spread to 150 give 1.5; at 160 the length reads
        // about 106.7, and 1.5 * 106.7 / 100 gives 1.6.
        const float length = _container->convertTouchToNodeSpace(_touches[0])
                                 .distance(_container->convertTouchToNodeSpace(_touches[1]));
        // Two fingers that began on the same point give a zero length, which must not be divided
        // by.
        if (_touchLength > 0.0f)
        {
            setZoomScale(getZoomScale() * length / _touchLength);
        }
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/)
{
    // The touch is forgotten even while hidden: the list must never keep a finger that has lifted.
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end())
    {
        // The glide starts only when the last finger lifts after a real drag. The test comes
        // before the erase because it counts the lifting finger.
        if (isVisible() && _touches.size() == 1 && _touchMoved)
        {
            schedule(schedule_selector(ScrollView::decelerateScrolling));
        }
        _touches.erase(it);
    }
    if (_touches.empty())
    {
        _dragging = false;
        _touchMoved = false;
    }
}

// Forgets the finger like onTouchEnded but starts no glide.
void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end())
    {
        return;
    }
    _touches.erase(it);
    if (_touches.empty())
    {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::onExit()
{
    // A paused listener hears no more of the fingers it holds; forget them rather than keep stale touches.
    clearTouches();
    Layer::onExit();
}

// ---- Drawing ----

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || renderer == nullptr || !isVisitableByVisitingCamera())
    {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    // The push must be matched by the pop at the end, or later nodes would draw with this view's
    // matrix.
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Queued before any child and matched by afterDraw behind the last, so the children's commands
    // are added between the two.
    beforeDraw(renderer);

    size_t i = 0;
    // Children below zero are visited before the view's own draw and the rest after it. The loop
    // stops at the first child that is not negative, so it relies on _children being in ascending
    // order.
    for (; i < _children.size(); ++i)
    {
        Node* child = _children[i];
        if (child->getLocalZOrder() >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i)
    {
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    afterDraw(renderer);

    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void ScrollView::beforeDraw(Renderer* renderer)
{
    _beforeDrawCommand.init(_globalZOrder);
    renderer->addCommand(&_beforeDrawCommand);
}

void ScrollView::afterDraw(Renderer* renderer)
{
    _afterDrawCommand.init(_globalZOrder);
    renderer->addCommand(&_afterDrawCommand);
}

// Works out the scissor box for this view, cut to the outer box when there is one. A frame from 50
// to 250 inside an outer box from 0 to 200 leaves 50 to 200, a width of 150. Returns false when
// the box has a negative size. Drawing and describing both use it, so they agree on the box.
bool ScrollView::clipBox(const GLView& glView, const GL::PixelRect* outer, GL::PixelRect& box) const
{
    const Rect frame = getViewRect();
    if (outer == nullptr)
    {
        box = glView.scissorBoxOfPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
        return true;
    }
    const Rect parent = glView.pointsOfScissorBox(*outer);
    if (frame.intersectsRect(parent))
    {
        const float x = std::max(frame.getMinX(), parent.getMinX());
        const float y = std::max(frame.getMinY(), parent.getMinY());
        const float right = std::min(frame.getMaxX(), parent.getMaxX());
        const float top = std::min(frame.getMaxY(), parent.getMaxY());
        box = glView.scissorBoxOfPoints(x, y, right - x, top - y);
    }
    else
    {
        // Entirely outside the outer view: nothing of this one may show.
        box = glView.scissorBoxOfPoints(frame.getMinX(), frame.getMinY(), 0.0f, 0.0f);
    }
    return box.width >= 0 && box.height >= 0;
}

void ScrollView::onBeforeDraw()
{
    if (!_clippingToBounds)
    {
        return;
    }
    // Cleared before the early return below so that no answer from an earlier frame remains.
    _scissorRestored = false;
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr)
    {
        return;
    }
    // The state of the enclosing clip has to be read before this view changes it, as onAfterDraw
    // puts it back.
    _scissorRestored = GL::isScissorTesting();
    _parentScissor = GL::getScissorBox();
    GL::PixelRect box;
    clipBox(*glView, _scissorRestored ? &_parentScissor : nullptr, box);
    if (!_scissorRestored)
    {
        GL::setScissorTest(true);
    }
    GL::scissor(box.x, box.y, box.width, box.height);
}

void ScrollView::onAfterDraw()
{
    if (!_clippingToBounds || Director::getInstance()->getOpenGLView() == nullptr)
    {
        return;
    }
    // An outer clip gets its own box again; with none, the test is switched off, as it was before
    // this view.
    if (_scissorRestored)
    {
        GL::scissor(_parentScissor.x, _parentScissor.y, _parentScissor.width, _parentScissor.height);
    }
    else
    {
        GL::setScissorTest(false);
    }
}

// Follows onBeforeDraw on the footprint instead of on GL, and keeps the outer box for
// describeAfterDraw, which must therefore run after it.
void ScrollView::describeBeforeDraw(DrawFootprint& footprint)
{
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!_clippingToBounds || glView == nullptr)
    {
        return;
    }
    PixelBox outer;
    _describedOuterOn = footprint.getScissor(outer);
    _describedOuter = outer;
    // PixelBox holds two corners while PixelRect holds a corner and a size, hence the subtraction
    // here and farEdge on the way back.
    const GL::PixelRect outerRect{outer.x0, outer.y0, outer.x1 - outer.x0, outer.y1 - outer.y0};
    GL::PixelRect box;
    if (!clipBox(*glView, _describedOuterOn ? &outerRect : nullptr, box))
    {
        // GL refuses a box of negative size and keeps the one before.
        footprint.markUnknown();
        return;
    }
    const PixelBox pixels{box.x, box.y, GL::farEdge(box.x, box.width), GL::farEdge(box.y, box.height)};
    footprint.setScissor(&pixels);
}

void ScrollView::describeAfterDraw(DrawFootprint& footprint) const
{
    if (!_clippingToBounds || Director::getInstance()->getOpenGLView() == nullptr)
    {
        return;
    }
    // Passing null says that no scissor was in force before this view, matching the branch of
    // onAfterDraw that turns the test off.
    footprint.setScissor(_describedOuterOn ? &_describedOuter : nullptr);
}

} // namespace extension
} // namespace engine
