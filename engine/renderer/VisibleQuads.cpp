#include "engine/renderer/VisibleQuads.h"

#include "engine/math/Vertex.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine
{

namespace
{

// Whether any pixel of the quad can show: not when its corners all lie beyond one side of the clip volume
// (with room to spare for the driver's own rounding), nor when they all coincide. A corner at or behind
// the eye keeps the quad, as GL clips it there.
bool canShow(const V3F_C4B_T2F_Quad& quad, const float* m)
{
    const Vec3* corners[4] = {&quad.bl.vertices, &quad.br.vertices, &quad.tl.vertices, &quad.tr.vertices};
    if (*corners[0] == *corners[1] && *corners[0] == *corners[2] && *corners[0] == *corners[3])
    {
        return false;
    }
    constexpr float kSpare = 1.001f;
    int beyond[4] = {0, 0, 0, 0};
    for (const Vec3* p : corners)
    {
        const float x = m[0] * p->x + m[4] * p->y + m[8] * p->z + m[12];
        const float y = m[1] * p->x + m[5] * p->y + m[9] * p->z + m[13];
        const float w = m[3] * p->x + m[7] * p->y + m[11] * p->z + m[15];
        if (!(w > 0.0f))
        {
            return true;
        }
        const float edge = w * kSpare;
        beyond[0] += x > edge;
        beyond[1] += x < -edge;
        beyond[2] += y > edge;
        beyond[3] += y < -edge;
    }
    return beyond[0] < 4 && beyond[1] < 4 && beyond[2] < 4 && beyond[3] < 4;
}

} // namespace

VisibleQuads::~VisibleQuads()
{
    if (_indexBuffer != 0)
    {
        glDeleteBuffers(1, &_indexBuffer);
    }
}

void VisibleQuads::draw(TextureAtlas& atlas, const Mat4& modelViewProjection)
{
    if (atlas.getTotalQuads() > TextureAtlas::kMaxDrawableQuads)
    {
        atlas.drawQuads();
        return;
    }
    if (!_listKnown || &atlas != _atlas || atlas.getVersion() != _atlasVersion ||
        !(modelViewProjection == _matrix))
    {
        findList(atlas, modelViewProjection);
    }
    atlas.drawIndexedQuads(_indexBuffer, _indices.data(), static_cast<ssize_t>(_indices.size()));
}

void VisibleQuads::findList(const TextureAtlas& atlas, const Mat4& modelViewProjection)
{
    _atlas = &atlas;
    _atlasVersion = atlas.getVersion();
    _matrix = modelViewProjection;
    _listKnown = true;
    const V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    const ssize_t total = atlas.getTotalQuads();
    _indices.clear();
    _indices.reserve(static_cast<size_t>(total) * 6);
    for (ssize_t q = 0; q < total; ++q)
    {
        if ((static_cast<size_t>(q) < _covered.size() && _covered[static_cast<size_t>(q)] != 0) ||
            !canShow(quads[q], modelViewProjection.m))
        {
            continue;
        }
        const auto first = static_cast<GLushort>(q * 4);
        const GLushort six[6] = {first,
                                 static_cast<GLushort>(first + 1),
                                 static_cast<GLushort>(first + 2),
                                 static_cast<GLushort>(first + 3),
                                 static_cast<GLushort>(first + 2),
                                 static_cast<GLushort>(first + 1)};
        _indices.insert(_indices.end(), six, six + 6);
    }
    upload();
}

void VisibleQuads::upload()
{
    if (_indices.empty())
    {
        return;
    }
    if (_indexBuffer == 0)
    {
        glGenBuffers(1, &_indexBuffer);
    }
    // Element buffer bindings belong to the bound vertex array object: none may be bound here.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    const auto bytes = static_cast<GLsizeiptr>(_indices.size() * sizeof(GLushort));
    if (_indices.size() > _bufferCapacity)
    {
        // Room for the whole atlas's list at once: a scrolling map replaces the contents, never the storage.
        _bufferCapacity = _indices.capacity();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_bufferCapacity * sizeof(GLushort)),
                     nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, _indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace engine
