// Sections (each marked below as "// ---- name ----"):
//  life cycle and drawing; size; position; scale and mirroring; touch; look; layout parameters; focus;
//  cloning.
#include "engine/widgets/Widget.h"

#include "engine/core/EventFocus.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/WidgetClasses.h"

#include <new>

namespace engine
{
namespace ui
{

// Not retained; the destructor clears it when the focused widget dies, so it does not dangle.
Widget* Widget::s_focusedWidget = nullptr;

namespace
{

// Every program that links a widget finds all widget classes by name.
struct WidgetClassesAtStartUp
{
    WidgetClassesAtStartUp() { registerWidgetClasses(); }
};
// The constructor runs while the program's static objects are being initialised. The language
// fixes no order between the statics of different source files, so registration must not rely on
// those of another one.
const WidgetClassesAtStartUp s_widgetClassesAtStartUp;

// A fraction of the parent's dimension; 0 where the parent has no extent.
float fractionOf(float value, float parentValue)
{
    // A width of 50 in a parent 200 wide gives 0.25.
    return parentValue > 0.0f ? value / parentValue : 0.0f;
}

} // namespace

Widget* Widget::create()
{
    auto* widget = new (std::nothrow) Widget();
    // init() can fail after construction, so the object is deleted here; deleting null after a
    // failed allocation is harmless. The widget returned is autoreleased, and a caller who wants
    // to keep it must retain it or add it to a parent.
    if (widget != nullptr && widget->init())
    {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget* Widget::getCurrentFocusedWidget()
{
    return s_focusedWidget;
}

// Skips over parents that are plain nodes, whereas getWidgetParent looks at the direct parent
// only.
Widget* Widget::getAncestorWidget(Node* node)
{
    if (node == nullptr)
    {
        return nullptr;
    }
    for (Node* parent = node->getParent(); parent != nullptr; parent = parent->getParent())
    {
        if (auto* widget = dynamic_cast<Widget*>(parent))
        {
            return widget;
        }
    }
    return nullptr;
}

Widget::~Widget()
{
    // Removes the touch listener, whose callbacks capture this, before the rest of the widget is
    // torn down.
    setTouchEnabled(false);
    if (s_focusedWidget == this)
    {
        s_focusedWidget = nullptr;
    }
    for (auto& entry : _layoutParameterDictionary)
    {
        entry.second->release();
    }
    _layoutParameterDictionary.clear();
}

bool Widget::init()
{
    if (!ProtectedNode::init())
    {
        return false;
    }
    // The renderer comes first because the steps below can call on it, through the press state
    // hooks and getVirtualRendererSize.
    initRenderer();
    setBright(true);
    // This default handler is what keeps the _focused flags and s_focusedWidget up to date;
    // dispatchFocusEvent does not touch them itself. Code that replaces onFocusChanged takes over
    // that duty.
    onFocusChanged = [this](Widget* lost, Widget* gained) { onFocusChange(lost, gained); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

// ---- life cycle and drawing ----

void Widget::onEnter()
{
    // Percentages set while the widget was not running were only stored, so size and position are
    // worked out against the parent now, before the base class enters.
    updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
    {
        return;
    }
    // Runs on each visible pass, just before drawing, so that renderers are adapted to the latest
    // size; a hidden widget skips this work.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// ---- size ----

Widget* Widget::getWidgetParent()
{
    return dynamic_cast<Widget*>(_parent);
}

Size Widget::getParentSizeForPercent() const
{
    // A widget entered without any parent (a root run by hand) has nothing to measure against.
    return _parent != nullptr ? _parent->getContentSize() : Size::ZERO;
}

void Widget::setContentSize(const Size& contentSize)
{
    ProtectedNode::setContentSize(contentSize);
    // _customSize keeps the size asked for, while _contentSize is the one in effect. When the size
    // is ignored, asking for 200x50 with a renderer of 120x40 leaves 200x50 in _customSize and
    // 120x40 in _contentSize.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize)
    {
        // The anchor in points keeps what the Node setter computed from the size given.
        _contentSize = getVirtualRendererSize();
    }
    if (_running)
    {
        const Size parentSize = getParentSizeForPercent();
        // The fraction comes from the size asked for, not from the one in effect. Outside a
        // running scene the stored percentage is left alone, as the parent may not have its final
        // size yet.
        _sizePercent.set(fractionOf(_customSize.width, parentSize.width),
                         fractionOf(_customSize.height, parentSize.height));
    }
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent)
{
    _sizePercent = percent;
    Size size = _customSize;
    if (_running)
    {
        const Size parentSize = getParentSizeForPercent();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    if (_ignoreSize)
    {
        setContentSize(getVirtualRendererSize());
    }
    else
    {
        setContentSize(size);
    }
    // setContentSize has just stored its argument in _customSize. When the size is ignored that
    // was the renderer's size, so the size asked for is put back.
    _customSize = size;
}

void Widget::updateSizeAndPosition()
{
    if (_parent != nullptr)
    {
        updateSizeAndPosition(_parent->getContentSize());
    }
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    // The size type says which value leads. ABSOLUTE keeps the points and derives the percentage;
    // PERCENT keeps the percentage and derives the points.
    switch (_sizeType)
    {
    case SizeType::ABSOLUTE:
        if (_ignoreSize)
        {
            setContentSize(getVirtualRendererSize());
        }
        else
        {
            setContentSize(_customSize);
        }
        // setContentSize refreshes the percentage only while running, so it is set here for a
        // widget that is still entering.
        _sizePercent.set(fractionOf(_customSize.width, parentSize.width),
                         fractionOf(_customSize.height, parentSize.height));
        break;
    case SizeType::PERCENT:
    {
        // With a parent of 400x300 and percentages of 0.5 and 0.25, the size is 200x75.
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        if (_ignoreSize)
        {
            setContentSize(getVirtualRendererSize());
        }
        else
        {
            setContentSize(size);
        }
        _customSize = size;
        break;
    }
    }

    // Read after the size step and handled in the same way: an ABSOLUTE position yields its
    // percentage, a PERCENT one is computed from it.
    Vec2 position = getPosition();
    switch (_positionType)
    {
    case PositionType::ABSOLUTE:
        if (parentSize.width > 0.0f && parentSize.height > 0.0f)
        {
            _positionPercent.set(position.x / parentSize.width, position.y / parentSize.height);
        }
        else
        {
            _positionPercent = Vec2::ZERO;
        }
        break;
    case PositionType::PERCENT:
        position.set(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With a unified size the flag has no say, so it is not changed and the size asked for is
    // applied again.
    if (_unifySize)
    {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore)
    {
        return;
    }
    _ignoreSize = ignore;
    if (_ignoreSize)
    {
        // This makes the renderer's size the new _customSize as well. Switching the flag off later
        // therefore keeps that size, unless another one was set in between.
        setContentSize(getVirtualRendererSize());
    }
    else
    {
        setContentSize(_customSize);
    }
}

void Widget::adaptSizeToScale9(bool scale9Enabled, bool& prevIgnoreSize)
{
    // A nine-slice renderer stretches to a given size, so the widget must stop following the
    // renderer. The previous flag is handed to the caller: true is saved as true, cleared here and
    // restored on disabling. Enable only once before disabling, as a second call would save the
    // false set by the first.
    if (scale9Enabled)
    {
        const bool ignoreBefore = _ignoreSize;
        Widget::ignoreContentAdaptWithSize(false);
        prevIgnoreSize = ignoreBefore;
    }
    else
    {
        Widget::ignoreContentAdaptWithSize(prevIgnoreSize);
    }
}

void Widget::ignoreContentAdaptUnlessScale9(bool ignore, bool scale9Enabled, bool& prevIgnoreSize)
{
    // While nine-slice is on, a request to ignore the size is dropped, since the renderer would
    // have no size to stretch to. The Widget:: prefix avoids coming back through a subclass's
    // override.
    if (!scale9Enabled || !ignore)
    {
        Widget::ignoreContentAdaptWithSize(ignore);
        prevIgnoreSize = ignore;
    }
}

void Widget::setRendererScale9Enabled(Scale9Sprite* renderer, bool enabled)
{
    renderer->setScale9Enabled(enabled);
    // Without nine-slice the renderer goes back to its original size, so later stretching through
    // the scale starts from unstretched dimensions.
    if (!enabled)
    {
        renderer->setContentSize(renderer->getOriginalSize());
    }
}

bool Widget::stretchToContentSize(Node* renderer, const Size& imageSize)
{
    // An empty image would mean dividing by zero, so the scale is reset to 1 and false tells the
    // caller that nothing was stretched. Otherwise a content size of 200x50 over an image of
    // 100x100 gives scales of 2 and 0.5.
    if (imageSize.width <= 0.0f || imageSize.height <= 0.0f)
    {
        renderer->setScale(1.0f);
        return false;
    }
    renderer->setScaleX(_contentSize.width / imageSize.width);
    renderer->setScaleY(_contentSize.height / imageSize.height);
    return true;
}

void Widget::updateContentSizeWithTextureSize(const Size& size)
{
    if (_unifySize || _ignoreSize)
    {
        setContentSize(size);
    }
    else
    {
        setContentSize(_customSize);
    }
}

void Widget::onSizeChanged()
{
    // Children may be added or removed by a child's refit; walk a snapshot kept alive.
    const Size size = getContentSize();
    // The bound is read again on each pass, so a child removed during a refit cannot carry the
    // index past the end. Only direct children that are widgets are refitted.
    for (size_t i = 0; i < _children.size(); ++i)
    {
        if (auto* child = dynamic_cast<Widget*>(_children[i]))
        {
            child->retain();
            child->updateSizeAndPosition(size);
            child->release();
        }
    }
}

// ---- position ----

void Widget::setPosition(const Vec2& position)
{
    if (_running)
    {
        // Keeps the percentage in step with the point: (100, 50) in a parent of 400x200 gives 0.25
        // for both. A parent without extent gives zero instead of a division by zero.
        if (Widget* parent = getWidgetParent())
        {
            const Size& parentSize = parent->getContentSize();
            if (parentSize.width > 0.0f && parentSize.height > 0.0f)
            {
                _positionPercent.set(position.x / parentSize.width, position.y / parentSize.height);
            }
            else
            {
                _positionPercent = Vec2::ZERO;
            }
        }
    }
    // The base class is named on purpose; an unqualified call would reach
    // Widget::setPosition(float, float), which calls this method again without end.
    ProtectedNode::setPosition(position.x, position.y);
}

void Widget::setPosition(float x, float y)
{
    setPosition(Vec2(x, y));
}

void Widget::setPositionPercent(const Vec2& percent)
{
    _positionPercent = percent;
    // Outside a running scene the percentage is only stored; updateSizeAndPosition applies it
    // later when the position type is PERCENT.
    if (_running)
    {
        if (Widget* parent = getWidgetParent())
        {
            const Size& parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

float Widget::getLeftBoundary() const
{
    // In the parent's coordinates, without regard to scale or rotation. Position 100, anchor 0.5
    // and width 40 give a left edge of 80 and a right edge of 120.
    return getPosition().x - getAnchorPoint().x * _contentSize.width;
}

float Widget::getBottomBoundary() const
{
    return getPosition().y - getAnchorPoint().y * _contentSize.height;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + _contentSize.width;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + _contentSize.height;
}

// ---- scale and mirroring ----

void Widget::setScaleX(float scaleX)
{
    // Mirroring is held as a negative scale in the base class. The getter turns the sign back, so
    // callers see the scale they set: 2 on a flipped widget is stored as -2 and read as 2.
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const
{
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const
{
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScale() const
{
    return getScaleX();
}

void Widget::setFlippedX(bool flippedX)
{
    // The scale is read under the old flag and written under the new one, which flips the stored
    // sign and keeps the visible value. Setting the flag first would make the getter return the
    // wrong sign.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// ---- touch ----

void Widget::setTouchEnabled(bool enabled)
{
    // The early return protects the pairing of retain() and release(): one listener is made on
    // enabling and released on disabling.
    if (enabled == _touchEnabled)
    {
        return;
    }
    _touchEnabled = enabled;
    if (_touchEnabled)
    {
        _touchListener = EventListenerTouchOneByOne::create();
        if (_touchListener == nullptr)
        {
            // Falling back to disabled keeps the rule that an enabled widget has a listener; the
            // branch for disabling uses the pointer without checking it.
            _touchEnabled = false;
            return;
        }
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event)
        { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event)
        { onTouchCancelled(touch, event); };
        if (_eventDispatcher != nullptr)
        {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
        }
    }
    else
    {
        if (_eventDispatcher != nullptr)
        {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener->release();
        _touchListener = nullptr;
    }
}

bool Widget::isSwallowTouches() const
{
    return _touchListener != nullptr && _touchListener->isSwallowTouches();
}

void Widget::setSwallowTouches(bool swallow)
{
    // The setting lives in the listener, so it is lost when touch is disabled; a widget enabled
    // again starts out swallowing touches.
    if (_touchListener != nullptr)
    {
        _touchListener->setSwallowTouches(swallow);
    }
}

bool Widget::isAncestorsEnabled()
{
    // Looks at widget ancestors only, because plain nodes have no enabled state here, and leaves
    // the widget itself to the caller. isAncestorsVisible checks each parent node, since any
    // hidden one hides the widget.
    for (Widget* ancestor = getAncestorWidget(this); ancestor != nullptr;
         ancestor = getAncestorWidget(ancestor))
    {
        if (!ancestor->isEnabled())
        {
            return false;
        }
    }
    return true;
}

bool Widget::isAncestorsVisible(Node* node)
{
    for (Node* parent = node->getParent(); parent != nullptr; parent = parent->getParent())
    {
        if (!parent->isVisible())
        {
            return false;
        }
    }
    return true;
}

bool Widget::hitTest(const Vec2& point)
{
    // The point is converted into the widget's own space, so the test can use the plain content
    // rectangle starting at (0, 0).
    const Vec2 nodePoint = convertToNodeSpace(point);
    const Rect bounds(0, 0, _contentSize.width, _contentSize.height);
    return bounds.containsPoint(nodePoint);
}

bool Widget::isClippingParentContainsPoint(const Vec2& point)
{
    _affectByClipping = false;
    Widget* clippingParent = nullptr;
    // Finds the nearest clipping layout, following direct widget parents only. If the point lies
    // inside it, the same question is put to that layout, so that the point must be inside every
    // clipping layout found up the chain.
    for (Widget* parent = getWidgetParent(); parent != nullptr; parent = parent->getWidgetParent())
    {
        if (parent->isLayout() && parent->isClippingEnabled())
        {
            _affectByClipping = true;
            clippingParent = parent;
            break;
        }
    }
    if (!_affectByClipping)
    {
        return true;
    }
    if (!clippingParent->hitTest(point))
    {
        return false;
    }
    return clippingParent->isClippingParentContainsPoint(point);
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // Cleared first, so a refused touch does not leave the result of the previous one. The cheap
    // state checks come before the geometry.
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible(this))
    {
        _touchBeganPosition = touch->getLocation();
        _hitted = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    if (!_hitted)
    {
        return false;
    }
    // A callback may drop the last outside reference to this widget.
    retain();
    setHighlighted(true);
    // The parents hear of the touch before the widget's own callback runs. Returning true claims
    // the touch, so its later moves and its end are delivered here.
    if (_propagateTouchEvents)
    {
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    pushDownEvent();
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/)
{
    retain();
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger in and out of the bounds and so records whether it was last
    // inside; onTouchEnded relies on this.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents)
    {
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    }
    moveEvent();
    release();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/)
{
    retain();
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents)
    {
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Must be read before the highlight is cleared on the next line. Lifting the finger after
    // dragging out gives CANCELED; dragging back in before lifting gives ENDED.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted)
    {
        releaseUpEvent();
    }
    else
    {
        cancelUpEvent();
    }
    release();
}

void Widget::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    retain();
    setHighlighted(false);
    cancelUpEvent();
    release();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    if (Widget* parent = getWidgetParent())
    {
        parent->interceptTouchEvent(event, sender, touch);
    }
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // This version only passes the event further up, and the chain stops at the first parent that
    // is not a widget. A container that wants to react to its children's touches does so in its
    // own version.
    if (Widget* parent = getWidgetParent())
    {
        parent->interceptTouchEvent(event, sender, touch);
    }
}

void Widget::pushDownEvent()
{
    // Holds the widget through its own callback even when the method is called from outside the
    // touch handlers; the other three event methods do the same.
    retain();
    if (_touchEventCallback)
    {
        _touchEventCallback(this, TouchEventType::BEGAN);
    }
    release();
}

void Widget::moveEvent()
{
    retain();
    if (_touchEventCallback)
    {
        _touchEventCallback(this, TouchEventType::MOVED);
    }
    release();
}

void Widget::releaseUpEvent()
{
    retain();
    if (_touchEventCallback)
    {
        _touchEventCallback(this, TouchEventType::ENDED);
    }
    release();
}

void Widget::cancelUpEvent()
{
    retain();
    if (_touchEventCallback)
    {
        _touchEventCallback(this, TouchEventType::CANCELED);
    }
    release();
}

// ---- look ----

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (_bright)
    {
        // Becoming bright starts from the normal look, whatever the style was before.
        _brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    }
    else
    {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == _highlight)
    {
        return;
    }
    _highlight = highlight;
    // The look hooks run only when the style really changes. A widget that is not bright keeps its
    // disabled look while the highlight flag is still tracked.
    if (_bright)
    {
        if (_highlight && _brightStyle != BrightStyle::HIGHLIGHT)
        {
            _brightStyle = BrightStyle::HIGHLIGHT;
            onPressStateChangedToPressed();
        }
        else if (!_highlight && _brightStyle != BrightStyle::NORMAL)
        {
            _brightStyle = BrightStyle::NORMAL;
            onPressStateChangedToNormal();
        }
    }
    else
    {
        onPressStateChangedToDisabled();
    }
}

void Widget::reapplyColorAndOpacity()
{
    // The values stay the same; the point is to run the setters again so that their effects are
    // repeated.
    setColor(_realColor);
    setOpacity(_realOpacity);
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (parameter == nullptr)
    {
        return;
    }
    // One parameter is kept per layout type, so a second of the same type replaces the first,
    // while other types stay stored. The dictionary owns one reference to each, released on
    // replacement or in the destructor.
    const int type = static_cast<int>(parameter->getLayoutType());
    // Retain first: setting the stored parameter again must not free it.
    parameter->retain();
    auto it = _layoutParameterDictionary.find(type);
    if (it != _layoutParameterDictionary.end())
    {
        it->second->release();
        it->second = parameter;
    }
    else
    {
        _layoutParameterDictionary.emplace(type, parameter);
    }
    // The type set last becomes the current one, which getLayoutParameter() without an argument
    // looks up.
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return getLayoutParameter(_layoutParameterType);
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const
{
    auto it = _layoutParameterDictionary.find(static_cast<int>(type));
    return it != _layoutParameterDictionary.end() ? it->second : nullptr;
}

// ---- focus ----

void Widget::setFocused(bool focus)
{
    // Changes this widget's flag and the shared pointer only. The previous holder's flag is left
    // alone and nobody is notified; a full change of focus goes through dispatchFocusEvent.
    _focused = focus;
    if (focus)
    {
        s_focusedWidget = this;
    }
    else if (s_focusedWidget == this)
    {
        s_focusedWidget = nullptr;
    }
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    if (widgetLostFocus != nullptr)
    {
        widgetLostFocus->_focused = false;
    }
    if (widgetGetFocus != nullptr)
    {
        widgetGetFocus->_focused = true;
        s_focusedWidget = widgetGetFocus;
    }
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A caller may name a widget that does not hold the focus; the actual holder then takes its
    // place, so that the right one is told. If that is the widget gaining the focus, nothing has
    // changed and no event is sent.
    if (widgetLoseFocus != nullptr && !widgetLoseFocus->isFocused())
    {
        widgetLoseFocus = s_focusedWidget;
    }
    if (widgetGetFocus == widgetLoseFocus)
    {
        return;
    }
    if (widgetGetFocus != nullptr && widgetGetFocus->onFocusChanged)
    {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    // Both widgets receive the same pair. The default handler may thus run twice, which does no
    // harm because it sets the same values again.
    if (widgetLoseFocus != nullptr && widgetLoseFocus->onFocusChanged)
    {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    // The event lives on the stack for this one dispatch, so a listener must not keep its address.
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
    {
        dispatcher->dispatchEvent(&event);
    }
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // The widget's own hook decides first, and a null answer from it falls through to the search
    // below.
    if (onNextFocusedWidget)
    {
        if (Widget* next = onNextFocusedWidget(direction))
        {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    const bool currentIsLayout = current != nullptr && current->isLayout();
    if (_focused || currentIsLayout)
    {
        Widget* parent = getWidgetParent();
        // A plain widget cannot choose among its siblings, so the question climbs to the enclosing
        // layout with current unchanged. Where no layout takes it, current is returned and the
        // focus stays.
        if (parent != nullptr && parent->isLayout())
        {
            return parent->findNextFocusedWidget(direction, current);
        }
        if (currentIsLayout)
        {
            // A layout that does not handle the search itself would ask itself again without end.
            return current != this ? current->findNextFocusedWidget(direction, current) : current;
        }
        return current;
    }
    return current;
}

// ---- cloning ----

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

Widget* Widget::clone()
{
    Widget* widget = createCloneInstance();
    if (widget == nullptr)
    {
        return nullptr;
    }
    // Properties are copied before children, so the clone has its size when they are added. The
    // result is not part of any scene.
    widget->copyProperties(this);
    widget->copyClonedWidgetChildren(this);
    return widget;
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    const std::vector<Node*>& children = model->getChildren();
    for (Node* node : children)
    {
        auto* child = dynamic_cast<Widget*>(node);
        if (child == nullptr)
        {
            continue;
        }
        // Each child's subtree is completed before it is attached. Children that are not widgets
        // are left out, and one that cannot be created is skipped while the rest are still copied.
        Widget* copy = child->createCloneInstance();
        if (copy == nullptr)
        {
            continue;
        }
        copy->copyProperties(child);
        copy->copyClonedWidgetChildren(child);
        addChild(copy);
    }
}

void Widget::copyProperties(Widget* model)
{
    if (model == nullptr)
    {
        return;
    }
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Set directly, without the setter, because the size call below depends on it and the setter
    // would trigger a resize of its own.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // The size call has just stored the model's size in effect here, so the size the model was
    // asked for is put back.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    // Comes after the scale, which was read without its mirror sign; the setter then applies the
    // sign once.
    setFlippedX(model->_flippedX);
    setFlippedY(model->_flippedY);
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    // The event methods pass this, so the copied callback receives the clone as its sender, not
    // the model.
    _touchEventCallback = model->_touchEventCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;

    // Runs once the common properties are in place, so that a subclass can build on them.
    copySpecialProperties(model);

    for (auto& entry : model->_layoutParameterDictionary)
    {
        // Each parameter is cloned, so that changing a margin on the copy does not affect the
        // model.
        setLayoutParameter(entry.second->clone());
    }
    // The model's current kind stays current: a layout would otherwise find a parameter of the wrong kind
    // and replace the copied margin with a default one.
    if (getLayoutParameter(model->_layoutParameterType) != nullptr)
    {
        _layoutParameterType = model->_layoutParameterType;
    }
}

} // namespace ui
} // namespace engine
