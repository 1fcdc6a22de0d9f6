#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{
namespace GL
{

// Attribute-mask bits of enableVertexAttribs; bit n stands for vertex attribute array n.
enum
{
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Every change of the current program, blend function, 2D texture bindings, enabled attribute arrays and
// bound vertex array object goes through these, so that repeated requests cost no GL call. Code that
// changes such state behind their back must call invalidateStateCache. Main thread only.

// Forgets everything recorded (except the active texture unit) and resets the Director's matrix stacks.
void invalidateStateCache();

void useProgram(GLuint program);
void deleteProgram(GLuint program);

// {GL_ONE, GL_ZERO} switches blending off.
void blendFunc(GLenum sfactor, GLenum dfactor);
void setBlending(GLenum sfactor, GLenum dfactor);
// Whether GL blends now, as the last of these left it (GL starts without).
bool isBlending();

void bindTexture2D(GLuint textureId);
// unit 0 to 15.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void deleteTexture(GLuint textureId);

// The depth test, switched through here by everyone who switches it: asking GL (glIsEnabled) may wait for
// the driver's queue of commands. Asked of GL once after invalidateStateCache.
void setDepthTest(bool on);
bool isDepthTesting();
// The depth and stencil of the framebuffer bound now are cleared when a depth test is next switched on,
// over the whole framebuffer, instead of now: most frames of a 2D game test no depth, and a software
// rasterizer pays for every pixel cleared. Stencil is not read before then: each clipper clears its own bit.
void clearDepthBeforeItsTest();

// Does nothing unless shareable vertex array objects are supported.
void bindVAO(GLuint vaoId);
// Unbinds the VAO, then enables and disables arrays 0 to 15 to match the mask (only the changed ones).
void enableVertexAttribs(uint32_t flags);

void projectionChanged();

} // namespace GL
} // namespace engine
