#pragma once

#include <string>
#include <vector>

#include "engine/core/EventKeyboard.h"
#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Node.h"

namespace engine
{

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;

// A window-sized node that can take touches (one at a time or all at once), keys and acceleration through
// overridable handlers. Its listeners follow the layer in the scene graph: paused while it is not running,
// removed with it.
class Layer : public Node
{
public:
    // Touch modes.
    static constexpr int TOUCH_ALL_AT_ONCE = 0;
    static constexpr int TOUCH_ONE_BY_ONE = 1;

    static Layer* create();

    bool init() override;
    std::string getDescription() const override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Only while the accelerometer is on and the layer is running.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    EventListener* getTouchListener() const { return _touchListener; }

protected:
    Layer();

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerAcceleration* _accelerationListener = nullptr;
    int _touchMode = TOUCH_ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

// A layer that fills its content size with one colour and opacity. The corners are transformed on the CPU at
// the visit, so the shader applies only the projection.
class LayerColor : public Layer, public BlendProtocol
{
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);
    std::string getDescription() const override;

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    // Corners in triangle-strip order: (0, 0), (w, 0), (0, h), (w, h).
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }
    const Vec3* getNoMVPVertices() const { return _noMVPVertices; }

    void updateColor() override;

protected:
    LayerColor();

    void onDraw(const Mat4& transform, uint32_t flags);
    void describeDrawing(DrawFootprint& footprint) const;
    // True when blending this layer's colours leaves every pixel as it is.
    bool changesNoPixel() const;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

// A colour layer blending from its own colour (the start) to an end colour along a direction.
class LayerGradient : public LayerColor
{
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& alongVector);

    bool init() override;
    using LayerColor::initWithColor;
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& alongVector);
    std::string getDescription() const override;

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(GLubyte opacity);
    GLubyte getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(GLubyte opacity);
    GLubyte getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& alongVector);
    const Vec2& getVector() const { return _alongVector; }
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    void updateColor() override;

protected:
    LayerGradient();

    Color3B _startColor = Color3B::BLACK;
    Color3B _endColor = Color3B::BLACK;
    GLubyte _startOpacity = 255;
    GLubyte _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

} // namespace engine
