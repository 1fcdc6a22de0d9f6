// Sections (each marked below as "// ---- name ----"):
//  children; life cycle; layout pass; drawing; background image; background colour; cloning;
//  clipping: switching; clipping: stencil; clipping: scissor; focus: geometry; focus: choosing a child;
//  focus: moving.
#include "engine/widgets/Layout.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/GLScissor.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Touch.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/LayoutManager.h"
#include "engine/widgets/Scale9Sprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace engine
{
namespace ui
{

namespace
{

bool s_stencilDepthWarned = false;

// Legitimate searches nest about twice as deep as the layouts do; a chain of layouts without a focusable
// widget at its end would otherwise hand the question round without end.
// Once the limit is hit every call of the search answers at once, or each level left would start the
// round again.
constexpr int kMaxFocusSearchDepth = 64;
int s_focusSearchDepth = 0;
bool s_focusSearchAborted = false;
bool s_focusSearchWarned = false;

struct FocusSearchDepth
{
    FocusSearchDepth() { ++s_focusSearchDepth; }
    ~FocusSearchDepth()
    {
        if (--s_focusSearchDepth == 0)
        {
            s_focusSearchAborted = false;
        }
    }
    FocusSearchDepth(const FocusSearchDepth&) = delete;
    FocusSearchDepth& operator=(const FocusSearchDepth&) = delete;
};

Layout* asLayout(Node* node)
{
    return dynamic_cast<Layout*>(node);
}

bool isFocusEnabledWidget(Node* node)
{
    auto* widget = dynamic_cast<Widget*>(node);
    return widget != nullptr && widget->isFocusEnabled();
}

} // namespace

Layout::Layout()
{
    // Bound once: queuing the commands each frame allocates nothing.
    _beforeVisitCmdStencil.func = [this]() { onBeforeVisitStencil(); };
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    _afterVisitCmdStencil.func = [this]() { onAfterVisitStencil(); };
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    // What each clips, for frames drawn again only where they changed.
    _beforeVisitCmdStencil.describe = [](DrawFootprint& footprint) { footprint.beginStencilShape(false); };
    _afterDrawStencilCmd.describe = [](DrawFootprint& footprint) { footprint.beginStencilContent(); };
    _afterVisitCmdStencil.describe = [](DrawFootprint& footprint) { footprint.endStencil(); };
    _beforeVisitCmdScissor.describe = [this](DrawFootprint& footprint)
    { describeBeforeVisitScissor(footprint); };
    _afterVisitCmdScissor.describe = [this](DrawFootprint& footprint)
    { footprint.setScissor(_describedPreviousOn ? &_describedPrevious : nullptr); };
}

Layout::~Layout()
{
    if (_clippingStencil != nullptr)
    {
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

Layout* Layout::create()
{
    auto* layout = new (std::nothrow) Layout();
    if (layout != nullptr && layout->init())
    {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Ref* Layout::createInstance()
{
    return Layout::create();
}

bool Layout::init()
{
    if (!Widget::init())
    {
        return false;
    }
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    onPassFocusToChild = [this](FocusDirection direction, Widget* base)
    { return findNearestChildWidgetIndex(direction, base); };
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// ---- children ----

void Layout::addChild(Node* child)
{
    if (child == nullptr)
    {
        Widget::addChild(child); // refused there, with its message
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    if (child == nullptr)
    {
        Widget::addChild(child, localZOrder);
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    if (auto* widget = dynamic_cast<Widget*>(child))
    {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (auto* widget = dynamic_cast<Widget*>(child))
    {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    if (child == nullptr)
    {
        return;
    }
    LayoutParameter* parameter = child->getLayoutParameter();
    switch (_layoutType)
    {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
        if (parameter == nullptr || parameter->getLayoutType() != LayoutParameter::Type::LINEAR)
        {
            if (LinearLayoutParameter* linear = LinearLayoutParameter::create())
            {
                child->setLayoutParameter(linear);
            }
        }
        break;
    case Type::RELATIVE:
        if (parameter == nullptr || parameter->getLayoutType() != LayoutParameter::Type::RELATIVE)
        {
            if (RelativeLayoutParameter* relative = RelativeLayoutParameter::create())
            {
                child->setLayoutParameter(relative);
            }
        }
        break;
    default:
        break;
    }
}

// ---- life cycle ----

void Layout::onEnter()
{
    Widget::onEnter();
    if (_clippingStencil != nullptr)
    {
        _clippingStencil->onEnter();
    }
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil != nullptr)
    {
        _clippingStencil->onExit();
    }
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage != nullptr)
    {
        _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
        if (_backGroundScale9Enabled)
        {
            _backGroundImage->setPreferredSize(_contentSize);
        }
    }
    if (_colorRender != nullptr)
    {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender != nullptr)
    {
        _gradientRender->setContentSize(_contentSize);
    }
}

// ---- layout pass ----

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    for (Node* child : _children)
    {
        if (auto* widget = dynamic_cast<Widget*>(child))
        {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType)
    {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout()
{
    if (!_doLayoutDirty)
    {
        return;
    }
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
    {
        manager->doLayout(this);
    }
    _doLayoutDirty = false;
}

// ---- drawing ----

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
    {
        return;
    }
    adaptRenderers();
    doLayout();

    if (!_clippingEnabled)
    {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The cached clipping rectangle follows the layout when it or an ancestor moved.
    if ((parentFlags & FLAGS_TRANSFORM_DIRTY) != 0 || _transformUpdated)
    {
        _clippingRectDirty = true;
    }
    switch (_clippingType)
    {
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::STENCIL:
    default:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    }
}

// ---- background image ----

void Layout::addBackGroundImage()
{
    _backGroundImage = Scale9Sprite::create();
    if (_backGroundImage == nullptr)
    {
        return;
    }
    _backGroundImage->setScale9Enabled(false);
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void Layout::removeBackGroundImage()
{
    if (_backGroundImage == nullptr)
    {
        return;
    }
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
    {
        return;
    }
    _backGroundScale9Enabled = enabled;
    if (_backGroundImage == nullptr)
    {
        addBackGroundImage();
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    if (_backGroundImage != nullptr)
    {
        _backGroundImage->setScale9Enabled(enabled);
        if (enabled)
        {
            // Otherwise an image already loaded keeps its natural size until the next resize.
            _backGroundImage->setPreferredSize(_contentSize);
        }
    }
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImage(const std::string& fileName, int resourceType)
{
    if (fileName.empty())
    {
        return;
    }
    if (_backGroundImage == nullptr)
    {
        addBackGroundImage();
        if (_backGroundImage == nullptr)
        {
            return;
        }
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = resourceType;
    switch (resourceType)
    {
    case 0:
        _backGroundImage->initWithFile(fileName);
        break;
    case 1:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    default:
        break;
    }
    if (_backGroundScale9Enabled)
    {
        _backGroundImage->setPreferredSize(_contentSize);
    }
    _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage != nullptr)
    {
        _backGroundImage->setCapInsets(capInsets);
    }
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage != nullptr)
    {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(GLubyte opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage != nullptr)
    {
        _backGroundImage->setOpacity(opacity);
    }
}

// ---- background colour ----

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (_colorType == type)
    {
        return;
    }
    switch (_colorType)
    {
    case BackGroundColorType::NONE:
    case BackGroundColorType::SOLID:
    case BackGroundColorType::GRADIENT:
    default:
        // Whatever the old type, no layer of it may outlive the change.
        if (_colorRender != nullptr)
        {
            removeProtectedChild(_colorRender, true);
            _colorRender = nullptr;
        }
        if (_gradientRender != nullptr)
        {
            removeProtectedChild(_gradientRender, true);
            _gradientRender = nullptr;
        }
        break;
    }
    _colorType = type;
    switch (_colorType)
    {
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (_gradientRender != nullptr)
        {
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_cOpacity);
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, -2, -1);
        }
        break;
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (_colorRender != nullptr)
        {
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_cOpacity);
            _colorRender->setColor(_cColor);
            addProtectedChild(_colorRender, -2, -1);
        }
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color)
{
    _cColor = color;
    if (_colorRender != nullptr)
    {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _gStartColor = startColor;
    if (_gradientRender != nullptr)
    {
        _gradientRender->setStartColor(startColor);
    }
    _gEndColor = endColor;
    if (_gradientRender != nullptr)
    {
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(GLubyte opacity)
{
    _cOpacity = opacity;
    switch (_colorType)
    {
    case BackGroundColorType::GRADIENT:
        if (_gradientRender != nullptr)
        {
            _gradientRender->setOpacity(opacity);
        }
        break;
    case BackGroundColorType::SOLID:
        if (_colorRender != nullptr)
        {
            _colorRender->setOpacity(opacity);
        }
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    _alongVector = vector;
    if (_gradientRender != nullptr)
    {
        _gradientRender->setVector(vector);
    }
}

// ---- cloning ----

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Layout*>(widget);
    if (model == nullptr)
    {
        return;
    }
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_cColor);
    setBackGroundColor(model->_gStartColor, model->_gEndColor);
    setBackGroundColorOpacity(model->_cOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _isInterceptTouch = model->_isInterceptTouch;
}

// ---- touch ----

bool Layout::onTouchBegan(Touch* touch, Event* event)
{
    const bool pass = Widget::onTouchBegan(touch, event);
    if (!_isInterceptTouch && _hitted)
    {
        handlePressLogic(touch);
    }
    return pass;
}

void Layout::onTouchMoved(Touch* touch, Event* event)
{
    Widget::onTouchMoved(touch, event);
    if (!_isInterceptTouch)
    {
        handleMoveLogic(touch);
    }
}

void Layout::onTouchEnded(Touch* touch, Event* event)
{
    Widget::onTouchEnded(touch, event);
    if (!_isInterceptTouch)
    {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
}

void Layout::onTouchCancelled(Touch* touch, Event* event)
{
    Widget::onTouchCancelled(touch, event);
    if (!_isInterceptTouch)
    {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
}

void Layout::interceptChildTouch(TouchEventType event, Widget* sender, Touch* touch, float cancelOffset,
                                 bool alongX)
{
    const Vec2 location = touch->getLocation();
    switch (event)
    {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED:
    {
        _touchMovePosition = location;
        const Vec2& pressed = sender->getTouchBeganPosition();
        const float travelled = alongX ? std::fabs(pressed.x - location.x) : pressed.distance(location);
        if (travelled > cancelOffset)
        {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        if (sender->isSwallowTouches())
        {
            _isInterceptTouch = false;
        }
        break;
    }
}

// ---- clipping: switching ----

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled)
    {
        return;
    }
    _clippingEnabled = enabled;
    _clippingRectDirty = true;
    if (_clippingType != ClippingType::STENCIL)
    {
        return;
    }
    if (enabled)
    {
        _clippingStencil = DrawNode::create();
        if (_clippingStencil == nullptr)
        {
            return;
        }
        if (_running)
        {
            _clippingStencil->onEnter();
        }
        _clippingStencil->retain();
        setStencilClippingSize();
    }
    else if (_clippingStencil != nullptr)
    {
        if (_running)
        {
            _clippingStencil->onExit();
        }
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType)
    {
        return;
    }
    const bool enabled = isClippingEnabled();
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize()
{
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr)
    {
        return;
    }
    const Vec2 rect[4] = {Vec2(0.0f, 0.0f), Vec2(_contentSize.width, 0.0f),
                          Vec2(_contentSize.width, _contentSize.height), Vec2(0.0f, _contentSize.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0.0f, green);
}

// ---- clipping: stencil ----

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || renderer == nullptr)
    {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdStencil);

    if (_clippingStencil != nullptr)
    {
        _clippingStencil->visit(renderer, _modelViewTransform, flags);
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);

    sortAllChildren();
    sortAllProtectedChildren();

    size_t i = 0;
    for (; i < _children.size(); ++i)
    {
        Node* child = _children[i];
        if (child->getLocalZOrder() >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    size_t j = 0;
    for (; j < _protectedChildren.size(); ++j)
    {
        Node* child = _protectedChildren[j];
        if (child->getLocalZOrder() >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j)
    {
        _protectedChildren[j]->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i)
    {
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    _afterVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Layout::onBeforeVisitStencil()
{
    if (!_stencilClipping.beginStencil(false) && !s_stencilDepthWarned)
    {
        s_stencilDepthWarned = true;
        log("Layout: stencil nesting level %d is beyond the %d stencil bits; it clips by the enclosing "
            "layouts only",
            _stencilClipping.getLayer(), StencilClipping::getStencilBits());
    }
}

void Layout::onAfterDrawStencil()
{
    _stencilClipping.beginContent();
}

void Layout::onAfterVisitStencil()
{
    _stencilClipping.end();
}

// ---- clipping: scissor ----

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (renderer == nullptr)
    {
        return;
    }
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor()
{
    const Rect clippingRect = getClippingRect();
    // An enclosing scissor layout's box must hold again for what it draws after this one.
    _previousScissorEnabled = GL::isScissorTesting() ? GL_TRUE : GL_FALSE;
    if (_previousScissorEnabled)
    {
        const GL::PixelRect& box = GL::getScissorBox();
        _previousScissorBox[0] = box.x;
        _previousScissorBox[1] = box.y;
        _previousScissorBox[2] = box.width;
        _previousScissorBox[3] = box.height;
    }
    GL::setScissorTest(true);
    if (GLView* view = Director::getInstance()->getOpenGLView())
    {
        view->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y, clippingRect.size.width,
                                 clippingRect.size.height);
    }
}

void Layout::describeBeforeVisitScissor(DrawFootprint& footprint)
{
    _describedPreviousOn = footprint.getScissor(_describedPrevious);
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr)
    {
        footprint.markUnknown();
        return;
    }
    const Rect clippingRect = getClippingRect();
    const GL::PixelRect box = view->scissorBoxOfPoints(clippingRect.origin.x, clippingRect.origin.y,
                                                       clippingRect.size.width, clippingRect.size.height);
    if (box.width < 0 || box.height < 0)
    {
        // GL refuses a box of negative size and keeps the one before.
        footprint.markUnknown();
        return;
    }
    const PixelBox pixels{box.x, box.y, GL::farEdge(box.x, box.width), GL::farEdge(box.y, box.height)};
    footprint.setScissor(&pixels);
}

void Layout::onAfterVisitScissor()
{
    if (_previousScissorEnabled)
    {
        GL::scissor(_previousScissorBox[0], _previousScissorBox[1], _previousScissorBox[2],
                    _previousScissorBox[3]);
    }
    else
    {
        GL::setScissorTest(false);
    }
}

const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty)
    {
        return _clippingRect;
    }
    // The world position of the content's lower-left corner; the anchor is already in it.
    Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    float scissorWidth = _contentSize.width * t.a;
    float scissorHeight = _contentSize.height * t.d;
    // A mirrored layout spans from the other edge.
    if (scissorWidth < 0.0f)
    {
        worldPos.x += scissorWidth;
        scissorWidth = -scissorWidth;
    }
    if (scissorHeight < 0.0f)
    {
        worldPos.y += scissorHeight;
        scissorHeight = -scissorHeight;
    }

    _clippingParent = nullptr;
    for (Node* parent = _parent; parent != nullptr; parent = parent->getParent())
    {
        Layout* layoutParent = asLayout(parent);
        if (layoutParent == nullptr)
        {
            break;
        }
        if (layoutParent->isClippingEnabled())
        {
            _clippingParent = layoutParent;
            break;
        }
    }

    if (_clippingParent == nullptr)
    {
        _clippingRect.setRect(worldPos.x, worldPos.y, scissorWidth, scissorHeight);
    }
    else
    {
        const Rect parentRect = _clippingParent->getClippingRect();
        float x = worldPos.x;
        float y = worldPos.y;
        float w = scissorWidth;
        float h = scissorHeight;
        const float left = worldPos.x - parentRect.origin.x;
        if (left < 0.0f)
        {
            x = parentRect.origin.x;
            w = scissorWidth + left;
        }
        const float right = (worldPos.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (right > 0.0f)
        {
            w -= right;
        }
        const float top = (worldPos.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (top > 0.0f)
        {
            h = scissorHeight - top;
        }
        const float bottom = worldPos.y - parentRect.origin.y;
        if (bottom < 0.0f)
        {
            y = parentRect.origin.y;
            h += bottom;
        }
        _clippingRect.setRect(x, y, std::max(w, 0.0f), std::max(h, 0.0f));
    }
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---- focus: geometry ----

int Layout::indexOfChild(Node* child) const
{
    const auto it = std::find(_children.begin(), _children.end(), child);
    return it == _children.end() ? -1 : static_cast<int>(it - _children.begin());
}

Size Layout::getLayoutAccumulatedSize() const
{
    Size size;
    int widgetCount = 0;
    for (Node* child : _children)
    {
        if (Layout* layout = asLayout(child))
        {
            const Size inner = layout->getLayoutAccumulatedSize();
            size = Size(size.width + inner.width, size.height + inner.height);
            continue;
        }
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget == nullptr)
        {
            continue;
        }
        ++widgetCount;
        Margin margin;
        if (LayoutParameter* parameter = widget->getLayoutParameter())
        {
            margin = parameter->getMargin();
        }
        const Size& own = widget->getContentSize();
        size = Size(size.width + own.width + (margin.left + margin.right) * 0.5f,
                    size.height + own.height + (margin.top + margin.bottom) * 0.5f);
    }
    // Along the layout's axis the sizes add up; across it one child's share counts. Without a plain widget
    // there is nothing to share.
    if (widgetCount > 0)
    {
        const float n = static_cast<float>(widgetCount);
        if (_layoutType == Type::VERTICAL)
        {
            size.width -= (n - 1.0f) * (size.width / n);
        }
        else if (_layoutType == Type::HORIZONTAL)
        {
            size.height -= (n - 1.0f) * (size.height / n);
        }
    }
    return size;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    if (widget == nullptr)
    {
        return Vec2::ZERO;
    }
    Layout* layout = asLayout(widget);
    const Size size = layout != nullptr ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

float Layout::calculateNearestDistance(Widget* baseWidget) const
{
    return calculateDistance(baseWidget, false);
}

float Layout::calculateFarthestDistance(Widget* baseWidget) const
{
    return calculateDistance(baseWidget, true);
}

float Layout::calculateDistance(Widget* baseWidget, bool farthest) const
{
    const Vec2 center = getWorldCenterPoint(baseWidget);
    float distance = farthest ? -FLT_MAX : FLT_MAX;
    for (Node* child : _children)
    {
        float e = 0.0f;
        if (Layout* layout = asLayout(child))
        {
            e = layout->calculateDistance(baseWidget, farthest);
        }
        else if (isFocusEnabledWidget(child))
        {
            e = (getWorldCenterPoint(static_cast<Widget*>(child)) - center).length();
        }
        else
        {
            continue;
        }
        e = std::trunc(e);
        if (farthest ? e > distance : e < distance)
        {
            distance = e;
        }
    }
    return distance;
}

// ---- focus: choosing a child ----

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(direction, baseWidget, false);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(direction, baseWidget, true);
}

int Layout::findChildWidgetIndexByDistance(FocusDirection direction, Widget* baseWidget, bool farthest)
{
    if (baseWidget == nullptr || baseWidget == this)
    {
        return findFirstFocusEnabledWidgetIndex();
    }
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3)
    {
        return 0;
    }
    const Vec2 center = getWorldCenterPoint(baseWidget);
    int best = 0;
    float distance = farthest ? -FLT_MAX : FLT_MAX;
    for (size_t i = 0; i < _children.size(); ++i)
    {
        Node* child = _children[i];
        if (!isFocusEnabledWidget(child))
        {
            continue;
        }
        float e = 0.0f;
        if (Layout* layout = asLayout(child))
        {
            e = layout->calculateDistance(baseWidget, farthest);
        }
        else
        {
            e = (getWorldCenterPoint(static_cast<Widget*>(child)) - center).length();
        }
        if (farthest ? e > distance : e < distance)
        {
            best = static_cast<int>(i);
            distance = e;
        }
    }
    return best;
}

int Layout::findFirstFocusEnabledWidgetIndex() const
{
    for (size_t i = 0; i < _children.size(); ++i)
    {
        if (isFocusEnabledWidget(_children[i]))
        {
            return static_cast<int>(i);
        }
    }
    return 0;
}

Widget* Layout::getChildWidgetByIndex(int index) const
{
    const int count = static_cast<int>(_children.size());
    const int start = std::max(index, 0);
    for (int i = start; i < count; ++i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children[i]))
        {
            return widget;
        }
    }
    for (int i = 0; i < std::min(start, count); ++i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children[i]))
        {
            return widget;
        }
    }
    return nullptr;
}

Widget* Layout::findFirstNonLayoutWidget() const
{
    for (Node* child : _children)
    {
        if (Layout* layout = asLayout(child))
        {
            if (Widget* found = layout->findFirstNonLayoutWidget())
            {
                return found;
            }
            continue;
        }
        if (auto* widget = dynamic_cast<Widget*>(child))
        {
            return widget;
        }
    }
    return nullptr;
}

bool Layout::checkFocusEnabledChild() const
{
    return std::any_of(_children.begin(), _children.end(), isFocusEnabledWidget);
}

void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    if (baseWidget == nullptr)
    {
        return;
    }
    const Vec2 p = getWorldCenterPoint(baseWidget);
    Widget* reference = findFirstNonLayoutWidget();
    bool nearest = true;
    if (reference != nullptr)
    {
        const Vec2 q = getWorldCenterPoint(reference);
        switch (direction)
        {
        case FocusDirection::LEFT:
            nearest = p.x > q.x;
            break;
        case FocusDirection::RIGHT:
            nearest = p.x <= q.x;
            break;
        case FocusDirection::UP:
            nearest = p.y < q.y;
            break;
        case FocusDirection::DOWN:
            nearest = p.y > q.y;
            break;
        default:
            return;
        }
    }
    // Without a plain widget below there is no reference point: the nearest child is the natural choice.
    if (nearest)
    {
        onPassFocusToChild = [this](FocusDirection d, Widget* base)
        { return findNearestChildWidgetIndex(d, base); };
    }
    else
    {
        onPassFocusToChild = [this](FocusDirection d, Widget* base)
        { return findFarthestChildWidgetIndex(d, base); };
    }
}

// ---- focus: moving ----

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    if (!checkFocusEnabledChild())
    {
        return this;
    }
    Widget* previous = Widget::getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    if (widget == nullptr)
    {
        return this;
    }
    return focusOnChild(direction, current, widget);
}

Widget* Layout::focusOnChild(FocusDirection direction, Widget* current, Widget* next)
{
    if (Layout* layout = asLayout(next))
    {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

Widget* Layout::leaveAtEdge(FocusDirection direction, Widget* current)
{
    if (!isLastWidgetInContainer(current, direction))
    {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current != nullptr && current->isLayout() ? current : Widget::getCurrentFocusedWidget();
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    Widget* const start = current;
    // Each step moves to a later child, or wraps once; more steps than children means none can take focus.
    for (size_t step = 0; step <= _children.size(); ++step)
    {
        const int index = indexOfChild(current);
        const int next = index + 1; // 0 when current is not a child
        if (next >= static_cast<int>(_children.size()))
        {
            return leaveAtEdge(direction, current);
        }
        Widget* widget = getChildWidgetByIndex(next);
        if (widget == nullptr)
        {
            return current;
        }
        if (widget->isFocusEnabled())
        {
            return focusOnChild(direction, current, widget);
        }
        current = widget;
    }
    return start;
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    Widget* const start = current;
    for (size_t step = 0; step <= _children.size(); ++step)
    {
        const int index = indexOfChild(current);
        if (index <= 0)
        {
            return leaveAtEdge(direction, current);
        }
        // Searched backwards: a forward search from the index before would find a non-widget's next
        // sibling, the current widget itself.
        Widget* widget = nullptr;
        for (int i = index - 1; i >= 0 && widget == nullptr; --i)
        {
            widget = dynamic_cast<Widget*>(_children[i]);
        }
        if (widget == nullptr)
        {
            return current;
        }
        if (widget->isFocusEnabled())
        {
            return focusOnChild(direction, current, widget);
        }
        current = widget;
    }
    return start;
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    if (widget == nullptr)
    {
        return true;
    }
    Layout* parent = asLayout(widget->getParent());
    if (parent == nullptr)
    {
        return true;
    }
    const int index = parent->indexOfChild(widget);
    const int last = static_cast<int>(parent->_children.size()) - 1;
    switch (parent->_layoutType)
    {
    case Type::HORIZONTAL:
        switch (direction)
        {
        case FocusDirection::LEFT:
            return index == 0 ? isLastWidgetInContainer(parent, direction) : false;
        case FocusDirection::RIGHT:
            return index == last ? isLastWidgetInContainer(parent, direction) : false;
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            return isLastWidgetInContainer(parent, direction);
        default:
            return false;
        }
    case Type::VERTICAL:
        switch (direction)
        {
        case FocusDirection::UP:
            return index == 0 ? isLastWidgetInContainer(parent, direction) : false;
        case FocusDirection::DOWN:
            return index == last ? isLastWidgetInContainer(parent, direction) : false;
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            return isLastWidgetInContainer(parent, direction);
        default:
            return false;
        }
    default:
        return false;
    }
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const FocusSearchDepth depth;
    if (s_focusSearchAborted || s_focusSearchDepth > kMaxFocusSearchDepth)
    {
        if (!s_focusSearchAborted && !s_focusSearchWarned)
        {
            s_focusSearchWarned = true;
            log("Layout: the focus search found no widget to take focus; focus stays");
        }
        s_focusSearchAborted = true;
        return current;
    }

    if (_isFocusPassing || isFocused())
    {
        Layout* parent = asLayout(getParent());
        _isFocusPassing = false;
        Widget* widget = passFocusToChild(direction, current);
        if (widget == nullptr)
        {
            return nullptr;
        }
        if (!widget->isLayout())
        {
            return widget;
        }
        if (parent != nullptr)
        {
            parent->_isFocusPassing = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return widget;
    }

    if (current == nullptr)
    {
        return nullptr;
    }
    if (!current->isFocused() && !current->isLayout())
    {
        return current;
    }

    const bool vertical = _layoutType == Type::VERTICAL;
    const bool horizontal = _layoutType == Type::HORIZONTAL;
    if (!vertical && !horizontal)
    {
        return current;
    }
    switch (direction)
    {
    case FocusDirection::LEFT:
        return horizontal ? getPreviousFocusedWidget(direction, current) : edgeRule(direction, current);
    case FocusDirection::RIGHT:
        return horizontal ? getNextFocusedWidget(direction, current) : edgeRule(direction, current);
    case FocusDirection::UP:
        return vertical ? getPreviousFocusedWidget(direction, current) : edgeRule(direction, current);
    case FocusDirection::DOWN:
        return vertical ? getNextFocusedWidget(direction, current) : edgeRule(direction, current);
    default:
        return current;
    }
}

Widget* Layout::edgeRule(FocusDirection direction, Widget* current)
{
    if (!isLastWidgetInContainer(this, direction))
    {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

} // namespace ui
} // namespace engine
