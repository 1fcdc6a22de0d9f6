/*
 * Turns each live particle into a textured square and queues the squares as one draw command.
 * Particle records, quads and indices are arrays that share one capacity: initialisation allocates
 * them, and raising the capacity past the allocation enlarges them together. The order is fixed:
 * arrays first, then indices, then the GL buffers, which are filled from those arrays. An update
 * writes colours and corners into the quad at `_particleIdx`, postStep copies the written quads to
 * the vertex buffer, and draw passes the array itself to the quad command. Texture coordinates are
 * written apart from this, when the texture or the allocation changes, and stay in place between
 * updates.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;

// Colour components are not clamped while they move, so a byte is made safely of whatever they hold.
inline GLubyte toByte(float v)
{
    v *= 255.0f;
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0 and never reaches the cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    // The cast truncates: 0.5 becomes 127.5 and then 127. The two tests above keep the value in
    // the range where converting a float to a byte is defined.
    return static_cast<GLubyte>(v);
}

// Shared tail of the create functions: runs `init` on the new object and hands it to the
// autorelease pool only on success. A failed object is deleted at once and the caller gets null; a
// null `system` from the nothrow new takes the same path, as deleting null does nothing.
template <class F> ParticleSystemQuad* makeSystem(ParticleSystemQuad* system, F init)
{
    if (system && init(system))
    {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

} // namespace

ParticleSystemQuad* ParticleSystemQuad::create()
{
    return makeSystem(new (std::nothrow) ParticleSystemQuad(),
                      [](ParticleSystemQuad* s) { return s->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile)
{
    return makeSystem(new (std::nothrow) ParticleSystemQuad(),
                      [&](ParticleSystemQuad* s) { return s->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    return makeSystem(new (std::nothrow) ParticleSystemQuad(),
                      [&](ParticleSystemQuad* s) { return s->initWithTotalParticles(numberOfParticles); });
}

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad()
{
    if (!_batchNode)
        freeBuffers();
    if (_fallbackTexture)
        _fallbackTexture->release();
}

// Frees the arrays and GL objects and zeroes every pointer and name, so a second call finds
// nothing left to free.
void ParticleSystemQuad::freeBuffers()
{
    std::free(_quads);
    _quads = nullptr;
    std::free(_indices);
    _indices = nullptr;
    // One non-zero name is enough to delete both, because glDeleteBuffers ignores zeros.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0)
    {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_VAOname != 0)
    {
        if (glext::deleteVertexArrays)
            glext::deleteVertexArrays(1, &_VAOname);
        _VAOname = 0;
        GL::bindVAO(0);
    }
}

// The base call comes first because it sets `_totalParticles`, which sizes everything after it.
// The indices must be filled before the buffers are set up, since they are uploaded there once as
// static data.
bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
        return false;
    if (!allocMemory())
        return false;
    initIndices();
    _usesVAO = glext::useVertexArrayObjects();
    if (_usesVAO)
        setupVBOandVAO();
    else
        setupVBO();
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// Replaces both arrays with zeroed ones for `_totalParticles` quads. A capacity of 0 succeeds with
// both pointers null, which is why the drawing, upload and texture coordinate code tests `_quads`.
// On failure neither array is kept, so the two are always present or absent together.
bool ParticleSystemQuad::allocMemory()
{
    std::free(_quads);
    _quads = nullptr;
    std::free(_indices);
    _indices = nullptr;
    const size_t count = static_cast<size_t>(_totalParticles);
    if (count == 0)
        return true;
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<GLushort*>(std::calloc(count * 6, sizeof(GLushort)));
    if (!_quads || !_indices)
    {
        log("ParticleSystemQuad: not enough memory for %d quads", _totalParticles);
        std::free(_quads);
        _quads = nullptr;
        std::free(_indices);
        _indices = nullptr;
        return false;
    }
    return true;
}

void ParticleSystemQuad::initIndices()
{
    // Each quad has 4 vertices and 6 indices, two triangles sharing the edge between vertices 1
    // and 2. Quad 2 gets 8, 9, 10 and 11, 10, 9. The last quad allowed by MAX_PARTICLES, number
    // 16383, starts at 65532 and ends at 65535, the largest value a GLushort holds.
    for (int i = 0; i < _totalParticles; ++i)
    {
        const int i6 = i * 6;
        const GLushort i4 = static_cast<GLushort>(i * 4);
        _indices[i6 + 0] = i4;
        _indices[i6 + 1] = static_cast<GLushort>(i4 + 1);
        _indices[i6 + 2] = static_cast<GLushort>(i4 + 2);
        _indices[i6 + 3] = static_cast<GLushort>(i4 + 3);
        _indices[i6 + 4] = static_cast<GLushort>(i4 + 2);
        _indices[i6 + 5] = static_cast<GLushort>(i4 + 1);
    }
}

// Rebuilds the buffers at the current capacity and records the vertex layout in a vertex array
// object. Old names are deleted first, so it can be called again after the arrays grow.
void ParticleSystemQuad::setupVBOandVAO()
{
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0)
    {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_VAOname != 0 && glext::deleteVertexArrays)
    {
        glext::deleteVertexArrays(1, &_VAOname);
        _VAOname = 0;
    }
    // The entry points are function pointers that may be null; without them plain buffers are made
    // and `_VAOname` is not generated.
    if (!glext::genVertexArrays)
    {
        setupVBO();
        return;
    }

    glext::genVertexArrays(1, &_VAOname);
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads,
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    // Only x and y are read from the three-component position; the stride steps over z. The colour
    // bytes below are normalised, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _totalParticles * 6,
                 _indices, GL_STATIC_DRAW);

    // The vertex array object is unbound before the index buffer, because the element buffer
    // binding is part of its state: clearing it first would erase the binding just recorded.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setupVBO()
{
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0)
    {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _totalParticles * 6,
                 _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Uploads just the first `_particleIdx` quads, those written by the last update; what lies behind
// them in the buffer is stale. The buffer keeps its size, so `_particleIdx` must not exceed the
// capacity it was created with.
void ParticleSystemQuad::postStep()
{
    if (_buffersVBO[0] == 0 || !_quads)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _particleIdx,
                    _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Growing past the allocation resizes all three arrays, clears them and rebuilds the buffers;
// otherwise only the limit changes and the memory is kept for later. Both paths recompute the
// emission rate and restart the system, so a rate set earlier is lost.
void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    if (totalParticles < 0 || totalParticles > MAX_PARTICLES)
    {
        log("ParticleSystemQuad: a capacity of %d particles is refused (0 to %d)", totalParticles,
            MAX_PARTICLES);
        return;
    }
    if (totalParticles > _allocatedParticles)
    {
        const size_t count = static_cast<size_t>(totalParticles);
        // Each result is stored as soon as its realloc succeeds, because the old block is then
        // gone, while a failed realloc leaves its old block valid. If one of the three fails, some
        // arrays are larger than needed, but `_allocatedParticles` still holds for all of them.
        auto* particles = static_cast<Particle*>(std::realloc(_particles, count * sizeof(Particle)));
        if (particles)
            _particles = particles;
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, count * sizeof(V3F_C4B_T2F_Quad)));
        if (quads)
            _quads = quads;
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, count * 6 * sizeof(GLushort)));
        if (indices)
            _indices = indices;
        if (!particles || !quads || !indices)
        {
            log("ParticleSystemQuad: not enough memory for %d particles", totalParticles);
            return;
        }
        // Clears the old records as well as the added ones, so particles alive before the growth
        // are dropped. The quads lose their texture coordinates too, hence the updateTexCoords
        // call below.
        std::memset(static_cast<void*>(_particles), 0, count * sizeof(Particle));
        std::memset(static_cast<void*>(_quads), 0, count * sizeof(V3F_C4B_T2F_Quad));
        std::memset(_indices, 0, count * 6 * sizeof(GLushort));
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        if (_batchNode)
        {
            for (int i = 0; i < _totalParticles; ++i)
                _particles[i].atlasIndex = i;
        }
        initIndices();
        if (_usesVAO)
            setupVBOandVAO();
        else
            setupVBO();
        updateTexCoords();
    }
    else
    {
        _totalParticles = totalParticles;
    }
    // The rate that keeps a full system full: 300 particles living 3 seconds need 100 per second.
    // It uses the life set at this moment; a later setLife does not adjust it.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (batchNode)
    {
        log("ParticleSystemQuad: particle batch nodes are not supported; the system keeps drawing itself");
        return;
    }
    ParticleSystem::setBatchNode(nullptr);
}

// Uses the whole texture. The content size is in points, which initTexCoordsWithRect turns back
// into pixels.
void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    if (!texture)
    {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    // The base setter is skipped when the GL name is unchanged, so choosing another part of the
    // same texture only rewrites the coordinates.
    if (!_texture || !texture || texture->getName() != _texture->getName())
        ParticleSystem::setTexture(texture);
    if (texture)
        initTexCoordsWithRect(rect);
}

// Writes the same rectangle, given in points, into every quad up to the capacity. With a scale
// factor of 2 and a texture 64 pixels wide, a rectangle from x 8 and 16 wide becomes 16 and 32
// pixels, so left is 0.25 and right 0.75. Without a texture or quads it does nothing; setting a
// texture later writes them.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    if (!_texture || !_quads)
        return;
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    const float wide = static_cast<float>(_texture->getPixelsWide());
    const float high = static_cast<float>(_texture->getPixelsHigh());
    if (wide <= 0 || high <= 0)
        return;
    // `top` is the smaller v value, because the rectangle's y runs downwards in the image; the
    // upper corners take it so that the picture stands upright.
    const float left = rect.origin.x / wide;
    const float top = rect.origin.y / high;
    const float right = left + rect.size.width / wide;
    const float bottom = top + rect.size.height / high;
    for (int i = 0; i < _totalParticles; ++i)
    {
        V3F_C4B_T2F_Quad& quad = _quads[i];
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
    }
}

void ParticleSystemQuad::updateTexCoords()
{
    if (!_texture)
        return;
    const Size size = _texture->getContentSize();
    initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
}

// Fills the quad at `_particleIdx`, which the caller must keep below the allocated count, as it is
// not checked here. Texture coordinates are left alone.
void ParticleSystemQuad::updateQuadWithParticle(Particle* particle, const Vec2& newPosition)
{
    V3F_C4B_T2F_Quad& quad = _quads[_particleIdx];

    const Color4F& c = particle->color;
    Color4B color;
    // With premultiplied colours alpha is multiplied in before the conversion to bytes: red 1 at
    // alpha 0.5 is stored as 127.
    if (_opacityModifyRGB)
        color = Color4B(toByte(c.r * c.a), toByte(c.g * c.a), toByte(c.b * c.a), toByte(c.a));
    else
        color = Color4B(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;

    const float h = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0)
    {
        // Positive rotation turns clockwise, as nodes do.
        const float cr = std::cos(particle->rotation * kDegreesToRadians);
        // The negated angle makes the turn clockwise. At 90 degrees cr is 0 and sr is -1, so the
        // top left corner (-h, h) moves to (h, h), the top right.
        const float sr = std::sin(-particle->rotation * kDegreesToRadians);
        auto corner = [&](float px, float py)
        { return Vec3(x + px * cr - py * sr, y + px * sr + py * cr, 0); };
        quad.bl.vertices = corner(-h, -h);
        quad.br.vertices = corner(h, -h);
        quad.tr.vertices = corner(h, h);
        quad.tl.vertices = corner(-h, h);
    }
    else
    {
        quad.bl.vertices = Vec3(x - h, y - h, 0);
        quad.br.vertices = Vec3(x + h, y - h, 0);
        quad.tl.vertices = Vec3(x - h, y + h, 0);
        quad.tr.vertices = Vec3(x + h, y + h, 0);
    }
}

// Gives untextured particles a white texture, so that their own colour shows. It is looked up or
// created on first need and then kept; on failure the result is 0 and the next call tries again.
GLuint ParticleSystemQuad::fallbackTextureName()
{
    if (!_fallbackTexture)
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        if (!cache)
            return 0;
        Texture2D* white = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
        if (!white)
        {
            // 2 by 2 pixels of 4 bytes each, all opaque white.
            static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            auto* image = new (std::nothrow) Image();
            if (image && image->initWithRawData(kWhite, sizeof(kWhite), 2, 2, 8, false))
                white = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
            if (image)
                image->release();
        }
        if (!white)
            return 0;
        // Holds a reference of its own, released in the destructor, so the texture outlives its
        // removal from the cache.
        white->retain();
        _fallbackTexture = white;
    }
    return _fallbackTexture->getName();
}

// Adds nothing when the last update wrote no quads. The command is a member whose address goes to
// the renderer, so the node must stay alive until the renderer has processed it.
void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (_particleIdx <= 0 || !_quads)
        return;
    const GLuint textureName = _texture ? _texture->getName() : fallbackTextureName();
    _quadCommand.init(_globalZOrder, textureName, getGLProgramState(), _blendFunc, _quads, _particleIdx,
                      transform);
    renderer->addCommand(&_quadCommand);
}

std::string ParticleSystemQuad::getDescription() const
{
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                               _totalParticles);
}

} // namespace engine
