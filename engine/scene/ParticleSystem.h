#pragma once

#include "engine/core/Value.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <string>

namespace engine
{

class ParticleBatchNode;
class Texture2D;

// A node that emits, moves and retires many small squares, the particles, after an emitter description
// (normally a property list). In gravity mode a particle flies off with a speed and is pulled by gravity and
// by radial and tangential accelerations; in radius mode it circles the emitter at a changing radius. Colour,
// size and spin move linearly from a start to an end value, each drawn with a variance at spawn.
//
// Random variances come from the engine's Random, in a fixed order per particle, so that a seeded run
// produces the same particles.
class ParticleSystem : public Node, public TextureProtocol
{
public:
    enum class Mode
    {
        GRAVITY = 0,
        RADIUS = 1,
    };

    // What the particles' positions are relative to when the emitter (or a parent) moves.
    enum class PositionType
    {
        FREE = 0,     // the world: emitted particles stay where they are
        RELATIVE = 1, // the emitter's parent: emitted particles stay when the emitter itself moves
        GROUPED = 2,  // the emitter: particles move with it
    };

    // Duration that never ends.
    static constexpr float DURATION_INFINITY = -1.0f;
    // End size that means: keep the start size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    // End radius that means: keep the start radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // The largest capacity accepted: the quads' 16-bit indices reach exactly this many.
    static constexpr int MAX_PARTICLES = 16384;

    // One slot of the particle array; zeroed at allocation and copied byte for byte when a particle retires.
    struct Particle
    {
        Vec2 pos;
        Vec2 startPos;
        Color4F color;
        Color4F deltaColor;
        float size;
        float deltaSize;
        float rotation;
        float deltaRotation;
        float timeToLive;
        int atlasIndex;
        // gravity mode
        Vec2 dir;
        float radialAccel;
        float tangentialAccel;
        // radius mode
        float angle;
        float degreesPerSecond; // radians per second
        float radius;
        float deltaRadius;
    };

    ~ParticleSystem() override;

    // Reads the description file (resolved through the file utilities); the texture named in it is looked
    // for beside the file. False when the file is missing or holds no description.
    bool initWithFile(const std::string& plistFile);
    // `dirname` is the folder (ending in '/') the texture is looked for in, or "".
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    bool initWithDictionary(const ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

    // Adds one particle unless the system is full.
    bool addParticle();
    void initParticle(Particle* particle);
    // Stops emitting; live particles go on to the end of their lives.
    void stopSystem();
    // Emits again from the start; every live particle retires at the next update.
    void resetSystem();
    bool isFull() const { return _particleCount >= _totalParticles; }

    virtual void updateQuadWithParticle(Particle* particle, const Vec2& newPosition);
    virtual void postStep();
    virtual void updateWithNoTime();
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity mode
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speed) { _speedVar = speed; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }

    // Radius mode
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float v) { _startRadiusVar = v; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float v) { _endRadiusVar = v; }
    // Degrees per second.
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    // Additive: {GL_SRC_ALPHA, GL_ONE}.
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);

    // Batch nodes for particles do not exist in this engine: the reference always stays empty.
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);

    // The capacity. The base class only lowers it within what is allocated; the quad system also grows it.
    virtual int getTotalParticles() const { return _totalParticles; }
    virtual void setTotalParticles(int totalParticles);

    // TextureProtocol
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Allocates `numberOfParticles` zeroed records and returns the system to its initial emitting state.
    // Negative or larger than MAX_PARTICLES, or out of memory: false with a log line.
    virtual bool initWithTotalParticles(int numberOfParticles);
    // Picks the blend function and premultiplication for the texture's alpha.
    virtual void updateBlendFunc();

    // Plain fields
    int getParticleCount() const { return _particleCount; }
    // Live particles written to quads by the last update.
    int getParticleIndex() const { return _particleIdx; }
    const Particle* getParticles() const { return _particles; }
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    int getAllocatedParticles() const { return _allocatedParticles; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    // Degrees.
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    // Particles per second.
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    // 1, or -1 for descriptions made for a y axis pointing down.
    int getYCoordFlipped() const { return _yCoordFlipped; }
    const std::string& getConfigName() const { return _configName; }
    // The full path of the description file, "" when made otherwise.
    const std::string& getPlistFile() const { return _plistFile; }

    // Node
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

protected:
    ParticleSystem();

    // Sets the texture from the description: a file beside the description, else the embedded image.
    // False only when embedded data is present and cannot be turned into a texture.
    bool resolveTexture(const ValueMap& dictionary, const std::string& dirname);

    std::string _plistFile;
    float _elapsed = 0.0f;

    // gravity mode
    Vec2 _gravity;
    float _speed = 0.0f;
    float _speedVar = 0.0f;
    float _tangentialAccel = 0.0f;
    float _tangentialAccelVar = 0.0f;
    float _radialAccel = 0.0f;
    float _radialAccelVar = 0.0f;
    bool _rotationIsDir = false;

    // radius mode
    float _startRadius = 0.0f;
    float _startRadiusVar = 0.0f;
    float _endRadius = 0.0f;
    float _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f;
    float _rotatePerSecondVar = 0.0f;

    Particle* _particles = nullptr;
    std::string _configName;
    float _emitCounter = 0.0f;
    int _particleIdx = 0;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
    bool _isAutoRemoveOnFinish = false;
};

} // namespace engine
