#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstdint>
#include <cstring>

namespace engine
{

// Texture coordinates; v grows downwards.
struct Tex2F
{
    GLfloat u, v;

    constexpr Tex2F() : u(0.0f), v(0.0f) {}
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// Uploaded as it lies in memory: stride 24, position at 0, colour at 12, texture coordinates at 16.
struct TexturedVertex
{
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Drawn as the triangles (tl, bl, tr) and (br, tr, bl): indices 0, 1, 2, 3, 2, 1.
struct TexturedQuad
{
    TexturedVertex tl;
    TexturedVertex bl;
    TexturedVertex tr;
    TexturedVertex br;
};

// Two-dimensional vertex: stride 20, position at 0, colour at 8, texture coordinates at 12.
struct TexturedVertex2D
{
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// The renderer's names for the same records.
using V3F_C4B_T2F = TexturedVertex;
using V3F_C4B_T2F_Quad = TexturedQuad;
using V2F_C4B_T2F = TexturedVertex2D;

static_assert(sizeof(TexturedVertex) == 24, "vertex layout is uploaded byte for byte");
static_assert(sizeof(TexturedQuad) == 96, "quad layout is uploaded byte for byte");
static_assert(sizeof(TexturedVertex2D) == 20, "vertex layout is uploaded byte for byte");

// The four colour bytes of a vertex as one word. Words of many vertices ANDed together stay all ones
// (0xffffffff) exactly when every vertex is opaque white, whose colour draws the texels as they are.
inline uint32_t colourBits(const TexturedVertex& vertex)
{
    uint32_t word;
    std::memcpy(&word, &vertex.colors, sizeof(word));
    return word;
}

// The words of a quad's four corners ANDed together.
inline uint32_t colourBits(const TexturedQuad& quad)
{
    return colourBits(quad.tl) & colourBits(quad.bl) & colourBits(quad.tr) & colourBits(quad.br);
}

inline bool isOpaqueWhite(const TexturedQuad& quad)
{
    return colourBits(quad) == ~uint32_t{0};
}

// Every corner at full alpha, whatever its colour.
inline bool hasOpaqueCorners(const TexturedQuad& quad)
{
    return (quad.tl.colors.a & quad.bl.colors.a & quad.tr.colors.a & quad.br.colors.a) == 255;
}

} // namespace engine
