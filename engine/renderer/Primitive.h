#pragma once

#include "engine/core/Ref.h"

#include <GLES2/gl2.h>

namespace engine
{

class IndexBuffer;
class VertexData;

// Vertex data with an optional index buffer, drawn as one GL primitive.
class Primitive : public Ref
{
public:
    // Retains both (the index buffer may be null); null without vertex data.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    ~Primitive() override;

    // Nothing without vertex data; otherwise one glDrawElements (indexed) or glDrawArrays.
    void draw();

    void setStart(int start) { _start = start; }
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }
    int getType() const { return _type; }
    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }

protected:
    Primitive();
    bool init(VertexData* verts, IndexBuffer* indices, int type);

    VertexData* _verts;
    IndexBuffer* _indices;
    int _start;
    int _count;
    int _type;
};

} // namespace engine
