/*
 * Draws a range of a vertex data object, with or without an index buffer, in one GL call. It
 * retains both objects from init until its destructor, so they stay alive without the caller's own
 * references.
 */
#include "engine/renderer/Primitive.h"

#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/renderer/VertexIndexData.h"
#include "engine/renderer/WorkCounter.h"

#include <cstdint>
#include <new>

namespace engine
{

// The result is autoreleased, so a caller that keeps it must retain it. Null comes back when
// allocation fails or verts is null.
Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    Primitive* primitive = new (std::nothrow) Primitive();
    if (primitive != nullptr && primitive->init(verts, indices, type))
    {
        primitive->autorelease();
        return primitive;
    }
    delete primitive;
    return nullptr;
}

Primitive::Primitive() : _verts(nullptr), _indices(nullptr), _start(0), _count(0), _type(GL_POINTS) {}

Primitive::~Primitive()
{
    if (_verts != nullptr)
    {
        _verts->release();
    }
    if (_indices != nullptr)
    {
        _indices->release();
    }
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    // Checked before the first retain, so a failed init leaves the destructor nothing to release.
    if (verts == nullptr)
    {
        return false;
    }
    verts->retain();
    _verts = verts;
    // Indices may be null; draw then uses glDrawArrays.
    if (indices != nullptr)
    {
        indices->retain();
    }
    _indices = indices;
    _type = type;
    return true;
}

void Primitive::draw()
{
    if (_verts == nullptr)
    {
        return;
    }
    _verts->use();
    if (_indices != nullptr)
    {
        const GLenum type = _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16
                                ? GL_UNSIGNED_SHORT
                                : GL_UNSIGNED_INT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // GL takes a byte offset into the bound index buffer: a start of 6 with 2-byte indices
        // gives 12.
        const uintptr_t offset =
            static_cast<uintptr_t>(_start) * static_cast<uintptr_t>(_indices->getSizePerIndex());
        glDrawElements(static_cast<GLenum>(_type), _count, type, reinterpret_cast<GLvoid*>(offset));
    }
    else
    {
        // Here the start counts vertices, not bytes.
        glDrawArrays(static_cast<GLenum>(_type), _start, _count);
    }
    if (WorkCounter::isCounting())
    {
        // The vertices are only in GL's buffers: the draw counts, its pixels do not.
        WorkCounter::countDraw(static_cast<GLenum>(_type), {}, nullptr, _start, _count, Mat4::IDENTITY);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace engine
