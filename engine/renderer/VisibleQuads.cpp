/*
 * Draws only those quads of an atlas that reach the screen, by way of a filtered index list.
 * findList builds that list with one device box per kept quad, and draw reuses it until the atlas,
 * its version or the matrix changes. A narrower clip window picks from the kept boxes on each draw
 * and uses a second index buffer, leaving the cached list intact.
 */
#include "engine/renderer/VisibleQuads.h"

#include "engine/math/Vertex.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine
{

namespace
{

// Where the quad lands: nowhere when its corners all coincide.
bool placeQuad(const V3F_C4B_T2F_Quad& quad, const Mat4& modelViewProjection, DeviceBox& box)
{
    // All four corners are projected because the matrix may rotate or skew the quad; the box grows
    // around them.
    const Vec3* corners[4] = {&quad.bl.vertices, &quad.br.vertices, &quad.tl.vertices, &quad.tr.vertices};
    if (*corners[0] == *corners[1] && *corners[0] == *corners[2] && *corners[0] == *corners[3])
    {
        return false;
    }
    for (const Vec3* p : corners)
    {
        box.add(modelViewProjection.toClip(p->x, p->y, p->z));
    }
    return true;
}

} // namespace

VisibleQuads::~VisibleQuads()
{
    // Both buffers are made on first upload, so 0 means there is nothing to delete.
    if (_indexBuffer != 0)
    {
        glDeleteBuffers(1, &_indexBuffer);
    }
    if (_boxBuffer != 0)
    {
        glDeleteBuffers(1, &_boxBuffer);
    }
}

void VisibleQuads::draw(TextureAtlas& atlas, const Mat4& modelViewProjection, const ClipWindow& window)
{
    // Beyond 16,384 quads the vertex numbers no longer fit 16-bit indices, so no list is built and
    // the atlas draws itself.
    if (atlas.getTotalQuads() > TextureAtlas::kMaxDrawableQuads)
    {
        atlas.drawQuads();
        return;
    }
    // The version is compared as well as the address, since a new atlas may take the address of a
    // destroyed one. The window is not part of the test because it is applied afterwards.
    if (!_listKnown || &atlas != _atlas || atlas.getVersion() != _atlasVersion ||
        !(modelViewProjection == _matrix))
    {
        findList(atlas, modelViewProjection);
    }
    if (window.isWhole())
    {
        atlas.drawIndexedQuads(_indexBuffer, _indices.data(), static_cast<ssize_t>(_indices.size()));
        return;
    }
    _boxIndices.clear();
    for (size_t q = 0; q < _boxes.size(); ++q)
    {
        if (window.reaches(_boxes[q]))
        {
            // Here q counts kept quads, not atlas quads: box q belongs to indices q * 6 to q * 6 +
            // 5, so box 1 copies indices 6 to 11.
            _boxIndices.insert(_boxIndices.end(), &_indices[q * 6], &_indices[q * 6] + 6);
        }
    }
    uploadIndices(_boxBuffer, _boxCapacity, _boxIndices);
    atlas.drawIndexedQuads(_boxBuffer, _boxIndices.data(), static_cast<ssize_t>(_boxIndices.size()));
}

void VisibleQuads::findList(const TextureAtlas& atlas, const Mat4& modelViewProjection)
{
    _atlas = &atlas;
    _atlasVersion = atlas.getVersion();
    _matrix = modelViewProjection;
    _listKnown = true;
    // The const reference selects the getQuads that changes nothing. The other overload would
    // raise the version just recorded, and the list would be rebuilt on every draw.
    const V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    const ssize_t total = atlas.getTotalQuads();
    _indices.clear();
    // This capacity also sizes the GL buffer in uploadIndices: 100 quads reserve at least 600
    // indices even when few are visible.
    _indices.reserve(static_cast<size_t>(total) * 6);
    _boxes.clear();
    const ClipWindow viewport;
    for (ssize_t q = 0; q < total; ++q)
    {
        DeviceBox box;
        // _covered may be shorter than the atlas, and quads past its end count as uncovered.
        // placeQuad must come before the window test because it fills the box.
        if ((static_cast<size_t>(q) < _covered.size() && _covered[static_cast<size_t>(q)] != 0) ||
            !placeQuad(quads[q], modelViewProjection, box) || !viewport.reaches(box))
        {
            continue;
        }
        // Pushed together with the six indices below; draw relies on both lists keeping the same
        // order.
        _boxes.push_back(box);
        // Fits 16 bits because draw limits the count: quad 16,383 starts at 65,532 and ends at
        // 65,535.
        const auto first = static_cast<GLushort>(q * 4);
        // Two triangles sharing an edge: quad 2 starts at vertex 8 and gives 8 9 10 and 11 10 9.
        const GLushort six[6] = {first,
                                 static_cast<GLushort>(first + 1),
                                 static_cast<GLushort>(first + 2),
                                 static_cast<GLushort>(first + 3),
                                 static_cast<GLushort>(first + 2),
                                 static_cast<GLushort>(first + 1)};
        _indices.insert(_indices.end(), six, six + 6);
    }
    uploadIndices(_indexBuffer, _bufferCapacity, _indices);
}

void uploadIndices(GLuint& buffer, size_t& capacity, const std::vector<GLushort>& indices)
{
    // An empty list leaves the buffer as it was, possibly still 0.
    if (indices.empty())
    {
        return;
    }
    if (buffer == 0)
    {
        glGenBuffers(1, &buffer);
    }
    // Element buffer bindings belong to the bound vertex array object: none may be bound here.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    const auto bytes = static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort));
    // Capacity counts indices, not bytes, and only grows; a shorter list overwrites the front and
    // the rest is left stale, outside the drawn count.
    if (indices.size() > capacity)
    {
        // Room for the whole atlas's list at once: a scrolling map replaces the contents, never the storage.
        capacity = indices.capacity();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(GLushort)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace engine
