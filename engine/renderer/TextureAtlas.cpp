/*
 * Keeps an array of textured quads in main memory with a matching list of triangle indices,
 * mirrors both in GL buffers and draws runs of quads with one call. Edits touch only the array,
 * raise _dirty and move the version; the next draw uploads the quads in use and lowers _dirty
 * again. The indices depend on the capacity alone, so they are rebuilt only when the arrays are
 * made or resized. The cached answers about bounds, opacity and whiteness lean on the same version
 * and flag, so an edit that skips them leaves those answers stale.
 */
#include "engine/renderer/TextureAtlas.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadIndices.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/WorkCounter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

// Returns an autoreleased atlas, which the caller must retain to keep, or null when the capacity
// is negative or memory runs out.
TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (atlas != nullptr && atlas->initWithTexture(texture, capacity))
    {
        atlas->autorelease();
        return atlas;
    }
    // Also reached with a null atlas, where delete does nothing. After a failed init the
    // destructor finds only null pointers and zero names, so a half-made atlas can be destroyed.
    delete atlas;
    return nullptr;
}

TextureAtlas::TextureAtlas()
    : _indices(nullptr), _VAOname(0), _buffersVBO{0, 0}, _dirty(false), _totalQuads(0), _capacity(0),
      _texture(nullptr), _quads(nullptr), _usesVAO(false)
{
}

TextureAtlas::~TextureAtlas()
{
    freeArrays();
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0)
    {
        // The two names are generated together, so they are deleted together.
        glDeleteBuffers(2, _buffersVBO);
    }
    if (_usesVAO && _VAOname != 0)
    {
        glext::deleteVertexArrays(1, &_VAOname);
        GL::bindVAO(0);
    }
    if (_texture != nullptr)
    {
        _texture->release();
    }
}

// Gives the atlas a version no other atlas has been given, until the 32-bit count wraps.
// getQuadBounds compares it with the version it last measured.
void TextureAtlas::changed()
{
    // Drawn from one count: an atlas made where a released one lay never repeats its version.
    static uint32_t s_lastVersion = 0;
    _version = ++s_lastVersion;
}

// Uses free because the arrays come from calloc and realloc. Nulling the pointers lets the failure
// paths call this and the destructor call it again without harm.
void TextureAtlas::freeArrays()
{
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

// Can run again on an atlas already in use: the old texture and arrays are let go, and existing GL
// names are reused. If memory runs out it drops the texture too and leaves a capacity of 0.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (capacity < 0)
    {
        log("TextureAtlas: negative capacity %lld", static_cast<long long>(capacity));
        return false;
    }
    _totalQuads = 0;
    _capacity = capacity;
    if (texture != nullptr)
    {
        // Retained before the old one is released, so passing the texture already held cannot
        // destroy it in between.
        texture->retain();
    }
    if (_texture != nullptr)
    {
        _texture->release();
    }
    _texture = texture;

    freeArrays();
    const size_t count = static_cast<size_t>(capacity);
    // At least one element is requested, because calloc may return null for a size of zero and
    // that would be taken for a failure. A capacity of 10 gives 10 quads and 60 indices; a
    // capacity of 0 gives one unused element in each array.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count > 0 ? count : 1, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<GLushort*>(std::calloc(count > 0 ? count * 6 : 1, sizeof(GLushort)));
    if (_quads == nullptr || _indices == nullptr)
    {
        freeArrays();
        if (_texture != nullptr)
        {
            _texture->release();
            _texture = nullptr;
        }
        _capacity = 0;
        return false;
    }

    setupIndices();
    _usesVAO = glext::useVertexArrayObjects();
    if (_usesVAO)
    {
        setupVBOAndVAO();
    }
    else
    {
        setupVBO();
    }
    _dirty = true;
    changed();
    return true;
}

// The quads stay as they are, so _dirty is left alone and nothing is uploaded again; only the
// version moves.
void TextureAtlas::setTexture(Texture2D* texture)
{
    if (texture != nullptr)
    {
        texture->retain();
    }
    if (_texture != nullptr)
    {
        _texture->release();
    }
    _texture = texture;
    changed();
}

void TextureAtlas::setupIndices()
{
    // Indices wrap past vertex 65,535; such quads are never drawn (see drawNumberOfQuads).
    fillQuadIndices(_indices, _capacity);
}

void TextureAtlas::setupVBOAndVAO()
{
    if (_VAOname == 0)
    {
        glext::genVertexArrays(1, &_VAOname);
    }
    // Bound first, so that the enabled attributes, the vertex pointers and the element buffer set
    // below are recorded in this vertex array object and need not be set again for each draw.
    GL::bindVAO(_VAOname);
    if (_buffersVBO[0] == 0)
    {
        glGenBuffers(2, _buffersVBO);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _capacity), _quads,
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setTexturedVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * _capacity), _indices,
                 GL_STATIC_DRAW);
    // Must come before the element buffer is unbound: that binding is part of the bound vertex
    // array object, which would otherwise lose its index list.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO()
{
    if (_buffersVBO[0] == 0)
    {
        glGenBuffers(2, _buffersVBO);
    }
    mapBuffers();
}

void TextureAtlas::mapBuffers()
{
    // With no vertex array object bound, the element buffer bindings below cannot alter one. Both
    // buffers are sized for the full capacity, which lets drawElements later replace just the
    // front part of the vertices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _capacity), _quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * _capacity), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The index may lie past the quads in use, up to the capacity. With 2 in use, writing index 5
// makes it 6, and slots 2 to 4 then count as in use with whatever they hold.
void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (quad == nullptr || index < 0 || index >= _capacity)
    {
        log("TextureAtlas: updateQuad index %lld outside capacity %lld", static_cast<long long>(index),
            static_cast<long long>(_capacity));
        return;
    }
    if (index + 1 > _totalQuads)
    {
        _totalQuads = index + 1;
    }
    _quads[index] = *quad;
    _dirty = true;
    changed();
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    // Unlike updateQuad, this leaves no gaps: the index may at most equal the count in use, which
    // appends, and one free slot is needed for the shift.
    if (quad == nullptr || index < 0 || index > _totalQuads || _totalQuads >= _capacity)
    {
        log("TextureAtlas: insertQuad index %lld with %lld of %lld quads in use refused",
            static_cast<long long>(index), static_cast<long long>(_totalQuads),
            static_cast<long long>(_capacity));
        return;
    }
    const ssize_t moving = _totalQuads - index;
    if (moving > 0)
    {
        // The ranges overlap, hence memmove. With 5 in use and index 2, three quads move from
        // slots 2-4 to 3-5.
        std::memmove(&_quads[index + 1], &_quads[index],
                     sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(moving));
    }
    _quads[index] = *quad;
    _totalQuads++;
    _dirty = true;
    changed();
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    if (index < 0 || index >= _totalQuads)
    {
        log("TextureAtlas: removeQuadAtIndex %lld with %lld quads in use refused",
            static_cast<long long>(index), static_cast<long long>(_totalQuads));
        return;
    }
    const ssize_t moving = _totalQuads - 1 - index;
    if (moving > 0)
    {
        // With 5 in use and index 1, slots 2-4 move down to 1-3. Slot 4 keeps its old bytes but is
        // no longer counted.
        std::memmove(&_quads[index], &_quads[index + 1],
                     sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(moving));
    }
    _totalQuads--;
    _dirty = true;
    changed();
}

// Shrinking drops the quads past the new capacity; growing keeps them all and adds zeroed slots.
// When memory runs out both arrays are freed and the atlas is left empty with a capacity of 0,
// though it keeps its texture.
bool TextureAtlas::resizeCapacity(ssize_t capacity)
{
    if (capacity < 0)
    {
        return false;
    }
    if (capacity == _capacity)
    {
        return true;
    }
    const ssize_t oldCapacity = _capacity;
    _totalQuads = std::min(_totalQuads, capacity);
    _capacity = capacity;
    changed();

    const size_t count = static_cast<size_t>(capacity);
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(
        std::realloc(_quads, (count > 0 ? count : 1) * sizeof(V3F_C4B_T2F_Quad)));
    if (quads != nullptr)
    {
        // Stored at once, since a successful realloc has already given up the old block. On
        // failure the old block is still valid and the member still points to it, so freeArrays
        // below releases the right memory either way.
        _quads = quads;
    }
    auto* indices =
        static_cast<GLushort*>(std::realloc(_indices, (count > 0 ? count * 6 : 1) * sizeof(GLushort)));
    if (indices != nullptr)
    {
        _indices = indices;
    }
    if (quads == nullptr || indices == nullptr)
    {
        freeArrays();
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }
    if (capacity > oldCapacity)
    {
        // realloc leaves the added part undefined. Growing from 4 to 10 clears 6 quads starting at
        // slot 4.
        std::memset(static_cast<void*>(&_quads[oldCapacity]), 0,
                    sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(capacity - oldCapacity));
    }
    setupIndices();
    if (_usesVAO)
    {
        setupVBOAndVAO();
    }
    else
    {
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

// Gives the smallest box around the vertices of the quads in use, in the coordinates they are
// stored in, or false with the outputs untouched when there are none. The vertices are scanned
// again only after the version has moved.
bool TextureAtlas::getQuadBounds(float low[3], float high[3])
{
    if (_quads == nullptr || _totalQuads <= 0)
        return false;
    if (!_boundsKnown || _boundsVersion != _version)
    {
        // Walks the quads as one flat run of vertices, four to a quad, so 3 quads give 12. This
        // relies on tl being the first member and on the corners lying without gaps.
        const V3F_C4B_T2F* vertices = &_quads[0].tl;
        const ssize_t count = _totalQuads * 4;
        Vec3 least = vertices[0].vertices;
        Vec3 most = least;
        for (ssize_t i = 1; i < count; ++i)
        {
            const Vec3& p = vertices[i].vertices;
            least.x = std::min(least.x, p.x);
            least.y = std::min(least.y, p.y);
            least.z = std::min(least.z, p.z);
            most.x = std::max(most.x, p.x);
            most.y = std::max(most.y, p.y);
            most.z = std::max(most.z, p.z);
        }
        _boundsLow[0] = least.x;
        _boundsLow[1] = least.y;
        _boundsLow[2] = least.z;
        _boundsHigh[0] = most.x;
        _boundsHigh[1] = most.y;
        _boundsHigh[2] = most.z;
        _boundsVersion = _version;
        _boundsKnown = true;
    }
    std::copy(_boundsLow, _boundsLow + 3, low);
    std::copy(_boundsHigh, _boundsHigh + 3, high);
    return true;
}

bool TextureAtlas::areQuadsOpaque()
{
    if (_texture == nullptr)
    {
        return false;
    }
    // While the quads are dirty each call looks again, because they may change between two calls.
    // Once a draw has cleared the flag the answer is kept until the texture's content version
    // differs.
    if (_dirty || !_opaqueKnown || _opaqueVersion != _texture->getContentVersion())
    {
        _opaque = true;
        // Stops at the first quad that is not opaque. An atlas with a texture but no quads counts
        // as opaque.
        for (ssize_t q = 0; q < _totalQuads && _opaque; ++q)
        {
            const V3F_C4B_T2F_Quad& quad = _quads[q];
            _opaque = hasOpaqueCorners(quad) && _texture->isOpaqueUnder(quad);
        }
        _opaqueKnown = true;
        _opaqueVersion = _texture->getContentVersion();
    }
    return _opaque;
}

bool TextureAtlas::areQuadsWhite()
{
    // Quads are written in place and then marked dirty, so dirty means "look again".
    if (_dirty || !_whiteKnown)
    {
        // Starts with all bits set and keeps only those set in each quad's colour bits, so a
        // single cleared bit anywhere makes the answer false. An empty atlas counts as white.
        uint32_t colours = ~0u;
        for (ssize_t q = 0; q < _totalQuads; ++q)
        {
            colours &= colourBits(_quads[q]);
        }
        _white = colours == ~0u;
        _whiteKnown = true;
    }
    return _white;
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start)
{
    if (numberOfQuads <= 0)
    {
        return;
    }
    // A range that does not fit is refused whole, not clipped. The drawable limit exists because
    // indices are 16 bits wide: 65,536 vertices at four per quad are 16,384 quads.
    if (start < 0 || start + numberOfQuads > _capacity || start + numberOfQuads > kMaxDrawableQuads)
    {
        log("TextureAtlas: cannot draw %lld quads from %lld (capacity %lld, at most %lld drawable)",
            static_cast<long long>(numberOfQuads), static_cast<long long>(start),
            static_cast<long long>(_capacity), static_cast<long long>(kMaxDrawableQuads));
        return;
    }
    // Six indices make the two triangles of a quad: 3 quads from quad 2 are 18 indices starting at
    // index 12.
    drawElements(_buffersVBO[1], _indices, start * 6, numberOfQuads * 6);
}

// Draws this atlas's vertices in the order of another index list, from its start. The buffer is
// what GL reads and the array is what the work counter reads, so both must hold the same indices.
void TextureAtlas::drawIndexedQuads(GLuint indexBuffer, const GLushort* indices, ssize_t indexCount)
{
    if (indexCount <= 0)
    {
        return;
    }
    drawElements(indexBuffer, indices, 0, indexCount);
}

void TextureAtlas::drawElements(GLuint indexBuffer, const GLushort* indices, ssize_t first, ssize_t count)
{
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _totalQuads);
    // With an element buffer bound, GL takes this argument as an offset in bytes, not an address:
    // index 12 becomes 24.
    const auto* offset = reinterpret_cast<GLvoid*>(static_cast<size_t>(first) * sizeof(GLushort));
    if (_usesVAO)
    {
        if (_dirty)
        {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            bool uploaded = false;
            if (glext::hasMapBuffer())
            {
                // Giving the buffer fresh storage lets the driver leave the old contents to draws
                // still in flight instead of waiting for them.
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _capacity),
                             nullptr, GL_DYNAMIC_DRAW);
                void* mapped = glext::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
                if (mapped != nullptr)
                {
                    std::memcpy(mapped, _quads, static_cast<size_t>(bytes));
                    glext::unmapBuffer(GL_ARRAY_BUFFER);
                    uploaded = true;
                }
            }
            // Reached when mapping is not available or returned null; the quads are then copied in
            // the ordinary way.
            if (!uploaded)
            {
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _capacity),
                             nullptr, GL_DYNAMIC_DRAW);
                glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quads);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
            // Quads changed while nobody asked are looked at again at the next question.
            _whiteKnown = false;
            _opaqueKnown = false;
        }
        GL::bindVAO(_VAOname);
        // The element buffer belongs to the vertex array object: another list is bound for this draw only.
        if (indexBuffer != _buffersVBO[1])
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, offset);
        if (indexBuffer != _buffersVBO[1])
        {
            // The element binding stays recorded in the vertex array object, so without this the
            // next plain draw would use the other list.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        }
    }
    else
    {
        // Bound even when nothing is uploaded, because the vertex pointers set below refer to the
        // buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty)
        {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quads);
            _dirty = false;
            // Quads changed while nobody asked are looked at again at the next question.
            _whiteKnown = false;
            _opaqueKnown = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setTexturedVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, offset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        // Counts indices, not distinct vertices: 3 quads add 18, not 12.
        renderer->addDrawnVertices(count);
    }
    if (WorkCounter::isCounting())
    {
        WorkCounter::countDraw(GL_TRIANGLES, {_quads, sizeof(V3F_C4B_T2F), 3}, indices,
                               static_cast<GLint>(first), static_cast<GLsizei>(count),
                               WorkCounter::getDrawTransform());
    }
}

std::string TextureAtlas::getDescription() const
{
    char text[64];
    // The fixed text and the longest int take 41 characters, so 64 leaves room for the terminator.
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

} // namespace engine
