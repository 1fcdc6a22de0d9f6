#pragma once

#include "engine/core/Ref.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <map>

namespace engine
{

class VertexBuffer;

// How one attribute is laid out in a vertex buffer.
struct VertexStreamAttribute
{
    bool normalize = false;
    int offset = 0;
    int semantic = 0;
    int type = 0;
    int size = 0;
};

// Vertex attributes by location, each read from a vertex buffer.
class VertexData : public Ref
{
public:
    static VertexData* create();

    ~VertexData() override;

    // Replaces any stream of that location; the buffer is retained.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    VertexBuffer* getStreamBuffer(int semantic) const;
    std::size_t getVertexStreamCount() const { return _vertexStreams.size(); }

    // Enables exactly these attribute arrays and points each at its buffer.
    void use();

protected:
    VertexData() = default;

    struct BufferAttribute
    {
        VertexBuffer* buffer;
        VertexStreamAttribute stream;
    };
    std::map<int, BufferAttribute> _vertexStreams;
};

} // namespace engine
