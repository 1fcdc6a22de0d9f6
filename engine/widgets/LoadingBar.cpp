/*
 * Shows a percentage as a horizontal bar by cutting a single renderer. loadTexture measures the
 * whole image, barRendererScaleChangedWithSize derives the full length _totalLength from that or
 * from the widget's width, and updateProgressBar cuts the renderer to a share of it. The anchor
 * sits on the edge the bar grows from, so a cut leaves that edge in place. A size change only sets
 * a dirty flag, which adaptRenderers works off later.
 */
#include "engine/widgets/LoadingBar.h"

#include "engine/core/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Helper.h"
#include "engine/widgets/Scale9Sprite.h"

#include <cmath>
#include <new>

namespace engine
{
namespace ui
{

namespace
{

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

LoadingBar* LoadingBar::create()
{
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar != nullptr && bar->init())
    {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    // The percentage must come as a float: an int as second argument selects the overload that
    // takes the image kind.
    return create(textureName, 0, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, int texType, float percentage)
{
    LoadingBar* bar = create();
    if (bar != nullptr)
    {
        bar->loadTexture(textureName, texType);
        bar->setPercent(percentage);
    }
    return bar;
}

std::string LoadingBar::getDescription() const
{
    return "LoadingBar";
}

bool LoadingBar::init()
{
    // initRenderer returns nothing, so its failure shows as the null pointer; since init fails on
    // it, the other methods use the renderer unchecked.
    return Widget::init() && _barRenderer != nullptr;
}

void LoadingBar::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    if (_barRenderer == nullptr)
    {
        log("LoadingBar: cannot create its renderer");
        return;
    }
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, kRendererZOrder, kRendererTag);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::setInnerSpriteFlipped(bool flipped)
{
    if (_scale9Enabled)
    {
        return;
    }
    if (Sprite* sprite = _barRenderer->getSprite())
    {
        sprite->setFlippedX(flipped);
    }
}

void LoadingBar::loadTexture(const std::string& texture, int texType)
{
    if (texture.empty())
    {
        return;
    }
    _renderBarTexType = texType;
    _textureFile = texture;
    Helper::loadTextureByKind(_barRenderer, texture, texType, "LoadingBar");
    // Taken while the image is still whole, since later cuts and the stretch are computed from
    // this size.
    _barRendererTextureSize = _barRenderer->getContentSize();

    switch (_direction)
    {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        setInnerSpriteFlipped(false);
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        setInnerSpriteFlipped(true);
        break;
    }

    _barRenderer->setCapInsets(_capInsets);
    reapplyColorAndOpacity();
    // This can set _totalLength, and updateProgressBar below returns early while that is zero.
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    // A new image arrives whole; it must show the percentage already set.
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(Direction direction)
{
    if (_direction == direction)
    {
        return;
    }
    _direction = direction;
    switch (_direction)
    {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(0.0f, _contentSize.height * 0.5f);
        setInnerSpriteFlipped(false);
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(_totalLength, _contentSize.height * 0.5f);
        setInnerSpriteFlipped(true);
        break;
    }
}

void LoadingBar::setPercent(float percent)
{
    // NaN compares false both ways and would stick; it counts as empty.
    if (std::isnan(percent) || percent < 0.0f)
    {
        percent = 0.0f;
    }
    if (percent > 100.0f)
    {
        percent = 100.0f;
    }
    // Compared after clamping, so 150 on a full bar changes nothing.
    if (_percent == percent)
    {
        return;
    }
    _percent = percent;
    updateProgressBar();
}

void LoadingBar::updateProgressBar()
{
    // Without a length yet the percentage is only stored; loadTexture applies it.
    if (_totalLength <= 0.0f)
    {
        return;
    }
    const float ratio = _percent / 100.0f;
    if (_scale9Enabled)
    {
        _barRenderer->setPreferredSize(Size(ratio * _totalLength, _contentSize.height));
        return;
    }
    if (Sprite* sprite = _barRenderer->getSprite())
    {
        Rect rect = sprite->getTextureRect();
        // The width comes from the whole image, not from the current rectangle, so cuts do not add
        // up: a 200 wide image goes to 100 at 50 percent and then to 50 at 25.
        rect.size.width = _barRendererTextureSize.width * ratio;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
    {
        return;
    }
    // Stored first because setCapInsets and setInnerSpriteFlipped below read it: the insets reach
    // the renderer only when sliced, the mirroring only when plain.
    _scale9Enabled = enabled;
    setRendererScale9Enabled(_barRenderer, enabled);
    adaptSizeToScale9(_scale9Enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    // The plain image may still carry its anchor, mirroring and cut from before the slices took over.
    _barRenderer->setAnchorPoint(_barRenderer->getAnchorPoint());
    setInnerSpriteFlipped(_direction == Direction::RIGHT);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _capInsets = capInsets;
    if (_scale9Enabled)
    {
        _barRenderer->setCapInsets(capInsets);
    }
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // A sliced bar always keeps its custom size.
    ignoreContentAdaptUnlessScale9(ignore, _scale9Enabled, _prevIgnoreSize);
}

Node* LoadingBar::getVirtualRenderer()
{
    return _barRenderer;
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (_barRendererAdaptDirty)
    {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
}

// Settles the full length, then places the renderer at its growing edge. A unified size takes the
// widget's width without touching the scale, an ignored size takes the plain image's own width at
// scale 1, and a custom size resizes the slices or stretches the image. A failed stretch returns
// before the position is set.
void LoadingBar::barRendererScaleChangedWithSize()
{
    if (_unifySize)
    {
        _totalLength = _contentSize.width;
    }
    else if (_ignoreSize)
    {
        if (!_scale9Enabled)
        {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    }
    else
    {
        // The plain stretch works from the whole image's size and leaves the cut alone: a 200 wide
        // image at 50 percent is cut to 100, and in a 300 wide widget it shows 150, half of
        // _totalLength.
        _totalLength = _contentSize.width;
        if (_scale9Enabled)
        {
            _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
        }
        else if (!stretchToContentSize(_barRenderer, _barRendererTextureSize))
        {
            return;
        }
    }
    switch (_direction)
    {
    case Direction::LEFT:
        _barRenderer->setPosition(0.0f, _contentSize.height * 0.5f);
        break;
    case Direction::RIGHT:
        _barRenderer->setPosition(_totalLength, _contentSize.height * 0.5f);
        break;
    }
}

Widget* LoadingBar::createCloneInstance()
{
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (bar == nullptr)
    {
        return;
    }
    // Order matters: setScale9Enabled hands _prevIgnoreSize on, and the image is loaded before
    // setDirection, which places a right-growing bar at _totalLength.
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    loadTexture(bar->_textureFile, bar->_renderBarTexType);
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    setDirection(bar->_direction);
}

} // namespace ui
} // namespace engine
