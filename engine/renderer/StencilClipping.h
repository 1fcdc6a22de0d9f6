#pragma once

#include <GLES2/gl2.h>

namespace engine
{

// The stencil work of a node that clips what it draws to a shape: each such node being drawn holds one bit of
// the stencil buffer, the next free one, whichever kind of node encloses it, so nested clippers of any kind
// clip by all their shapes. It keeps the GL state found before the node's drawing and puts it back after.
//
// Call order, from the node's render commands: beginStencil, (the shape draws), beginContent, (the content
// draws), end.
class StencilClipping
{
public:
    // Takes the next free layer bit, keeps the state, and readies the shape to mark (inverted: unmark) the
    // bit. False when the nesting is beyond the stencil bits: the bit is not taken from the buffer, and the
    // shape is kept off the screen; the content is then clipped by the enclosing shapes only.
    bool beginStencil(bool inverted);
    // After the shape: the content draws only where this bit and every enclosing one are set.
    void beginContent();
    // Puts the kept state back and frees the layer.
    void end();

    // The layer taken by the last beginStencil.
    int getLayer() const { return _layer; }

    // The layer of the innermost clipper being drawn now; -1 between frames.
    static int getCurrentLayer();
    // The surface's stencil bits; -1 before the first read.
    static int getStencilBits();
    // Reads the bits now unless a read found some already; 0 when the surface has none (or no GL context yet).
    static int readStencilBits();

private:
    static void drawFullScreenQuadClearStencil();

    GLboolean _enabled = GL_FALSE;
    GLuint _writeMask = ~0u;
    GLenum _func = GL_ALWAYS;
    GLint _ref = 0;
    GLuint _valueMask = ~0u;
    GLenum _fail = GL_KEEP;
    GLenum _passDepthFail = GL_KEEP;
    GLenum _passDepthPass = GL_KEEP;
    GLboolean _depthWriteMask = GL_TRUE;
    GLboolean _colorWriteMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};

    GLuint _layerMaskWithLowerBits = 0;
    int _layer = -1;
    int _previousLayer = -1;
    bool _beyondStencilBits = false;
};

} // namespace engine
