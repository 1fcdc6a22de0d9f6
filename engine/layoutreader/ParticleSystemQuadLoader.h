/*
 * Declares the loader for particle emitters as a set of overrides on NodeLoader, one for each
 * value type the emitter's properties come in. The overrides are protected: they are reached
 * through the base class, while outside code only needs loader() to get an object to register.
 */
#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "ParticleSystemQuad" records: emitter values and their variances.
class ParticleSystemQuadLoader : public NodeLoader
{
public:
    // Autoreleased; retain it or register it to keep it.
    static ParticleSystemQuadLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    // Takes "emitterMode", where only 0 and 1 are accepted.
    void onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       int value, LBReader* reader) override;
    void onHandlePropTypePoint(engine::Node* node, engine::Node* parent, const char* propertyName,
                               const engine::Vec2& point, LBReader* reader) override;
    void onHandlePropTypeFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                               float value, LBReader* reader) override;
    // Takes "totalParticles" and ignores counts outside the allowed range.
    void onHandlePropTypeInteger(engine::Node* node, engine::Node* parent, const char* propertyName,
                                 int value, LBReader* reader) override;
    // values points to two floats, the base value and then the variance.
    void onHandlePropTypeFloatVariance(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       const float* values, LBReader* reader) override;
    // colors points to two entries, the colour and then its variance.
    void onHandlePropTypeColorVariance(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       const engine::Color4F* colors, LBReader* reader) override;
    void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                   const engine::BlendFunc& blendFunc, LBReader* reader) override;
    // Ignores a null texture.
    void onHandlePropTypeTexture(engine::Node* node, engine::Node* parent, const char* propertyName,
                                 engine::Texture2D* texture, LBReader* reader) override;
};

} // namespace layoutreader
