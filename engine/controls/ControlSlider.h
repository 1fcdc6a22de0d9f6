#pragma once

#include "engine/controls/Control.h"

namespace engine
{

class Sprite;

namespace extension
{

// A horizontal slider: a track (whose width is the slider's length), a progress bar cut at the value, a thumb
// and a second thumb shown while the finger is down. Every value change sends the value-changed event.
class ControlSlider : public Control
{
public:
    // The selected thumb is the thumb's image tinted grey. Null when a sprite is missing.
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    ~ControlSlider() override;

    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    // Clamped to [minimum, maximum]; sends value changed even when the value stays.
    virtual void setValue(float value);
    virtual float getValue() const { return _value; }
    // Also the lowest value a touch gives; a minimum not below the maximum moves the maximum to minimum + 1.
    virtual void setMinimumValue(float minimumValue);
    virtual float getMinimumValue() const { return _minimumValue; }
    // Also the highest value a touch gives; a maximum not above the minimum moves the minimum to maximum - 1.
    virtual void setMaximumValue(float maximumValue);
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    // The touch in the slider's space, x held to the track.
    Vec2 locationFromTouch(Touch* touch);
    // The value for a point of the slider's space, held to the allowed range.
    float valueForLocation(const Vec2& location) const;

    // Control
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the drag as a lifted finger would, so the slider is not left pressed.
    void onTouchCancelled(Touch* touch, Event* event) override;
    // A disabled slider shows a half-transparent thumb.
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by half the thumb on each side.
    bool isTouchInside(Touch* touch) override;
    std::string getDescription() const override;

protected:
    ControlSlider();

    void endDrag();

    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 0.0f;
    float _minimumAllowedValue = 0.0f;
    float _maximumAllowedValue = 0.0f;
    Sprite* _thumbSprite = nullptr;
    Sprite* _selectedThumbSprite = nullptr;
    Sprite* _progressSprite = nullptr;
    Sprite* _backgroundSprite = nullptr;
};

} // namespace extension
} // namespace engine
