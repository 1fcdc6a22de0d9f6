#pragma once

#include "engine/core/Ref.h"

#include <GLES2/gl2.h>

namespace engine
{

// A GL vertex buffer of a fixed vertex size and count.
class VertexBuffer : public Ref
{
public:
    // A new autoreleased buffer, or null.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

    ~VertexBuffer() override;

    // Copies vertices [verticesStart, verticesStart + count) in; false when they fall outside.
    bool updateVertices(const void* verts, int count, int verticesStart);

    GLuint getVBO() const { return _vbo; }
    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }

protected:
    VertexBuffer();
    bool init(int sizePerVertex, int vertexNumber, GLenum usage);

    GLuint _vbo;
    int _sizePerVertex;
    int _vertexNumber;
};

// A GL index buffer of 16-bit (type 0) or 32-bit (type 1) indices.
class IndexBuffer : public Ref
{
public:
    enum class IndexType
    {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

    ~IndexBuffer() override;

    bool updateIndices(const void* indices, int count, int startIndex);

    GLuint getVBO() const { return _vbo; }
    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }

protected:
    IndexBuffer();
    bool init(IndexType type, int number, GLenum usage);

    GLuint _vbo;
    IndexType _type;
    int _indexNumber;
};

} // namespace engine
