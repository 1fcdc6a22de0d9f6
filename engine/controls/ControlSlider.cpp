/*
 * Turns a position along a track into a value between a minimum and a maximum, and back into the
 * place of a thumb and the length of a bar. Touches are converted by locationFromTouch and
 * valueForLocation and end in setValue, which clamps, lays out and sends VALUE_CHANGED. The
 * selected flag marks a drag in progress, during which the selected thumb is shown instead of the
 * plain one. All four sprites must be in place before layout has any effect.
 */
#include "engine/controls/ControlSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/Log.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"

namespace engine
{
namespace extension
{

namespace
{

// Swaps a retained pointer in place. The new sprite is retained before the old one is released,
// and null simply empties the slot.
void replace(Sprite*& slot, Sprite* sprite)
{
    if (sprite == slot)
    {
        return;
    }
    if (sprite != nullptr)
    {
        sprite->retain();
    }
    if (slot != nullptr)
    {
        slot->release();
    }
    slot = sprite;
}

ControlSlider* finish(ControlSlider* slider, bool ok)
{
    if (slider == nullptr)
    {
        return nullptr;
    }
    if (!ok)
    {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

} // namespace

ControlSlider::ControlSlider() = default;

// After an early failure of the init some slots are still null, and replace leaves those alone.
ControlSlider::~ControlSlider()
{
    replace(_thumbSprite, nullptr);
    replace(_selectedThumbSprite, nullptr);
    replace(_progressSprite, nullptr);
    replace(_backgroundSprite, nullptr);
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    auto* slider = new (std::nothrow) ControlSlider();
    return finish(slider, slider != nullptr &&
                              slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite)
{
    auto* slider = new (std::nothrow) ControlSlider();
    return finish(slider, slider != nullptr && slider->initWithSprites(backgroundSprite, progressSprite,
                                                                       thumbSprite, selectedThumbSprite));
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    // Checked here because the thumb's texture is read below; the four-sprite version checks the
    // other sprites.
    if (thumbSprite == nullptr)
    {
        log("ControlSlider: a track, a bar and a thumb sprite are needed");
        return false;
    }
    Sprite* selected =
        Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect(), false);
    if (selected == nullptr)
    {
        log("ControlSlider: cannot make the selected thumb");
        return false;
    }
    // The selected thumb is the same picture tinted grey, 166 of 255 or about 65 percent of full
    // brightness.
    selected->setColor(Color3B(166, 166, 166));
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite)
{
    if (backgroundSprite == nullptr || progressSprite == nullptr || thumbSprite == nullptr ||
        selectedThumbSprite == nullptr)
    {
        log("ControlSlider: a track, a bar, a thumb and a selected thumb sprite are needed");
        return false;
    }
    if (!Control::init())
    {
        return false;
    }
    ignoreAnchorPointForPosition(false);

    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // Measured where the sprites stand when handed in, before they are placed below. With both
    // centred on one point, a 200 by 10 track and a 30 by 30 thumb give 200 by 30, and midY is
    // then 15.
    const Rect box = unionOfRects(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
    setContentSize(Size(box.size.width, box.size.height));

    const float midY = _contentSize.height / 2;
    _backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    _backgroundSprite->setPosition(_contentSize.width / 2, midY);
    // Children added without an explicit order are drawn in the order they were added, so the bar
    // lies over the track and the thumbs over both.
    addChild(_backgroundSprite);

    // Anchored at its left edge, so the bar grows to the right when needsLayout changes its width.
    _progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressSprite->setPosition(0.0f, midY);
    addChild(_progressSprite);

    _thumbSprite->setPosition(0.0f, midY);
    addChild(_thumbSprite);

    _selectedThumbSprite->setPosition(0.0f, midY);
    _selectedThumbSprite->setVisible(false);
    addChild(_selectedThumbSprite);

    // Set directly, because the two setters would each call setValue and send an event of their
    // own.
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

std::string ControlSlider::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<ControlSlider | Tag = %d, Value = %g>", _tag,
                  static_cast<double>(_value));
    return text;
}

// This and the next three setters only swap the reference. Adding the sprite as a child and
// placing it is done in initWithSprites.
void ControlSlider::setThumbSprite(Sprite* sprite)
{
    replace(_thumbSprite, sprite);
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite)
{
    replace(_selectedThumbSprite, sprite);
}

void ControlSlider::setProgressSprite(Sprite* sprite)
{
    replace(_progressSprite, sprite);
}

void ControlSlider::setBackgroundSprite(Sprite* sprite)
{
    replace(_backgroundSprite, sprite);
}

void ControlSlider::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite != nullptr)
    {
        // Half opacity marks the disabled slider; only the plain thumb is dimmed.
        _thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void ControlSlider::setValue(float value)
{
    // A value that is not a number (a corrupt stored volume) would spread through the layout.
    if (std::isnan(value))
    {
        // The range checks below cannot catch this case, since every comparison with NaN is false.
        value = _minimumValue;
    }
    if (value < _minimumValue)
    {
        value = _minimumValue;
    }
    if (value > _maximumValue)
    {
        value = _maximumValue;
    }
    _value = value;
    needsLayout();
    // Sent even when the value is unchanged, so a handler that always calls setValue on the same
    // slider would recurse without end.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// A minimum at or above the maximum pushes the maximum to one above it: 5 on a range of 0 to 1
// gives 5 to 6, and a value of 0.5 becomes 5.
void ControlSlider::setMinimumValue(float minimumValue)
{
    _minimumValue = minimumValue;
    _minimumAllowedValue = minimumValue;
    if (_minimumValue >= _maximumValue)
    {
        _maximumValue = _minimumValue + 1.0f;
    }
    // The value is clamped to the new range, and the thumb moves even when the value stays,
    // because its share of the range has changed.
    setValue(_value);
}

// The mirror case: a maximum of -2 on a range of 0 to 1 moves the minimum to -3, and a value of
// 0.5 becomes -2.
void ControlSlider::setMaximumValue(float maximumValue)
{
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    if (_maximumValue <= _minimumValue)
    {
        _minimumValue = _maximumValue - 1.0f;
    }
    setValue(_value);
}

bool ControlSlider::isTouchInside(Touch* touch)
{
    Vec2 location = touch->getLocation();
    if (_parent != nullptr)
    {
        location = _parent->convertToNodeSpace(location);
    }
    Rect box = getBoundingBox();
    // At either end half of the thumb sticks out past the track, so the box is widened by half a
    // thumb on each side. A box from 0 to 200 with a 30 wide thumb accepts -15 to 215.
    const float thumbWidth = _thumbSprite != nullptr ? _thumbSprite->getContentSize().width : 0.0f;
    box.size.width += thumbWidth;
    box.origin.x -= thumbWidth / 2;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch)
{
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float trackWidth = _backgroundSprite != nullptr ? _backgroundSprite->getContentSize().width : 0.0f;
    // Keeps x on the track, so a finger beyond an end gives that end: on a 200 wide track, -10
    // becomes 0 and 230 becomes 200.
    location.x = std::max(0.0f, std::min(location.x, trackWidth));
    return location;
}

float ControlSlider::valueForLocation(const Vec2& location) const
{
    const float trackWidth = _backgroundSprite != nullptr ? _backgroundSprite->getContentSize().width : 0.0f;
    // On a 200 wide track with a range of 0 to 10, x = 50 gives 0.25 and so 2.5. A track without
    // width gives the minimum instead of dividing by zero.
    const float fraction = trackWidth > 0.0f ? location.x / trackWidth : 0.0f;
    float value = _minimumValue + fraction * (_maximumValue - _minimumValue);
    value = std::min(value, _maximumAllowedValue);
    value = std::max(value, _minimumAllowedValue);
    return value;
}

bool ControlSlider::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // A slider inside a hidden window must not change what it stands for.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
    {
        return false;
    }
    const Vec2 location = locationFromTouch(touch);
    // The flag and the thumbs change before setValue, whose handlers then find the slider already
    // in its dragging state.
    Control::setSelected(true);
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event* /*event*/)
{
    // No inside test: once claimed, the drag goes on with the finger off the slider, and x is held
    // to the track.
    setValue(valueForLocation(locationFromTouch(touch)));
}

void ControlSlider::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    endDrag();
}

void ControlSlider::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    endDrag();
}

void ControlSlider::endDrag()
{
    // Without a drag in progress there is nothing to finish, so no extra event is sent.
    if (!isSelected())
    {
        return;
    }
    // Keep alive: a value-changed handler may drop the slider's last holder.
    retain();
    // The hidden plain thumb has been moved along by needsLayout, so its place gives the final
    // value. This sends one last VALUE_CHANGED while the slider still counts as selected.
    setValue(valueForLocation(_thumbSprite->getPosition()));
    _thumbSprite->setVisible(true);
    _selectedThumbSprite->setVisible(false);
    Control::setSelected(false);
    // May destroy the slider, so it has to stay the last step.
    release();
}

void ControlSlider::needsLayout()
{
    if (_thumbSprite == nullptr || _selectedThumbSprite == nullptr || _progressSprite == nullptr ||
        _backgroundSprite == nullptr)
    {
        return;
    }
    const float range = _maximumValue - _minimumValue;
    // The reverse of valueForLocation: 2.5 on a range of 0 to 10 is 0.25, which is x = 50 on a 200
    // wide track.
    const float percent = range != 0.0f ? (_value - _minimumValue) / range : 0.0f;
    const float x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(x, _thumbSprite->getPositionY());
    _selectedThumbSprite->setPosition(x, _selectedThumbSprite->getPositionY());

    Rect textureRect = _progressSprite->getTextureRect();
    // The bar is cropped, not squeezed: only the width of its texture rectangle changes, so the
    // picture is uncovered from the left as the value rises.
    textureRect.size.width = x;
    _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

} // namespace extension
} // namespace engine
