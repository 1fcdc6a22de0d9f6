#pragma once

#include "engine/math/Mat4.h"
#include "engine/renderer/ClipWindow.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace engine
{

class TextureAtlas;

// Puts the indices into the element buffer (made on first use), whose room grows with the list and is
// otherwise reused. Binds no vertex array object and leaves no element buffer bound.
void uploadIndices(GLuint& buffer, size_t& capacity, const std::vector<GLushort>& indices);

// The quads of a texture atlas that one batch hands the driver: those that can reach the clip volume, less
// those their owner marks as covered (painted over later, pixel for pixel), as one list of indices in the
// atlas's order, drawn with one call. On a software rasterizer every quad handed over costs its set-up even
// when it lands outside the window, and every covered one its pixels. The list is found again only when
// the matrix, the atlas's quads or the marks change; in a frame drawn in part each box draws those of the
// list that reach it.
class VisibleQuads
{
public:
    VisibleQuads() = default;
    ~VisibleQuads();
    VisibleQuads(const VisibleQuads&) = delete;
    VisibleQuads& operator=(const VisibleQuads&) = delete;

    // One mark per atlas index, non-zero for a covered quad (missing marks count as zero). Changes are seen
    // once coveredChanged() is called.
    std::vector<uint8_t>& covered() { return _covered; }
    void coveredChanged() { _listKnown = false; }

    // With the program, blending and texture set: draws the visible quads of the atlas, which the matrix
    // takes to clip space, that reach the window. An atlas beyond the drawable size is handed to its own
    // draw, which refuses it.
    void draw(TextureAtlas& atlas, const Mat4& modelViewProjection, const ClipWindow& window = ClipWindow());

    // The quads of the last draw's list.
    int64_t getListedQuads() const { return static_cast<int64_t>(_indices.size() / 6); }

private:
    void findList(const TextureAtlas& atlas, const Mat4& modelViewProjection);

    std::vector<uint8_t> _covered;
    std::vector<GLushort> _indices;
    // Where each listed quad lands.
    std::vector<DeviceBox> _boxes;
    GLuint _indexBuffer = 0;
    // Indices the buffer has room for.
    size_t _bufferCapacity = 0;
    // The part of the list a box draws, in a buffer of its own.
    std::vector<GLushort> _boxIndices;
    GLuint _boxBuffer = 0;
    size_t _boxCapacity = 0;
    bool _listKnown = false;
    const TextureAtlas* _atlas = nullptr;
    uint32_t _atlasVersion = 0;
    Mat4 _matrix;
};

} // namespace engine
