#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vertex.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/ParticleSystem.h"

#include <GLES2/gl2.h>

#include <string>

namespace engine
{

// A particle system drawn as one batch of textured quads through a single quad command. Each capacity slot
// has its quad; an update writes the live particles' quads to the front of the array.
class ParticleSystemQuad : public ParticleSystem
{
public:
    // An empty system of 150 particles; set its fields and texture by hand.
    static ParticleSystemQuad* create();
    // The system described by the property list; null when it cannot be read.
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    // The texture with the rectangle (in points) of it that every particle shows.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // Sets the texture coordinates of every quad; the rectangle is in points.
    void initTexCoordsWithRect(const Rect& rect);
    // Applies the whole texture to every quad, when there is a texture.
    void updateTexCoords();
    // 4i, 4i+1, 4i+2, 4i+3, 4i+2, 4i+1 for each slot i.
    void initIndices();
    // Capacity x 96 bytes of quads and capacity x 12 bytes of indices, zeroed; false (both freed) when
    // memory runs out.
    bool allocMemory();
    void setupVBOandVAO();
    void setupVBO();

    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const GLushort* getIndices() const { return _indices; }

    // ParticleSystem
    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override;
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    // Grows the particle, quad and index storage when asked for more than is allocated. Negative or more
    // than MAX_PARTICLES: refused with a log line.
    void setTotalParticles(int totalParticles) override;
    // Null clears the texture.
    void setTexture(Texture2D* texture) override;
    bool initWithTotalParticles(int numberOfParticles) override;

    // Node
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getDescription() const override;

protected:
    ParticleSystemQuad();

    void freeBuffers();
    // The texture a system without one draws with: plain white, so the particles show their colour.
    GLuint fallbackTextureName();

    V3F_C4B_T2F_Quad* _quads = nullptr;
    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _usesVAO = false;
    Texture2D* _fallbackTexture = nullptr;
    QuadCommand _quadCommand;
};

} // namespace engine
