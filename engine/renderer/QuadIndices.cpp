/*
 * Supplies what textured quad batches share: the index pattern that makes two triangles of four
 * vertices, and the attribute layout of the interleaved vertices.
 */
#include "engine/renderer/QuadIndices.h"

#include "engine/math/Vertex.h"
#include "engine/renderer/GLProgram.h"

#include <cstddef>

namespace engine
{

void fillQuadIndices(GLushort* out, int64_t quadCount)
{
    for (int64_t i = 0; i < quadCount; ++i, out += 6)
    {
        // Quad 2 starts at vertex 8 and gets 8 9 10, 11 10 9: both triangles share the edge
        // between the second and third vertex.
        const GLushort v = static_cast<GLushort>(i * 4);
        out[0] = v;
        out[1] = static_cast<GLushort>(v + 1);
        out[2] = static_cast<GLushort>(v + 2);
        out[3] = static_cast<GLushort>(v + 3);
        out[4] = static_cast<GLushort>(v + 2);
        out[5] = static_cast<GLushort>(v + 1);
    }
}

void setTexturedVertexPointers()
{
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

} // namespace engine
