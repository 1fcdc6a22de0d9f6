/*
 * Emits particles, moves them and retires them when their life runs out, all inside one flat array
 * whose live entries fill the front. Settings usually come from a dictionary read from a file: the
 * capacity is allocated first because that step also resets the defaults, then the fields are
 * filled in, then a texture is found by name or unpacked from the dictionary. Each frame, update
 * turns elapsed time into new particles, ages and moves the live ones, and passes each one's
 * emitter-relative place to updateQuadWithParticle, which is empty here, as is postStep. Blend
 * mode and texture are tied together: setting a texture may change the blend pair to suit its
 * alpha.
 */
#include "engine/scene/ParticleSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec4.h"
#include "engine/platform/Base64.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/ZipUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// A number in [-1, 1) from the engine's random source.
inline float randomMinus1To1()
{
    return Random::getInstance().nextMinus1To1();
}

inline float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// The reference points into the map, or at the shared null value when the key is missing, so it
// must not outlive the map. Loaders built on this never fail on an absent key; they get whatever
// the null value converts to.
const Value& valueFor(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

float floatFor(const ValueMap& map, const char* key)
{
    return valueFor(map, key).asFloat();
}

int intFor(const ValueMap& map, const char* key)
{
    return valueFor(map, key).asInt();
}

// Truncates toward zero; values that do not fit (negative, too large, NaN) give GL_INVALID_ENUM.
GLenum floatToEnum(float v)
{
    // Converting an out-of-range float to an integer is undefined behaviour in C++, so the range
    // is tested first. NaN fails both comparisons and takes the error value too. 770.0 gives 770,
    // while -1.0 gives GL_INVALID_ENUM.
    return (v >= 0.0f && v < 4294967296.0f) ? static_cast<GLenum>(v) : GL_INVALID_ENUM;
}

bool isBlendFactor(GLenum factor)
{
    switch (factor)
    {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE:
    case GL_CONSTANT_COLOR:
    case GL_ONE_MINUS_CONSTANT_COLOR:
    case GL_CONSTANT_ALPHA:
    case GL_ONE_MINUS_CONSTANT_ALPHA:
        return true;
    default:
        return false;
    }
}

// Restores the file utilities' missing-file notice however the lookup ends.
class QuietFileLookup
{
public:
    QuietFileLookup() : _files(FileUtils::getInstance()), _notify(_files->isPopupNotify())
    {
        _files->setPopupNotify(false);
    }
    ~QuietFileLookup() { _files->setPopupNotify(_notify); }
    QuietFileLookup(const QuietFileLookup&) = delete;
    QuietFileLookup& operator=(const QuietFileLookup&) = delete;

private:
    // Must stay declared before _notify: members are initialised in declaration order, and _notify
    // reads its value through this pointer.
    FileUtils* _files;
    bool _notify;
};

} // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    // Pairs with the calloc in initWithTotalParticles. The array may still be null here, which
    // free accepts.
    std::free(_particles);
    _particles = nullptr;
    if (_texture)
        _texture->release();
}

bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    // The resolved path is kept because resolveTexture later uses it in its log lines and as part
    // of the cache key for an embedded image.
    _plistFile = files->fullPathForFilename(plistFile);
    ValueMap dict = files->getValueMapFromFile(_plistFile);
    if (dict.empty())
    {
        // A missing or unreadable file is a failure, not an emitter of nothing.
        log("ParticleSystem: %s holds no emitter description", plistFile.c_str());
        return false;
    }

    // The folder is cut from the name as the caller gave it, not from the resolved path, and keeps
    // its slash: "fx/fire.plist" gives "fx/", and "fire.plist" gives an empty string.
    const size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dict, dirname);
}

// Refusal or lack of memory returns false before anything is changed, so an earlier array and its
// particles survive a failed call. Zero is a valid capacity and leaves the array null.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    if (numberOfParticles < 0 || numberOfParticles > MAX_PARTICLES)
    {
        log("ParticleSystem: a capacity of %d particles is refused (0 to %d)", numberOfParticles,
            MAX_PARTICLES);
        return false;
    }
    Particle* particles = nullptr;
    if (numberOfParticles > 0)
    {
        // Zeroed memory gives a defined start to fields that initParticle does not write, such as
        // atlasIndex.
        particles =
            static_cast<Particle*>(std::calloc(static_cast<size_t>(numberOfParticles), sizeof(Particle)));
        if (!particles)
        {
            log("ParticleSystem: not enough memory for %d particles", numberOfParticles);
            return false;
        }
    }
    // The old array is freed only now that its replacement exists.
    std::free(_particles);
    _particles = particles;
    _totalParticles = numberOfParticles;
    _allocatedParticles = numberOfParticles;
    // The old live particles went with the old array.
    _particleCount = 0;
    _particleIdx = 0;

    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

// Returns false on a bad capacity, an unknown emitter type or an unusable embedded texture. The
// fields set before the failing step keep their new values, so a system that failed to load is
// partly changed.
bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    // Has to come first: it resets the blend pair, emitter mode and other defaults that the lines
    // below overwrite, and it sets the capacity that the emission rate is computed from.
    if (!initWithTotalParticles(intFor(dictionary, "maxParticles")))
        return false;

    _configName = valueFor(dictionary, "configName").asString();
    // Decides how some numbers are read further down: the blend source as a float, and the radii
    // and turning speed as integers.
    const bool hasConfigName = !_configName.empty();

    _angle = floatFor(dictionary, "angle");
    _angleVar = floatFor(dictionary, "angleVariance");
    _duration = floatFor(dictionary, "duration");

    BlendFunc blend;
    if (hasConfigName)
        blend.src = floatToEnum(floatFor(dictionary, "blendFuncSource"));
    else
        blend.src = static_cast<GLenum>(intFor(dictionary, "blendFuncSource"));
    blend.dst = static_cast<GLenum>(intFor(dictionary, "blendFuncDestination"));
    // The two factors stand or fall together; one bad value replaces the whole pair.
    if (isBlendFactor(blend.src) && isBlendFactor(blend.dst))
    {
        _blendFunc = blend;
    }
    else
    {
        log("ParticleSystem: blend factors 0x%x, 0x%x are not GL blend factors; premultiplied alpha used",
            blend.src, blend.dst);
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }

    _startColor = Color4F(floatFor(dictionary, "startColorRed"), floatFor(dictionary, "startColorGreen"),
                          floatFor(dictionary, "startColorBlue"), floatFor(dictionary, "startColorAlpha"));
    _startColorVar = Color4F(
        floatFor(dictionary, "startColorVarianceRed"), floatFor(dictionary, "startColorVarianceGreen"),
        floatFor(dictionary, "startColorVarianceBlue"), floatFor(dictionary, "startColorVarianceAlpha"));
    _endColor = Color4F(floatFor(dictionary, "finishColorRed"), floatFor(dictionary, "finishColorGreen"),
                        floatFor(dictionary, "finishColorBlue"), floatFor(dictionary, "finishColorAlpha"));
    _endColorVar = Color4F(
        floatFor(dictionary, "finishColorVarianceRed"), floatFor(dictionary, "finishColorVarianceGreen"),
        floatFor(dictionary, "finishColorVarianceBlue"), floatFor(dictionary, "finishColorVarianceAlpha"));

    _startSize = floatFor(dictionary, "startParticleSize");
    _startSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    _endSize = floatFor(dictionary, "finishParticleSize");
    _endSizeVar = floatFor(dictionary, "finishParticleSizeVariance");

    // This moves the node itself. The offset _sourcePosition, which initParticle adds to each
    // birth place, is not touched.
    setPosition(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony"));
    _posVar = Vec2(floatFor(dictionary, "sourcePositionVariancex"),
                   floatFor(dictionary, "sourcePositionVariancey"));

    _startSpin = floatFor(dictionary, "rotationStart");
    _startSpinVar = floatFor(dictionary, "rotationStartVariance");
    _endSpin = floatFor(dictionary, "rotationEnd");
    _endSpinVar = floatFor(dictionary, "rotationEndVariance");

    const int emitterType = intFor(dictionary, "emitterType");
    if (emitterType == static_cast<int>(Mode::GRAVITY))
    {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(floatFor(dictionary, "gravityx"), floatFor(dictionary, "gravityy"));
        _speed = floatFor(dictionary, "speed");
        _speedVar = floatFor(dictionary, "speedVariance");
        _radialAccel = floatFor(dictionary, "radialAcceleration");
        _radialAccelVar = floatFor(dictionary, "radialAccelVariance");
        _tangentialAccel = floatFor(dictionary, "tangentialAcceleration");
        _tangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
        _rotationIsDir = valueFor(dictionary, "rotationIsDir").asBool();
    }
    else if (emitterType == static_cast<int>(Mode::RADIUS))
    {
        _emitterMode = Mode::RADIUS;
        // Descriptions with a config name come from a tool that writes these three as whole numbers.
        if (hasConfigName)
        {
            // The file's maximum is the radius at birth and its minimum the radius at death, so
            // particles normally travel inwards.
            _startRadius = static_cast<float>(intFor(dictionary, "maxRadius"));
            _endRadius = static_cast<float>(intFor(dictionary, "minRadius"));
            _rotatePerSecond = static_cast<float>(intFor(dictionary, "rotatePerSecond"));
        }
        else
        {
            _startRadius = floatFor(dictionary, "maxRadius");
            _endRadius = floatFor(dictionary, "minRadius");
            _rotatePerSecond = floatFor(dictionary, "rotatePerSecond");
        }
        _startRadiusVar = floatFor(dictionary, "maxRadiusVariance");
        _endRadiusVar = floatFor(dictionary, "minRadiusVariance");
        _rotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
    }
    else
    {
        log("ParticleSystem: emitter type %d is neither gravity (0) nor radius (1)", emitterType);
        return false;
    }

    _life = floatFor(dictionary, "particleLifespan");
    _lifeVar = floatFor(dictionary, "particleLifespanVariance");
    // A life of 0 gives an infinite rate: the system fills at once.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // With a batch node set, no texture is looked up at all.
    if (!_batchNode && !resolveTexture(dictionary, dirname))
        return false;

    auto flipped = dictionary.find("yCoordFlipped");
    // Only a negative value flips: a missing key, 0 and 1 all give 1, and -1 gives -1.
    _yCoordFlipped = (flipped == dictionary.end() || flipped->second.asInt() >= 0) ? 1 : -1;
    return true;
}

// Tries the named image first and falls back to the Base64, compressed image held in the
// dictionary. Having neither still counts as success and leaves the texture as it was; false means
// that embedded data was present but could not be turned into a texture.
bool ParticleSystem::resolveTexture(const ValueMap& dictionary, const std::string& dirname)
{
    _opacityModifyRGB = false;
    std::string textureName = valueFor(dictionary, "textureFileName").asString();
    if (!textureName.empty() && !FileUtils::isSafeRelativeName(textureName))
    {
        // A name from the file may not lead out of the description's folder: only its last part is kept.
        log("ParticleSystem: texture name %s leaves its folder; only its file name is used",
            textureName.c_str());
        // "../art/spark.png" becomes "spark.png", which is then looked for in the description's
        // folder.
        const size_t last = textureName.rfind('/');
        if (last != std::string::npos)
            textureName = textureName.substr(last + 1);
        // Cutting a name such as "a/.." leaves only "..", which is no image name. Clearing it
        // sends the search straight to the embedded data.
        if (textureName == "..")
            textureName.clear();
    }

    // Textures live beside their description, wherever the tool that wrote it kept them.
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos)
    {
        // With dirname "fx/", both "img/spark.png" and "fx/spark.png" end up as "fx/spark.png".
        // With an empty dirname the name keeps its own folder.
        const std::string textureDir = textureName.substr(0, slash + 1);
        if (!dirname.empty() && textureDir != dirname)
            textureName = dirname + textureName.substr(slash + 1);
    }
    else if (!dirname.empty() && !textureName.empty())
    {
        textureName = dirname + textureName;
    }

    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!textureName.empty() && cache)
    {
        Texture2D* texture = nullptr;
        {
            // A missing file is normal here: the image may be embedded.
            QuietFileLookup quiet;
            texture = cache->addImage(textureName);
        }
        if (texture)
        {
            setTexture(texture);
            return true;
        }
    }

    auto embedded = dictionary.find("textureImageData");
    if (embedded == dictionary.end())
        return true;
    const std::string data = embedded->second.asString();
    if (data.empty())
        return true;

    unsigned char* decoded = nullptr;
    // The decoded buffer belongs to this function from here on. It is freed right after inflating,
    // and on the failure path as well, where it may be null.
    const int decodedLen = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<unsigned int>(data.size()), &decoded);
    if (decodedLen <= 0 || !decoded)
    {
        std::free(decoded);
        log("ParticleSystem: the embedded texture of %s is not Base64", _plistFile.c_str());
        return false;
    }
    unsigned char* inflated = nullptr;
    const ssize_t inflatedLen = ZipUtils::inflateMemory(decoded, decodedLen, &inflated);
    std::free(decoded);
    if (inflatedLen <= 0 || !inflated)
    {
        std::free(inflated);
        log("ParticleSystem: the embedded texture of %s does not inflate", _plistFile.c_str());
        return false;
    }
    auto* image = new (std::nothrow) Image();
    // The inflated bytes must live until this call returns; they are freed on the next line
    // whether or not the image could be read.
    const bool decodedImage = image && image->initWithImageData(inflated, inflatedLen);
    std::free(inflated);
    if (!decodedImage)
    {
        if (image)
            image->release();
        log("ParticleSystem: the embedded texture of %s is not a readable image", _plistFile.c_str());
        return false;
    }

    // Keyed by the description as well as the name, so that two descriptions embedding different images
    // under the same name do not share one texture.
    const std::string key = _plistFile + textureName;
    Texture2D* texture = nullptr;
    if (cache && !key.empty())
    {
        texture = cache->addImage(image, key);
        if (texture)
            setTexture(texture);
    }
    else
    {
        // Nothing names this image: keep it out of the cache.
        auto* own = new (std::nothrow) Texture2D();
        // setTexture takes its own reference, so the release below gives up only the one from new
        // and the system is left as the owner.
        if (own && own->initWithImage(image))
        {
            texture = own;
            setTexture(own);
        }
        if (own)
            own->release();
    }
    image->release();
    // By now the pointer serves only as a success flag for both branches.
    if (!texture)
    {
        log("ParticleSystem: no texture can be made of the embedded image of %s", _plistFile.c_str());
        return false;
    }
    return true;
}

// Live particles are packed at the front, so the first free slot is always at _particleCount. The
// allocated size is tested as well as isFull, because it is the true end of the array.
bool ParticleSystem::addParticle()
{
    if (isFull() || _particleCount >= _allocatedParticles)
        return false;
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

// Each varied setting is its base plus its variance times a number in [-1, 1): a life of 2 with
// variance 0.5 falls between 1.5 and 2.5 seconds. A life of 0 makes the per-second changes below
// infinite or NaN, but update retires such a particle before using them, provided dt is not
// negative.
void ParticleSystem::initParticle(Particle* particle)
{
    particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    particle->pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    particle->pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());

    const float ttl = particle->timeToLive;
    particle->color = start;
    // Changes are stored per second, so update only has to multiply by dt: alpha going from 1 to 0
    // over 2 seconds gives -0.5.
    particle->deltaColor.r = (end.r - start.r) / ttl;
    particle->deltaColor.g = (end.g - start.g) / ttl;
    particle->deltaColor.b = (end.b - start.b) / ttl;
    particle->deltaColor.a = (end.a - start.a) / ttl;

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    particle->size = startSize;
    // The marker is compared with the setting itself, before any variance. In that case the
    // end-size variance is ignored and no random number is drawn for it.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE)
    {
        particle->deltaSize = 0;
    }
    else
    {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / ttl;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / ttl;

    // Records where the emitter was at birth, in world space for FREE and in the parent's space
    // for RELATIVE. update must measure the emitter in the same space, or the particle would jump.
    // The remaining position type needs no record.
    if (_positionType == PositionType::FREE)
        particle->startPos = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        particle->startPos = _position;

    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY)
    {
        const float speed = _speed + _speedVar * randomMinus1To1();
        // A unit direction scaled by speed: 90 degrees at speed 100 gives about (0, 100).
        particle->dir = Vec2(std::cos(a), std::sin(a)) * speed;
        particle->radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        particle->tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Replaces the start spin chosen above, though deltaRotation still applies afterwards.
        // atan2 counts anticlockwise and rotation is clockwise, hence the minus: a particle
        // heading straight up gets -90.
        if (_rotationIsDir)
            particle->rotation = -std::atan2(particle->dir.y, particle->dir.x) * kRadiansToDegrees;
    }
    else
    {
        particle->radius = _startRadius + _startRadiusVar * randomMinus1To1();
        // Drawn even when unused, so the sequence of numbers does not depend on the end radius.
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        if (_endRadius == START_RADIUS_EQUAL_TO_END_RADIUS)
            particle->deltaRadius = 0;
        else
            particle->deltaRadius = (endRadius - particle->radius) / ttl;
        particle->angle = a;
        // The field holds radians per second in spite of its name, because update adds it to an
        // angle in radians: a setting of 90 is stored as about 1.57.
        particle->degreesPerSecond =
            (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

// Ends emission only; live particles go on moving in update until they die. Clearing the counter
// keeps leftover time from producing particles at a later restart.
void ParticleSystem::stopSystem()
{
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

// Live particles are only marked as expired here. They keep their slots until the next update
// sweeps them out, so _particleCount does not drop at once.
void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0;
    for (int i = 0; i < _particleCount; ++i)
        _particles[i].timeToLive = 0;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // After the ordinary updates, so that the emitter has moved before its particles follow.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    // Balances the scheduling done in onEnter, so each stay on screen registers the update once.
    unscheduleUpdate();
    Node::onExit();
}

// Emission runs before the ageing loop, so particles born in this call are also aged and moved by
// the full dt.
void ParticleSystem::update(float dt)
{
    if (_isActive && _emissionRate != 0)
    {
        // Time is not added to the counter while the system is full, so a long full spell does not
        // build up a burst for later.
        if (_particleCount < _totalParticles)
        {
            // This is the interval between births, the inverse of the emission rate. At 50 per
            // second it is 0.02: a frame of 0.05 emits two particles and carries 0.01 over. An
            // infinite rate gives an interval of 0, and the loop then runs until the system is
            // full.
            const float rate = 1.0f / _emissionRate;
            _emitCounter += dt;
            while (_particleCount < _totalParticles && _emitCounter > rate)
            {
                if (!addParticle())
                    break;
                _emitCounter -= rate;
            }
        }
        // Running time counts even while the system is full. The check follows emission, so the
        // frame that passes the duration still emits.
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopSystem();
    }

    _particleIdx = 0;
    Vec2 currentPosition = Vec2::ZERO;
    Mat4 worldToNode;
    if (_positionType == PositionType::FREE)
    {
        // The emitter's place and the inverse matrix are the same for every particle, so they are
        // worked out once per call.
        currentPosition = convertToWorldSpace(Vec2::ZERO);
        worldToNode = getWorldToNodeTransform();
    }
    else if (_positionType == PositionType::RELATIVE)
    {
        currentPosition = _position;
    }

    while (_particleIdx < _particleCount)
    {
        Particle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;
        if (p->timeToLive > 0)
        {
            if (_emitterMode == Mode::GRAVITY)
            {
                // A particle exactly on the emitter's centre has no outward direction, so radial
                // and tangential pull are left out there. The second test covers an offset so
                // small that its length rounds to zero, which would otherwise divide by zero.
                Vec2 radial;
                if (p->pos.x != 0 || p->pos.y != 0)
                {
                    const float length = p->pos.length();
                    if (length > 0)
                        radial = p->pos / length;
                }
                // The radial direction turned 90 degrees anticlockwise: (1, 0) becomes (0, 1).
                const Vec2 tangential(-radial.y, radial.x);
                const Vec2 acceleration =
                    radial * p->radialAccel + tangential * p->tangentialAccel + _gravity;
                // Velocity is updated before position, so this frame's acceleration already
                // affects this frame's movement.
                p->dir += acceleration * dt;
                p->pos += p->dir * (dt * static_cast<float>(_yCoordFlipped));
            }
            else
            {
                p->angle += p->degreesPerSecond * dt;
                p->radius += p->deltaRadius * dt;
                // The minus signs put the particle on the opposite side from its angle: angle 0
                // with radius 10 gives x = -10.
                p->pos.x = -std::cos(p->angle) * p->radius;
                p->pos.y = -std::sin(p->angle) * p->radius * static_cast<float>(_yCoordFlipped);
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            // Rounding can carry a particle that shrinks to nothing slightly below zero near its
            // end; the floor keeps its size from going negative.
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 newPos;
            if (_positionType == PositionType::FREE)
            {
                // Subtracts the emitter's movement since birth, measured in node space, so the
                // particle stays put in the world. For an unscaled, unrotated emitter born at x
                // 100 and now at 130, now.x is 0 and then.x is -30; a pos.x of 5 becomes -25,
                // which is world 105, the same as at birth.
                Vec4 now(currentPosition.x, currentPosition.y, 0, 1);
                Vec4 then(p->startPos.x, p->startPos.y, 0, 1);
                worldToNode.transformVector(&now);
                worldToNode.transformVector(&then);
                newPos = p->pos - Vec2(now.x - then.x, now.y - then.y);
            }
            else if (_positionType == PositionType::RELATIVE)
            {
                // Only the node's own movement within its parent is undone; when the parent moves,
                // the particles go with it.
                newPos = p->pos - (currentPosition - p->startPos);
            }
            else
            {
                newPos = p->pos;
            }

            // The index advances only after this call, so _particleIdx still names this particle's
            // slot during it.
            updateQuadWithParticle(p, newPos);
            ++_particleIdx;
        }
        else
        {
            // The last live particle takes this slot and is processed next.
            if (_particleIdx != _particleCount - 1)
                _particles[_particleIdx] = _particles[_particleCount - 1];
            // The index stays put so that the moved particle gets its turn. With five live and
            // slot 1 expiring, slot 4 is copied into slot 1 and four remain. Particles therefore
            // do not keep their birth order.
            --_particleCount;
            if (_particleCount == 0 && _isAutoRemoveOnFinish)
            {
                unscheduleUpdate();
                // May release the last reference: nothing of this object is touched after it.
                removeFromParentAndCleanup(true);
                return;
            }
        }
    }
    _transformSystemDirty = false;

    // Hidden or batched systems are still simulated in full; only this last step is skipped.
    if (_visible && !_batchNode)
        postStep();
}

void ParticleSystem::updateWithNoTime()
{
    // With no time passing, particles neither age nor move by themselves, but their places are
    // recomputed against the emitter's current position, and those marked by resetSystem are swept
    // out.
    update(0.0f);
}

void ParticleSystem::updateQuadWithParticle(Particle* /*particle*/, const Vec2& /*newPosition*/) {}

void ParticleSystem::postStep() {}

// Null is accepted and drops the current texture. The system holds its own reference, so the
// texture stays alive whatever other holders do.
void ParticleSystem::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    // The right blend pair depends on whether the texture's alpha is premultiplied, so it is
    // settled again for each new texture.
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst)
    {
        _blendFunc = blendFunc;
        // This may replace the pair just stored, so the pair in force can differ from the one
        // passed in.
        updateBlendFunc();
    }
}

// Without a texture nothing is decided yet. The premultiplied pair stays only when the texture
// matches it, and only then is _opacityModifyRGB set; otherwise the pair becomes its
// non-premultiplied counterpart. Other pairs are left alone.
void ParticleSystem::updateBlendFunc()
{
    if (!_texture)
        return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
    {
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const
{
    // Only this exact pair counts: GL_ONE with GL_ONE also adds colours but gives false.
    return _blendFunc.src == GL_SRC_ALPHA && _blendFunc.dst == GL_ONE;
}

// Turning it off does not bring back the earlier pair but picks normal blending to suit the
// texture. With none set, premultiplied is assumed, and updateBlendFunc corrects it when a texture
// arrives.
void ParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else if (!_texture || _texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

// The batch node is not retained here, and null detaches the system. Every slot up to the capacity
// gets its own index as atlas index, including slots that hold no live particle yet.
void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    _batchNode = batchNode;
    if (batchNode)
    {
        for (int i = 0; i < _totalParticles; ++i)
            _particles[i].atlasIndex = i;
    }
}

void ParticleSystem::setTotalParticles(int totalParticles)
{
    // The base class cannot grow its array: more would write past it.
    if (totalParticles < 0 || totalParticles > _allocatedParticles)
    {
        log("ParticleSystem: a capacity of %d particles is refused (0 to %d allocated)", totalParticles,
            _allocatedParticles);
        return;
    }
    // Lowering the limit kills nothing: particles beyond it live out their time, and no new ones
    // are emitted until the count falls below it. The emission rate is not recomputed, and the
    // limit can later be raised again up to the allocated size.
    _totalParticles = totalParticles;
}

} // namespace engine
