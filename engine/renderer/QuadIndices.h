#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{

// Writes the six indices (two triangles: 0 1 2, 3 2 1) of each of quadCount quads, four vertices apiece,
// into out, which holds quadCount * 6 entries. Indices wrap past vertex 65,535.
void fillQuadIndices(GLushort* out, int64_t quadCount);

// Points the position, colour and texture coordinate attributes at interleaved textured vertices
// (V3F_C4B_T2F) in the bound array buffer, from offset 0.
void setTexturedVertexPointers();

} // namespace engine
