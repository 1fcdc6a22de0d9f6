/*
 * Wraps GL vertex and index buffers whose size is fixed at creation. create allocates the storage
 * without contents, and the update methods then copy ranges into it, refusing those that do not
 * fit. Each object owns its GL name and deletes it with itself, and each call leaves its buffer
 * target bound to 0.
 */
#include "engine/renderer/VertexIndexBuffer.h"

#include <new>

namespace engine
{

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage)
{
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer();
    if (buffer != nullptr && buffer->init(sizePerVertex, vertexNumber, usage))
    {
        buffer->autorelease();
        return buffer;
    }
    // Reached with null or with a buffer whose init refused its sizes; its name is still 0 then,
    // so the destructor makes no GL call.
    delete buffer;
    return nullptr;
}

VertexBuffer::VertexBuffer() : _vbo(0), _sizePerVertex(0), _vertexNumber(0) {}

VertexBuffer::~VertexBuffer()
{
    if (_vbo != 0)
    {
        glDeleteBuffers(1, &_vbo);
    }
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage)
{
    if (sizePerVertex <= 0 || vertexNumber <= 0)
    {
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // A null pointer reserves the storage with undefined contents until updateVertices fills it.
    // The cast widens before the multiplication.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexNumber, nullptr, usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int verticesStart)
{
    // The end may equal the vertex count: of 100 vertices, start 90 with count 10 fits and count
    // 11 is refused. Nothing is copied on refusal.
    if (verts == nullptr || count <= 0 || verticesStart < 0 || verticesStart + count > _vertexNumber)
    {
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Vertex positions become byte offsets: start 10 at 24 bytes per vertex writes from byte 240.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(verticesStart) * _sizePerVertex,
                    static_cast<GLsizeiptr>(count) * _sizePerVertex, verts);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage)
{
    IndexBuffer* buffer = new (std::nothrow) IndexBuffer();
    if (buffer != nullptr && buffer->init(type, number, usage))
    {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

IndexBuffer::IndexBuffer() : _vbo(0), _type(IndexType::INDEX_TYPE_SHORT_16), _indexNumber(0) {}

IndexBuffer::~IndexBuffer()
{
    if (_vbo != 0)
    {
        glDeleteBuffers(1, &_vbo);
    }
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage)
{
    if (number <= 0)
    {
        return false;
    }
    // Set before the allocation because getSizePerIndex reads it: 300 indices take 600 bytes as
    // 16-bit and 1,200 as 32-bit.
    _type = type;
    _indexNumber = number;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSizePerIndex()) * number, nullptr,
                 usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int startIndex)
{
    // Start and count are in indices, not bytes, and the range must lie wholly inside the buffer.
    if (indices == nullptr || count <= 0 || startIndex < 0 || startIndex + count > _indexNumber)
    {
        return false;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    // The source must already hold indices of this buffer's width; no conversion takes place.
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(startIndex) * getSizePerIndex(),
                    static_cast<GLsizeiptr>(count) * getSizePerIndex(), indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

} // namespace engine
