/*
 * Creates particle emitters and copies the properties of a layout record into them. Each override
 * of a NodeLoader handler compares the property name with the ones it knows, calls the matching
 * setter on the node, and gives an unknown name, or a node that is no ParticleSystemQuad, to the
 * base handler. A known name with a refused value stops here without reaching the base class, and
 * the emitter keeps what it had. The loader holds no state of its own, so one object can serve
 * many nodes.
 */
#include "engine/layoutreader/ParticleSystemQuadLoader.h"

#include <cstring>
#include <string>

#include "engine/scene/ParticleSystemQuad.h"

namespace layoutreader
{

namespace
{
// Emitter capacity a document may ask for; more would only exhaust memory.
constexpr int MAX_TOTAL_PARTICLES = 100000;
} // namespace

// The caller gets an autoreleased loader; NodeLoaderLibrary retains it when it registers it.
ParticleSystemQuadLoader* ParticleSystemQuadLoader::loader()
{
    auto* loader = new ParticleSystemQuadLoader();
    loader->autorelease();
    return loader;
}

engine::Node* ParticleSystemQuadLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::ParticleSystemQuad::create();
}

void ParticleSystemQuadLoader::onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent,
                                                             const char* propertyName, int value,
                                                             LBReader* reader)
{
    // The cast gives null for a null node or another type, and the name tests below rely on that
    // to fall through to the base handler.
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (system != nullptr && std::strcmp(propertyName, "emitterMode") == 0)
    {
        // The range is checked before the cast because a static_cast to an enum accepts a number
        // that names no mode. A value of 2 is dropped silently and the mode stays as it was.
        if (value == 0 || value == 1)
        {
            system->setEmitterMode(static_cast<engine::ParticleSystem::Mode>(value));
        }
    }
    else
    {
        NodeLoader::onHandlePropTypeIntegerChoice(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypePoint(engine::Node* node, engine::Node* parent,
                                                     const char* propertyName, const engine::Vec2& point,
                                                     LBReader* reader)
{
    // Both names share one handler because the handlers are split by value type, not by meaning; a
    // new point property of the emitter needs its own branch before the final else.
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (system != nullptr && std::strcmp(propertyName, "posVar") == 0)
    {
        system->setPosVar(point);
    }
    else if (system != nullptr && std::strcmp(propertyName, "gravity") == 0)
    {
        system->setGravity(point);
    }
    else
    {
        NodeLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeFloat(engine::Node* node, engine::Node* parent,
                                                     const char* propertyName, float value, LBReader* reader)
{
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (system != nullptr && std::strcmp(propertyName, "emissionRate") == 0)
    {
        system->setEmissionRate(value);
    }
    else if (system != nullptr && std::strcmp(propertyName, "duration") == 0)
    {
        system->setDuration(value);
    }
    else
    {
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeInteger(engine::Node* node, engine::Node* parent,
                                                       const char* propertyName, int value, LBReader* reader)
{
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (system != nullptr && std::strcmp(propertyName, "totalParticles") == 0)
    {
        // Both ends are allowed: 0 and 100000 are set, while -1 and 100001 are ignored and the
        // emitter keeps its earlier capacity. The check comes first so that an oversized count
        // never reaches setTotalParticles.
        if (value >= 0 && value <= MAX_TOTAL_PARTICLES)
        {
            system->setTotalParticles(value);
        }
    }
    else
    {
        NodeLoader::onHandlePropTypeInteger(node, parent, propertyName, value, reader);
    }
}

// Sets a base value and its variance as a pair, choosing the two setters by property name. For
// example, "life" with values {2.0, 0.5} calls setLife(2.0) and setLifeVar(0.5).
void ParticleSystemQuadLoader::onHandlePropTypeFloatVariance(engine::Node* node, engine::Node* parent,
                                                             const char* propertyName, const float* values,
                                                             LBReader* reader)
{
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    // A std::string lets the long chain below compare with ==. It is built before the node is
    // checked, so propertyName must not be null even when the base handler ends up with the
    // property.
    const std::string name = propertyName;
    // The array must hold at least two floats, the value first and the variance second. Both are
    // read before any branch, so this also holds for names this loader does not know.
    const float value = values[0];
    const float variance = values[1];
    // Testing the node first lets every later branch use system without a check of its own.
    if (system == nullptr)
    {
        NodeLoader::onHandlePropTypeFloatVariance(node, parent, propertyName, values, reader);
    }
    else if (name == "life")
    {
        system->setLife(value);
        system->setLifeVar(variance);
    }
    else if (name == "startSize")
    {
        system->setStartSize(value);
        system->setStartSizeVar(variance);
    }
    else if (name == "endSize")
    {
        system->setEndSize(value);
        system->setEndSizeVar(variance);
    }
    else if (name == "startSpin")
    {
        system->setStartSpin(value);
        system->setStartSpinVar(variance);
    }
    else if (name == "endSpin")
    {
        system->setEndSpin(value);
        system->setEndSpinVar(variance);
    }
    else if (name == "angle")
    {
        system->setAngle(value);
        system->setAngleVar(variance);
    }
    else if (name == "speed")
    {
        system->setSpeed(value);
        system->setSpeedVar(variance);
    }
    else if (name == "tangentialAccel")
    {
        system->setTangentialAccel(value);
        system->setTangentialAccelVar(variance);
    }
    else if (name == "radialAccel")
    {
        system->setRadialAccel(value);
        system->setRadialAccelVar(variance);
    }
    else if (name == "startRadius")
    {
        system->setStartRadius(value);
        system->setStartRadiusVar(variance);
    }
    else if (name == "endRadius")
    {
        system->setEndRadius(value);
        system->setEndRadiusVar(variance);
    }
    else if (name == "rotatePerSecond")
    {
        system->setRotatePerSecond(value);
        system->setRotatePerSecondVar(variance);
    }
    else
    {
        // Reached by a proper emitter with a name that matched none of the pairs; the untouched
        // array goes on, not the two copies.
        NodeLoader::onHandlePropTypeFloatVariance(node, parent, propertyName, values, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeColorVariance(engine::Node* node, engine::Node* parent,
                                                             const char* propertyName,
                                                             const engine::Color4F* colors, LBReader* reader)
{
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (system != nullptr && std::strcmp(propertyName, "startColor") == 0)
    {
        // Same layout as the float pairs: element 0 is the colour and element 1 its variance, so
        // the array needs two entries. The variance is a Color4F too, with a separate spread for
        // each channel.
        system->setStartColor(colors[0]);
        system->setStartColorVar(colors[1]);
    }
    else if (system != nullptr && std::strcmp(propertyName, "endColor") == 0)
    {
        system->setEndColor(colors[0]);
        system->setEndColorVar(colors[1]);
    }
    else
    {
        NodeLoader::onHandlePropTypeColorVariance(node, parent, propertyName, colors, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                                         const char* propertyName,
                                                         const engine::BlendFunc& blendFunc, LBReader* reader)
{
    // The helper's result says whether it took the property. Only on false does the base handler
    // see it, so a blend function is not handled twice.
    if (!applyBlendFuncProperty(node, propertyName, blendFunc))
    {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeTexture(engine::Node* node, engine::Node* parent,
                                                       const char* propertyName, engine::Texture2D* texture,
                                                       LBReader* reader)
{
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (system != nullptr && std::strcmp(propertyName, "texture") == 0)
    {
        // A null texture leaves both the texture and the blending alone. It still counts as
        // handled, so the base handler is not called for it.
        if (texture != nullptr)
        {
            system->setTexture(texture);
            // Additive blending is switched on along with each texture that is set, after
            // setTexture. Keep this in mind when changing how "texture" and the blend function are
            // applied, since both calls concern the blending of the same emitter.
            system->setBlendAdditive(true);
        }
    }
    else
    {
        NodeLoader::onHandlePropTypeTexture(node, parent, propertyName, texture, reader);
    }
}

} // namespace layoutreader
