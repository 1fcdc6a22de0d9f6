#pragma once

#include "engine/scene/ProtectedNode.h"
#include "engine/widgets/LayoutParameter.h"

#include <functional>
#include <map>
#include <string>

namespace engine
{

class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui
{

class Scale9Sprite;

// The base of the widget family. On top of a protected node (whose protected children are the widget's own
// drawing nodes, its "renderers") it gives:
// - a size that is absolute or a fraction of the parent's, and a position likewise;
// - touch handling through one swallowing one-by-one listener, with a press look (normal, highlighted,
//   disabled) and a hit test that respects clipping layouts above;
// - one layout parameter per layout kind, read by the layout managers;
// - focus bookkeeping, mirroring through the sign of the scale, and cloning.
//
// Sizes: the custom size is what was asked for; while "ignore size" is on (the default) the content size
// follows the renderer's natural size instead.
class Widget : public ProtectedNode, public LayoutParameterProtocol
{
public:
    enum class FocusDirection : int
    {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
    };

    enum class PositionType : int
    {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class SizeType : int
    {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class TouchEventType : int
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELED = 3,
    };

    enum class BrightStyle : int
    {
        NONE = -1,
        NORMAL = 0,
        HIGHLIGHT = 1,
    };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    static Widget* create();
    // The widget that holds focus now, or null.
    static Widget* getCurrentFocusedWidget();
    // The nearest ancestor of `node` that is a widget, or null.
    static Widget* getAncestorWidget(Node* node);

    ~Widget() override;

    // ---- Node overrides ----
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    using ProtectedNode::getPosition;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;
    bool init() override;

    // ---- operations of the family ----
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Subclasses call the event callback with their own event codes.
    virtual void addEventListener(const ccWidgetEventCallback& callback) { _eventCallback = callback; }
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    bool isSwallowTouches() const;
    void setSwallowTouches(bool swallow);
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    // Through the virtual content-size setter.
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type) { _sizeType = type; }
    // The layout files give the kind as a plain number.
    void setSizeType(int type) { _sizeType = static_cast<SizeType>(type); }
    SizeType getSizeType() const { return _sizeType; }
    virtual Size getLayoutSize() { return _contentSize; }
    const Size& getCustomSize() const { return _customSize; }

    // A world point inside the content rectangle (edges included).
    virtual bool hitTest(const Vec2& point);
    // True when every clipping layout above also contains the world point.
    bool isClippingParentContainsPoint(const Vec2& point);
    bool isAffectByClipping() const { return _affectByClipping; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    LayoutParameter* getLayoutParameter() const override;
    // Kept under its kind, replacing a parameter of the same kind; that kind becomes the current one.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Touch phases of a descendant, offered to each widget ancestor in turn.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // Container queries, answered by the layout container. The hit test and the focus search use them so
    // they need not know the container class.
    virtual bool isLayout() const { return false; }
    virtual bool isClippingEnabled() const { return false; }

    // ---- look ----
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }
    BrightStyle getBrightStyle() const { return _brightStyle; }
    // Sets colour and opacity again so renderers made after the last change take them.
    void reapplyColorAndOpacity();

    // ---- position ----
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    void setPositionType(int type) { _positionType = static_cast<PositionType>(type); }
    PositionType getPositionType() const { return _positionType; }
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // ---- tree, identity ----
    Widget* getWidgetParent();
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    // ---- touch positions (world points of the last phases) ----
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // ---- focus ----
    bool isFocused() const { return _focused; }
    void setFocused(bool focus);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    // Tells both widgets and the event dispatcher that focus moves from `widgetLoseFocus` to
    // `widgetGetFocus`.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    // ---- cloning ----
    // A new autoreleased widget of the same class with the same properties and clones of its widget
    // children; the event callback is not copied.
    Widget* clone();
    void copyProperties(Widget* model);

    // For subclasses whose renderer changed: the content size follows it while ignore size or unify size
    // is on, else stays the custom size.
    void updateContentSizeWithTextureSize(const Size& size);
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    // Called on both widgets of a focus change; bound to onFocusChange by init.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // Lets the owner choose the next focused widget.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

protected:
    Widget() = default;

    // For widgets that can show nine slices: slices force a custom size, remembering the choice before;
    // without them that choice comes back.
    void adaptSizeToScale9(bool scale9Enabled, bool& prevIgnoreSize);
    // A sliced widget always keeps its custom size; otherwise the choice is taken and remembered.
    void ignoreContentAdaptUnlessScale9(bool ignore, bool scale9Enabled, bool& prevIgnoreSize);
    // Slices or unslices one image renderer; a plain image takes back its own size, which the slices'
    // preferred size would otherwise pass for when it is stretched.
    static void setRendererScale9Enabled(Scale9Sprite* renderer, bool enabled);
    // Scales a renderer showing an image of imageSize to fill the content size. An empty image gets scale 1
    // and the answer false: there is nothing to place.
    bool stretchToContentSize(Node* renderer, const Size& imageSize);

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    void pushDownEvent();
    void moveEvent();
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    bool isAncestorsEnabled();
    bool isAncestorsVisible(Node* node);
    // The size fractions refer to: the widget parent's content size, else the plain parent's.
    Size getParentSizeForPercent() const;

    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    EventListenerTouchOneByOne* _touchListener = nullptr; // retained
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::map<int, LayoutParameter*> _layoutParameterDictionary; // each retained
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetEventCallback _eventCallback;
    std::string _callbackType;
    std::string _callbackName;

    static Widget* s_focusedWidget;
};

} // namespace ui
} // namespace engine
