#pragma once

#include "engine/math/Color.h"

namespace engine
{

class GLProgram;
class Texture2D;

// What decides the state a node's draw is made in, as the node holds it.
struct DrawDescription
{
    GLProgram* program = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* texture = nullptr;
    // Every vertex is opaque white: nothing tinted or faded.
    bool white = false;
    // Every sample is at full alpha: the vertices' and the texels' under them.
    bool opaque = false;
};

// The program, blending and texture a draw is made in. A software rasterizer builds machine code for each
// (and for the texture's format, filtering and which of its sides are powers of two) at its first draw.
struct DrawState
{
    GLProgram* program = nullptr;
    BlendFunc blend = BlendFunc::DISABLE;
    Texture2D* texture = nullptr;

    bool operator==(const DrawState& o) const
    {
        return program == o.program && blend == o.blend && texture == o.texture;
    }
};

// Blending samples at full alpha with these functions yields the source: it changes nothing, and costs a
// software rasterizer dearly, so such draws are made without. Other functions are kept.
inline BlendFunc blendOfOpaqueDraw(const BlendFunc& blend)
{
    return blend == BlendFunc::ALPHA_PREMULTIPLIED || blend == BlendFunc::ALPHA_NON_PREMULTIPLIED
               ? BlendFunc::DISABLE
               : blend;
}

} // namespace engine
