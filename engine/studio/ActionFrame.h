#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace engine
{
class ActionInterval;
}

namespace studio
{

// One key frame of a UI action: for one property kind, the value a widget has at a frame index and the
// easing of the change toward it.
class ActionFrame : public engine::Ref
{
public:
    enum Kind
    {
        kMove = 0,
        kScale = 1,
        kRotation = 2,
        kTint = 3,
        kFade = 4,
        kKindCount = 5,
    };

    // An autoreleased action that takes a node to this frame's value in `duration` seconds, eased; the base
    // class has none (logged, null).
    virtual engine::ActionInterval* getAction(float duration);
    // Only rotation frames use the previous frame.
    virtual engine::ActionInterval* getAction(float duration, ActionFrame* previous);
    virtual void setEasingParameters(const std::vector<float>& parameters);
    // Wraps the action in the ease of the frame's easing type; null stays null.
    virtual engine::ActionInterval* getEasedAction(engine::ActionInterval* action);

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }
    int getKind() const { return _kind; }
    const std::vector<float>& getEasingParameters() const { return _easingParameters; }

    ActionFrame() = default;

protected:
    int _kind = kMove;
    int _frameIndex = 0;
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame
{
public:
    ActionMoveFrame() { _kind = kMove; }
    void setPosition(const engine::Vec2& position) { _position = position; }
    const engine::Vec2& getPosition() const { return _position; }
    using ActionFrame::getAction;
    engine::ActionInterval* getAction(float duration) override;

private:
    engine::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame
{
public:
    ActionScaleFrame() { _kind = kScale; }
    void setScaleX(float scale) { _scaleX = scale; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    using ActionFrame::getAction;
    engine::ActionInterval* getAction(float duration) override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame
{
public:
    ActionRotationFrame() { _kind = kRotation; }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    engine::ActionInterval* getAction(float duration) override;
    // A rotate-by of the difference to the previous frame; without one, a rotate-to.
    engine::ActionInterval* getAction(float duration, ActionFrame* previous) override;

private:
    float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame
{
public:
    ActionTintFrame() { _kind = kTint; }
    void setColor(const engine::Color3B& color) { _color = color; }
    const engine::Color3B& getColor() const { return _color; }
    using ActionFrame::getAction;
    engine::ActionInterval* getAction(float duration) override;

private:
    engine::Color3B _color = engine::Color3B(255, 255, 255);
};

class ActionFadeFrame : public ActionFrame
{
public:
    ActionFadeFrame() { _kind = kFade; }
    void setOpacity(int opacity) { _opacity = float(opacity); }
    float getOpacity() const { return _opacity; }
    using ActionFrame::getAction;
    engine::ActionInterval* getAction(float duration) override;

private:
    float _opacity = 255.0f;
};

} // namespace studio
