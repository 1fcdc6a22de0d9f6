/*
 * Implements a window-sized node that can listen for input, and two nodes built on it that fill a
 * rectangle with one colour or a gradient. The enable setters register listeners whose lambdas
 * forward events to the on... handlers, which do nothing by default. For the coloured layers,
 * updateColor turns byte colours into four corner colours and setContentSize sets the corner
 * positions. Each frame draw moves the corners to eye space and queues a command, and onDraw later
 * sends those arrays to GL. The gradient replaces only the colour step and reuses the rest.
 */
#include "engine/scene/Layer.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/StencilClipping.h"
#include "engine/renderer/WorkCounter.h"

namespace engine
{

namespace
{

// Shared tail of the create functions: a ready object is handed to the autorelease pool, so the
// caller must retain it to keep it. A failed one is deleted and null returned; deleting null after
// a failed nothrow allocation is harmless.
template <class T> T* finishCreate(T* object, bool ok)
{
    if (object != nullptr && ok)
    {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

std::string describe(const char* className, int tag)
{
    // snprintf cuts off whatever does not fit; the longest text made here, LayerGradient with an
    // eleven-character tag, takes 35 characters.
    char text[64];
    std::snprintf(text, sizeof(text), "<%s | Tag = %d>", className, tag);
    return text;
}

} // namespace

// ---- Layer ----

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer* Layer::create()
{
    auto* layer = new (std::nothrow) Layer();
    return finishCreate(layer, layer != nullptr && layer->init());
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    return describe("Layer", _tag);
}

// The one-by-one listener passes this result on as its own answer, so by default the layer accepts
// a touch wherever it lands.
bool Layer::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    return true;
}

void Layer::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}

void Layer::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}

void Layer::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}

void Layer::onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

void Layer::onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

void Layer::onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

void Layer::onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

void Layer::onAcceleration(Acceleration* /*acceleration*/, Event* /*event*/) {}

void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

// Keeps the flag and the registered listener in step. The listener's kind and its swallow setting
// are fixed when it is created here, so a later change of either needs a new listener.
void Layer::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
    {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled)
    {
        if (_touchListener != nullptr && _eventDispatcher != nullptr)
        {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener = nullptr;
        return;
    }
    if (_touchListener != nullptr || _eventDispatcher == nullptr)
    {
        return;
    }

    // One-by-one delivers single touches and can swallow them; the other kind delivers whole
    // vectors and never reads _swallowsTouches.
    if (_touchMode == TOUCH_ONE_BY_ONE)
    {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (listener == nullptr)
        {
            return;
        }
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
    }
    else
    {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (listener == nullptr)
        {
            return;
        }
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event)
        { onTouchesBegan(touches, event); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event)
        { onTouchesMoved(touches, event); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event)
        { onTouchesEnded(touches, event); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event)
        { onTouchesCancelled(touches, event); };
        _touchListener = listener;
    }
    // Tied to this node in the scene graph; the callbacks are all set by now, so no event can meet
    // a half-filled listener.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(int mode)
{
    if (_touchMode == mode)
    {
        return;
    }
    _touchMode = mode;
    // Off and on again rebuilds the listener in the new mode. Calling only setTouchEnabled(true)
    // would return early, because the flag is already true. A disabled layer just remembers the
    // mode for later.
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
    {
        return;
    }
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
    {
        return;
    }
    _accelerometerEnabled = enabled;
    // The sensor is switched on the device itself, not per layer, and this happens even when there
    // is no dispatcher to register a listener with.
    Device::setAccelerometerEnabled(enabled);

    if (_accelerationListener != nullptr && _eventDispatcher != nullptr)
    {
        _eventDispatcher->removeEventListener(_accelerationListener);
    }
    _accelerationListener = nullptr;

    if (enabled && _eventDispatcher != nullptr)
    {
        _accelerationListener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
        if (_accelerationListener != nullptr)
        {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
        }
    }
}

void Layer::setAccelerometerInterval(double interval)
{
    // An interval given while the layer is not running or its accelerometer is off is dropped, not
    // remembered, so it has to be set again afterwards.
    if (_accelerometerEnabled && _running)
    {
        Device::setAccelerometerInterval(static_cast<float>(interval));
    }
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (_keyboardEnabled == enabled)
    {
        return;
    }
    _keyboardEnabled = enabled;

    // Any old listener goes first, whichever way the flag changed, so at most one is registered
    // for this layer.
    if (_keyboardListener != nullptr && _eventDispatcher != nullptr)
    {
        _eventDispatcher->removeEventListener(_keyboardListener);
    }
    _keyboardListener = nullptr;

    if (enabled && _eventDispatcher != nullptr)
    {
        EventListenerKeyboard* listener = EventListenerKeyboard::create();
        if (listener == nullptr)
        {
            return;
        }
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event)
        { onKeyPressed(key, event); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event)
        { onKeyReleased(key, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _keyboardListener = listener;
    }
}

// ---- LayerColor ----

LayerColor::LayerColor()
{
    // One small callable for the life of the layer: queuing the command each frame allocates nothing.
    _customCommand.func = [this]() { onDraw(_drawTransform, _drawFlags); };
    // Both callables capture `this` and read members when they run, so the layer must stay alive
    // until the renderer has finished with the queued command.
    _customCommand.describe = [this](DrawFootprint& footprint) { describeDrawing(footprint); };
}

// Describes what onDraw will send: program, blending, matrix, corner positions and colours. The
// two must stay in step: a new input to onDraw that is not mixed in here would leave the
// description the same when the picture changes.
void LayerColor::describeDrawing(DrawFootprint& footprint) const
{
    GLProgram* program = getGLProgram();
    if (program == nullptr)
    {
        return;
    }
    if (!footprint.mixDrawing(*program, _blendFunc, _drawTransform))
    {
        return;
    }
    footprint.mix(_noMVPVertices, sizeof(_noMVPVertices));
    footprint.mix(_squareColors, sizeof(_squareColors));
    // Not drawn where it would change no pixel (see onDraw): it reaches none, and hides nothing from a
    // later opaque picture.
    if (changesNoPixel() && !footprint.underStencil() && !GL::isDepthTesting())
    {
        return;
    }
    // The corners are in the eye's space already; the program applies the projection alone.
    footprint.addPoints(Mat4::IDENTITY, &_noMVPVertices[0].x, sizeof(Vec3), 4, 3);
}

LayerColor* LayerColor::create()
{
    auto* layer = new (std::nothrow) LayerColor();
    return finishCreate(layer, layer != nullptr && layer->init());
}

LayerColor* LayerColor::create(const Color4B& color)
{
    auto* layer = new (std::nothrow) LayerColor();
    return finishCreate(layer, layer != nullptr && layer->initWithColor(color));
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    auto* layer = new (std::nothrow) LayerColor();
    return finishCreate(layer, layer != nullptr && layer->initWithColor(color, width, height));
}

bool LayerColor::init()
{
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // Runs first because it applies the window size; the corners and the content size are then set
    // again below for the size asked for.
    Layer::init();
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // updateColor reads the displayed values, so they are filled in before it is called. Real and
    // displayed start out equal.
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    // setContentSize never writes corner 0, nor the x of corner 2, so their zeros come from here.
    for (Vec2& corner : _squareVertices)
    {
        corner = Vec2(0.0f, 0.0f);
    }
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const
{
    return describe("LayerColor", _tag);
}

// Corner order is (0, 0), (w, 0), (0, h), (w, h), which a triangle strip needs to cover the
// rectangle with two triangles. A 100 by 50 layer gets (0, 0), (100, 0), (0, 50), (100, 50).
// updateColor fills the colours in the same order.
void LayerColor::setContentSize(const Size& size)
{
    _squareVertices[1].x = size.width;
    _squareVertices[1].y = 0.0f;
    _squareVertices[2].x = 0.0f;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

// Bytes become floats from 0 to 1, so 128 gives about 0.502. Only the array changes; it is read at
// the next draw.
void LayerColor::updateColor()
{
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors)
    {
        corner = color;
    }
}

// Only records and queues; no GL call is made here. The matrix and flags are kept in members
// because the command's callable takes no arguments.
void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder);
    if (renderer != nullptr)
    {
        renderer->addCommand(&_customCommand);
    }

    // The command holds no copy of the corners, so filling them after queuing is fine as long as
    // it happens before the command runs.
    for (int i = 0; i < 4; ++i)
    {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        Vec4 out;
        _modelViewTransform.transformVector(corner, &out);
        // The program applies no model-view matrix, so the corners are brought to three
        // coordinates here. A result of (200, 100, -50, 2) is stored as (100, 50, -25); with w = 1
        // the division changes nothing.
        _noMVPVertices[i] = Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
    }
}

// True only when both halves of the blend equation are known to leave the target alone. All four
// corners must agree, so a gradient with one visible corner is still drawn.
bool LayerColor::changesNoPixel() const
{
    // Blending leaves the target as it was when the source adds nothing and the target's factor is one.
    bool transparent = true;
    bool empty = true;
    for (const Color4F& corner : _squareColors)
    {
        transparent = transparent && corner.a == 0.0f;
        empty = empty && corner.r == 0.0f && corner.g == 0.0f && corner.b == 0.0f && corner.a == 0.0f;
    }
    // With GL_ONE as source factor, zero alpha is not enough: corners of (0.5, 0, 0, 0) still add
    // red, so every channel must be zero. Factors not listed count as changing pixels, which at
    // worst costs a needless draw.
    const bool addsNothing = _blendFunc.src == GL_ZERO || (_blendFunc.src == GL_SRC_ALPHA && transparent) ||
                             (_blendFunc.src == GL_ONE && empty);
    const bool keepsTarget =
        _blendFunc.dst == GL_ONE || (_blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA && transparent);
    return addsNothing && keepsTarget;
}

void LayerColor::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    // A layer that cannot change a pixel is not drawn: on a software renderer its quad would still be a
    // blended pass over the screen, and its first draw a shader compile. As a clipper's shape, or with depth
    // testing on, it marks buffers other than the colour and is drawn.
    if (changesNoPixel() && StencilClipping::getCurrentLayer() < 0 && !GL::isDepthTesting())
    {
        return;
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr)
    {
        return;
    }
    // The program must be in use before its uniforms are set.
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // Client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL reads both arrays during glDrawArrays, so the members can be rewritten for the next frame
    // once that call returns. Positions have three floats per corner, colours four, both tightly
    // packed.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (WorkCounter::isCounting())
    {
        WorkCounter::countDraw(GL_TRIANGLE_STRIP, {_noMVPVertices, sizeof(Vec3), 3}, nullptr, 0, 4,
                               WorkCounter::getDrawTransform());
    }

    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

// ---- LayerGradient ----

LayerGradient::LayerGradient() = default;

LayerGradient* LayerGradient::create()
{
    auto* layer = new (std::nothrow) LayerGradient();
    return finishCreate(layer, layer != nullptr && layer->init());
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    auto* layer = new (std::nothrow) LayerGradient();
    return finishCreate(layer, layer != nullptr && layer->initWithColor(start, end));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& alongVector)
{
    auto* layer = new (std::nothrow) LayerGradient();
    return finishCreate(layer, layer != nullptr && layer->initWithColor(start, end, alongVector));
}

bool LayerGradient::init()
{
    // Both ends are opaque black, so a layer made without colours shows solid black until they are
    // set.
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& alongVector)
{
    // These are stored before the base initialisation because it updates the colours, and the
    // gradient's update reads them.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = alongVector;
    _compressedInterpolation = true;
    // The start alpha is kept apart in _startOpacity and the layer's own opacity begins at 255.
    // Passing start.a here would fade the end colour too and count twice for the start: 128 would
    // give about 0.25 instead of 0.5.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const
{
    return describe("LayerGradient", _tag);
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(GLubyte opacity)
{
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(GLubyte opacity)
{
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& alongVector)
{
    _alongVector = alongVector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed)
{
    _compressedInterpolation = compressed;
    updateColor();
}

void LayerGradient::updateColor()
{
    // Fills all corners with the plain layer colour first, which is what remains when the vector
    // has no length and the function returns below.
    LayerColor::updateColor();

    const float h = _alongVector.length();
    if (h == 0.0f)
    {
        return;
    }
    const float c = 1.4142135f;
    // Only the direction counts: (0, -5) gives the same gradient as (0, -1).
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    // Stretches u until |x| + |y| equals c, so the weights below reach exactly 0 and 1 at opposite
    // corners or edges in any direction. For (1, 0) u becomes (1.414, 0) and the weights are 1 and
    // 0; uncompressed they would be about 0.85 and 0.15, and neither pure colour would appear.
    if (_compressedInterpolation)
    {
        const float hInverse = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = u * (hInverse * c);
    }

    // The layer's opacity scales both ends: at 128, an end opacity of 255 gives an alpha of about
    // 0.502, and one of 0 stays 0.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F s(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * opacity / 255.0f);
    const Color4F e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    _endOpacity * opacity / 255.0f);

    const float t[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c),
                        (c + u.x - u.y) / (2.0f * c), (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i)
    {
        _squareColors[i].r = s.r + (e.r - s.r) * t[i];
        _squareColors[i].g = s.g + (e.g - s.g) * t[i];
        _squareColors[i].b = s.b + (e.b - s.b) * t[i];
        _squareColors[i].a = s.a + (e.a - s.a) * t[i];
    }
}

} // namespace engine
