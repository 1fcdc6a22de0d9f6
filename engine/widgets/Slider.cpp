/*
 * Draws and drives a horizontal slider from a bar, a progress image and a ball, all protected
 * children. A touch goes from onTouchBegan or onTouchMoved to setPercentFromTouch, which turns the
 * finger's x into a percentage, stores it with setPercent and then calls the event callback. New
 * images, a new size or a switch of nine-slice mode mark the affected bars dirty; adaptRenderers
 * lays them out later and reapplies the stored value, so that ball and progress image fit the new
 * length. Most methods use the renderer pointers unchecked, because create() hands out only
 * sliders that have all of them.
 */
#include "engine/widgets/Slider.h"

#include "engine/core/Log.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Helper.h"
#include "engine/widgets/Scale9Sprite.h"

#include <new>

namespace engine
{
namespace ui
{

namespace
{

// The two bars share the lower order and the ball has the higher one, so the ball is drawn over
// both.
constexpr int kBarZOrder = -2;
constexpr int kBallZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

Slider::Slider()
{
    setTouchEnabled(true);
}

Slider* Slider::create()
{
    // An allocation that fails gives null instead of throwing, and a failed init() ends in the
    // same delete, which accepts null. Callers get an autoreleased slider and must retain it, or
    // add it to a parent, to keep it.
    auto* slider = new (std::nothrow) Slider();
    if (slider != nullptr && slider->init())
    {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

std::string Slider::getDescription() const
{
    return "Slider";
}

// Tells whether all six nodes exist. init() uses it to turn a failed creation into a failed
// create().
bool Slider::hasRenderers() const
{
    return _barRenderer != nullptr && _progressBarRenderer != nullptr && _slidBallRenderer != nullptr &&
           _slidBallNormalRenderer != nullptr && _slidBallPressedRenderer != nullptr &&
           _slidBallDisabledRenderer != nullptr;
}

bool Slider::init()
{
    return Widget::init() && hasRenderers();
}

void Slider::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallRenderer = Node::create();
    // Nothing is attached unless every node was created; init() then reports the failure through
    // hasRenderers().
    if (!hasRenderers())
    {
        log("Slider: cannot create its renderers");
        return;
    }
    // Both bars start in plain mode to match the initial _scale9Enabled. setScale9Enabled returns
    // early on an equal value, so a mismatch here would stay.
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge, so the image keeps its left end in place while
    // setPercent changes its width.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, kBarZOrder, kRendererTag);
    addProtectedChild(_progressBarRenderer, kBarZOrder, kRendererTag);

    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    // The three ball forms sit in one plain node. setPercent moves only that node, and the press
    // state only chooses which form is visible.
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // The container draws nothing itself, so its color and opacity have to cascade to reach the
    // sprites.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, kBallZOrder, kRendererTag);
}

// ---- images ----

void Slider::loadBarTexture(const std::string& fileName, int texType)
{
    // An empty name keeps the current image. copySpecialProperties relies on this for images the
    // model never loaded.
    if (fileName.empty())
    {
        return;
    }
    _textureFile = fileName;
    _barTexType = texType;
    Helper::loadTextureByKind(_barRenderer, fileName, texType, "Slider");
    reapplyColorAndOpacity();
    _barRendererAdaptDirty = true;
    // The progress image is laid out against the same content size as the bar, so it is marked as
    // well.
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
}

void Slider::loadProgressBarTexture(const std::string& fileName, int texType)
{
    if (fileName.empty())
    {
        return;
    }
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    Helper::loadTextureByKind(_progressBarRenderer, fileName, texType, "Slider");
    reapplyColorAndOpacity();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // The full size is kept because setPercent later crops the sprite; the visible width is always
    // worked out from this one and not from an already cropped rectangle.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, int texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadBall(Sprite* ball, const std::string& name, int texType)
{
    Helper::loadTextureByKind(ball, name, texType, "Slider");
    reapplyColorAndOpacity();
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, int texType)
{
    if (normal.empty())
    {
        return;
    }
    _slidBallNormalTextureFile = normal;
    _ballNTexType = texType;
    loadBall(_slidBallNormalRenderer, normal, texType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, int texType)
{
    if (pressed.empty())
    {
        return;
    }
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = texType;
    loadBall(_slidBallPressedRenderer, pressed, texType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, int texType)
{
    if (disabled.empty())
    {
        return;
    }
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = texType;
    loadBall(_slidBallDisabledRenderer, disabled, texType);
}

// ---- nine-slice mode ----

void Slider::setScale9Enabled(bool enabled)
{
    // An unchanged mode must not run the size adaptation below a second time.
    if (_scale9Enabled == enabled)
    {
        return;
    }
    _scale9Enabled = enabled;
    setRendererScale9Enabled(_barRenderer, enabled);
    setRendererScale9Enabled(_progressBarRenderer, enabled);
    if (!_scale9Enabled)
    {
        // In nine-slice mode the layout overwrites this size with the stretched one. Plain mode
        // crops the texture by it, so it is read again from the renderer.
        _progressBarTextureSize = _progressBarRenderer->getContentSize();
    }
    adaptSizeToScale9(_scale9Enabled, _prevIgnoreSize);
    // The cap inset setters pass their value to a renderer only in nine-slice mode. Calling them
    // again with the stored values delivers insets that were set while the mode was off.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetsProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetsProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    // Stored in either mode, so that setScale9Enabled can apply it later.
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled)
    {
        _barRenderer->setCapInsets(capInsets);
    }
}

void Slider::setCapInsetsProgressBarRenderer(const Rect& capInsets)
{
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled)
    {
        _progressBarRenderer->setCapInsets(capInsets);
    }
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // Works with the same _prevIgnoreSize that setScale9Enabled hands to adaptSizeToScale9, so the
    // two calls have to agree on its meaning.
    ignoreContentAdaptUnlessScale9(ignore, _scale9Enabled, _prevIgnoreSize);
}

// ---- value ----

void Slider::setPercent(int percent)
{
    if (percent > 100)
    {
        percent = 100;
    }
    if (percent < 0)
    {
        percent = 0;
    }
    _percent = percent;
    const float ratio = static_cast<float>(percent) / 100.0f;
    const float distance = _barLength * ratio;
    _slidBallRenderer->setPosition(distance, _contentSize.height * 0.5f);
    if (_scale9Enabled)
    {
        // A nine-slice image is resized to the distance itself, so its caps are not cut off.
        _progressBarRenderer->setPreferredSize(Size(distance, _progressBarTextureSize.height));
    }
    else if (Sprite* sprite = _progressBarRenderer->getSprite())
    {
        Rect rect = sprite->getTextureRect();
        // A plain image is cropped in texture units, not in bar units: 25 percent of a texture 120
        // wide shows its left 30, whatever the bar length. The layout's stretch brings that to the
        // bar's scale.
        rect.size.width = _progressBarTextureSize.width * ratio;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

int Slider::percentForPosition(float x) const
{
    // A bar without length (not laid out yet, or zero wide) gives no position to measure against.
    if (!(_barLength > 0.0f))
    {
        return _percent;
    }
    float percent = x / _barLength * 100.0f;
    // Clamped before the conversion: a finger far outside must not overflow the integer.
    if (!(percent > 0.0f))
    {
        percent = 0.0f;
    }
    if (percent > 100.0f)
    {
        percent = 100.0f;
    }
    // Truncated, not rounded: on a bar 200 long, x = 150 gives 75, and x = 99.9 gives 49.95 and so
    // 49.
    return static_cast<int>(percent);
}

void Slider::setPercentFromTouch(const Vec2& worldPoint)
{
    const Vec2 nodePoint = convertToNodeSpace(worldPoint);
    // The value is stored before the event goes out, so a callback that reads getPercent() sees
    // the new one. The event is sent even if the percentage has not changed.
    setPercent(percentForPosition(nodePoint.x));
    percentChangedEvent();
}

void Slider::percentChangedEvent()
{
    // The callback may drop the last outside reference to the slider; the extra one keeps it alive
    // until the call has returned.
    retain();
    if (_eventCallback)
    {
        _eventCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    }
    release();
}

// ---- touch ----

bool Slider::hitTest(const Vec2& point)
{
    const Vec2 nodePoint = _slidBallNormalRenderer->convertToNodeSpace(point);
    const Size& size = _slidBallNormalRenderer->getContentSize();
    return nodePoint.x >= 0.0f && nodePoint.x <= size.width && nodePoint.y >= 0.0f &&
           nodePoint.y <= size.height;
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    // Held across the whole method, because members are still used after the base handler and the
    // callback have run.
    retain();
    const bool pass = Widget::onTouchBegan(touch, event);
    // Read after the base handler, which belongs to this touch. A touch that missed the ball must
    // not move it.
    if (_hitted)
    {
        setPercentFromTouch(_touchBeganPosition);
    }
    release();
    return pass;
}

// No hit test and no call to the base handler: once a drag is under way, it goes on setting the
// value wherever the finger is, and percentForPosition clamps it at the ends.
void Slider::onTouchMoved(Touch* touch, Event* /*event*/)
{
    retain();
    _touchMovePosition = touch->getLocation();
    setPercentFromTouch(_touchMovePosition);
    release();
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    Widget::onTouchEnded(touch, event);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    Widget::onTouchCancelled(touch, event);
}

// ---- size ----

Node* Slider::getVirtualRenderer()
{
    return _barRenderer;
}

Size Slider::getVirtualRendererSize() const
{
    return _barRenderer != nullptr ? _barRenderer->getContentSize() : Size::ZERO;
}

void Slider::onSizeChanged()
{
    // Only marks the layout as outdated; several size changes before the next adaptRenderers cost
    // one layout.
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers()
{
    // The bar goes first because it sets _barLength, which the progress layout then uses through
    // setPercent.
    if (_barRendererAdaptDirty)
    {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty)
    {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

// Sets _barLength to the content width in each mode, then centers the bar and reapplies the value,
// since the ball's position depends on that length.
void Slider::barRendererScaleChangedWithSize()
{
    if (_unifySize)
    {
        _barLength = _contentSize.width;
        _barRenderer->setPreferredSize(_contentSize);
    }
    else if (_ignoreSize)
    {
        _barRenderer->setScale(1.0f);
        _barLength = _contentSize.width;
    }
    else
    {
        _barLength = _contentSize.width;
        if (_scale9Enabled)
        {
            _barRenderer->setPreferredSize(_contentSize);
        }
        else if (!stretchToContentSize(_barRenderer, _barRenderer->getContentSize()))
        {
            return;
        }
    }
    _barRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    setPercent(_percent);
}

// Gives the progress image its size at 100 percent; the setPercent call at the end then cuts it
// down to the value.
void Slider::progressBarRendererScaleChangedWithSize()
{
    if (_unifySize)
    {
        _progressBarRenderer->setPreferredSize(_contentSize);
    }
    else if (_ignoreSize)
    {
        if (!_scale9Enabled && !stretchToContentSize(_progressBarRenderer, _progressBarTextureSize))
        {
            return;
        }
    }
    else
    {
        if (_scale9Enabled)
        {
            // The size is read back while the image still has its full extent. setPercent needs
            // the height from it and narrows the width afterwards.
            _progressBarRenderer->setPreferredSize(_contentSize);
            _progressBarTextureSize = _progressBarRenderer->getContentSize();
        }
        else if (!stretchToContentSize(_progressBarRenderer, _progressBarTextureSize))
        {
            return;
        }
    }
    _progressBarRenderer->setPosition(0.0f, _contentSize.height * 0.5f);
    setPercent(_percent);
}

// ---- press look ----

void Slider::onPressStateChangedToNormal()
{
    // Creation may have failed partway and left some of these pointers null.
    if (!hasRenderers())
    {
        return;
    }
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToPressed()
{
    if (!hasRenderers())
    {
        return;
    }
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(true);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToDisabled()
{
    if (!hasRenderers())
    {
        return;
    }
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(true);
}

// ---- cloning ----

Widget* Slider::createCloneInstance()
{
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* model)
{
    // A model of another type, or null, leaves this slider as it is.
    auto* slider = dynamic_cast<Slider*>(model);
    if (slider == nullptr)
    {
        return;
    }
    // Has to be set before the mode switch, which passes it to adaptSizeToScale9.
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    loadBarTexture(slider->_textureFile, slider->_barTexType);
    loadProgressBarTexture(slider->_progressBarTextureFile, slider->_progressBarTexType);
    loadSlidBallTextureNormal(slider->_slidBallNormalTextureFile, slider->_ballNTexType);
    loadSlidBallTexturePressed(slider->_slidBallPressedTextureFile, slider->_ballPTexType);
    loadSlidBallTextureDisabled(slider->_slidBallDisabledTextureFile, slider->_ballDTexType);
    // Follows the progress image, whose recorded size setPercent uses for the crop. It sends no
    // event, and the callback is copied only afterwards.
    setPercent(slider->getPercent());
    _eventCallback = slider->_eventCallback;
}

} // namespace ui
} // namespace engine
