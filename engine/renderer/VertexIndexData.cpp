/*
 * Maps attribute locations to the vertex buffers they are read from and sets up GL from that map
 * before a draw. Each entry holds one reference to its buffer, taken in setStream and given back
 * on replacement, removal or destruction. Several locations may share one buffer, each with its
 * own reference.
 */
#include "engine/renderer/VertexIndexData.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/VertexIndexBuffer.h"

#include <cstdint>
#include <new>

namespace engine
{

VertexData* VertexData::create()
{
    VertexData* data = new (std::nothrow) VertexData();
    if (data != nullptr)
    {
        data->autorelease();
    }
    return data;
}

VertexData::~VertexData()
{
    for (auto& entry : _vertexStreams)
    {
        entry.second.buffer->release();
    }
    _vertexStreams.clear();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    // Locations 0 to 15 are accepted, which also keeps the shift in use within its 32-bit mask.
    if (buffer == nullptr || stream.semantic < 0 || stream.semantic >= 16)
    {
        return false;
    }
    // Retained before the old buffer is released: when both are the same object, the release could
    // otherwise destroy it.
    buffer->retain();
    auto it = _vertexStreams.find(stream.semantic);
    if (it != _vertexStreams.end())
    {
        it->second.buffer->release();
        it->second = {buffer, stream};
    }
    else
    {
        _vertexStreams.emplace(stream.semantic, BufferAttribute{buffer, stream});
    }
    return true;
}

void VertexData::removeStream(int semantic)
{
    auto it = _vertexStreams.find(semantic);
    if (it != _vertexStreams.end())
    {
        it->second.buffer->release();
        _vertexStreams.erase(it);
    }
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const
{
    auto it = _vertexStreams.find(semantic);
    // Points into the map entry: a later setStream for this location changes what it shows, and
    // removeStream leaves it dangling.
    return it != _vertexStreams.end() ? &it->second.stream : nullptr;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const
{
    auto it = _vertexStreams.find(semantic);
    return it != _vertexStreams.end() ? it->second.buffer : nullptr;
}

void VertexData::use()
{
    uint32_t flags = 0;
    for (const auto& entry : _vertexStreams)
    {
        // One bit per location: streams at 0 and 2 give 1 | 4 = 5.
        flags |= 1u << entry.first;
    }
    GL::enableVertexAttribs(flags);
    for (const auto& entry : _vertexStreams)
    {
        const VertexStreamAttribute& stream = entry.second.stream;
        // glVertexAttribPointer records the buffer bound at that moment, so each one is bound just
        // before its attribute. The last one stays bound afterwards.
        glBindBuffer(GL_ARRAY_BUFFER, entry.second.buffer->getVBO());
        // The stride is the buffer's whole vertex size, and the pointer argument carries a byte
        // offset into the bound buffer.
        glVertexAttribPointer(static_cast<GLuint>(stream.semantic), stream.size,
                              static_cast<GLenum>(stream.type), stream.normalize ? GL_TRUE : GL_FALSE,
                              entry.second.buffer->getSizePerVertex(),
                              reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(stream.offset)));
    }
}

} // namespace engine
