/*
 * Stands between the engine and GL and remembers the last program, blend factors, textures, vertex
 * array object and enabled attributes, so that a repeated request costs no GL call. The memory is
 * shared by all callers and is right only while these states are changed through here; after raw
 * GL calls, invalidateStateCache() makes it forget. Depth testing also carries a postponed clear:
 * clearDepthBeforeItsTest() notes a framebuffer, and setDepthTest() clears it when it next
 * switches the test on.
 */
#include "engine/renderer/GLStateCache.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/WorkCounter.h"

namespace engine
{
namespace GL
{

namespace
{

constexpr int kMaxTextureUnits = 16;
constexpr int kMaxAttributes = 16;

// -1 never equals a real GL name, so the first request of each kind always reaches GL.
GLint s_currentProgram = -1;
GLint s_blendSource = -1;
GLint s_blendDest = -1;
// What GL does, unlike the factors above, which forget it when the cache is invalidated.
bool s_blending = false;
GLint s_activeTexture = -1;
GLint s_boundTextures[kMaxTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
uint32_t s_attributeFlags = 0;
GLuint s_boundVAO = 0;
// -1: not known, asked of GL when next needed.
int s_depthTest = -1;
// The framebuffer whose depth and stencil are to be cleared before the next depth test; -1 for none.
GLint s_depthClearOwed = -1;

// Clears them in that framebuffer whatever is bound, and puts back every state the clear depends on.
void clearOwedDepth()
{
    const auto owed = static_cast<GLuint>(s_depthClearOwed);
    s_depthClearOwed = -1;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Name 0 is the default framebuffer, for which glIsFramebuffer returns false, so it is let
    // through separately.
    if (owed != 0 && glIsFramebuffer(owed) == GL_FALSE)
    {
        return; // gone: a surface made again clears its new buffers itself
    }
    if (static_cast<GLuint>(bound) != owed)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, owed);
    }
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor)
    {
        // glClear is cut to the scissor box and obeys the write masks, so the test goes off and
        // the masks are opened for the whole buffer to be cleared.
        glDisable(GL_SCISSOR_TEST);
    }
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glDepthMask(GL_TRUE);
    GLbitfield buffers = GL_DEPTH_BUFFER_BIT;
    // While a clipper works its bits stay; otherwise stencil goes with depth, as the two share their words.
    const bool stencil = glIsEnabled(GL_STENCIL_TEST) == GL_FALSE;
    GLint stencilMask = 0;
    if (stencil)
    {
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
        glStencilMask(~0u);
        buffers |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(buffers);
    WorkCounter::countClear(buffers);
    if (stencil)
    {
        glStencilMask(static_cast<GLuint>(stencilMask));
    }
    glDepthMask(depthMask);
    if (scissor)
    {
        glEnable(GL_SCISSOR_TEST);
    }
    if (static_cast<GLuint>(bound) != owed)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
}

} // namespace

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
    // The mask and the vertex array object have no value for unknown: 0 stands for no arrays
    // enabled and no object bound, so GL has to be in that state here.
    s_attributeFlags = 0;
    s_currentProgram = -1;
    for (GLint& texture : s_boundTextures)
    {
        texture = -1;
    }
    s_blendSource = -1;
    s_blendDest = -1;
    s_boundVAO = 0;
    s_depthTest = -1;
}

void useProgram(GLuint program)
{
    if (static_cast<GLint>(program) != s_currentProgram)
    {
        s_currentProgram = static_cast<GLint>(program);
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program)
{
    if (static_cast<GLint>(program) == s_currentProgram)
    {
        // GL may give the freed name to a new program, and useProgram() would then take it for the
        // current one and skip glUseProgram.
        s_currentProgram = -1;
    }
    glDeleteProgram(program);
}

void setBlending(GLenum sfactor, GLenum dfactor)
{
    // Source times one plus destination times zero is just the source, so that pair switches
    // blending off; GL_ONE with GL_ONE_MINUS_SRC_ALPHA, for instance, keeps it on.
    s_blending = sfactor != GL_ONE || dfactor != GL_ZERO;
    if (!s_blending)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

bool isBlending()
{
    return s_blending;
}

void setDepthTest(bool on)
{
    // The unknown value -1 equals neither 0 nor 1, so the first call after an invalidation always
    // reaches GL.
    if (s_depthTest == (on ? 1 : 0))
    {
        return;
    }
    s_depthTest = on ? 1 : 0;
    if (on)
    {
        if (s_depthClearOwed >= 0)
        {
            clearOwedDepth();
        }
        glEnable(GL_DEPTH_TEST);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
}

void clearDepthBeforeItsTest()
{
    // The name is taken now because another framebuffer may be bound by the time the clear is
    // carried out.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    s_depthClearOwed = bound;
}

bool isDepthTesting()
{
    if (s_depthTest < 0)
    {
        s_depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE ? 1 : 0;
    }
    return s_depthTest == 1;
}

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (static_cast<GLint>(sfactor) != s_blendSource || static_cast<GLint>(dfactor) != s_blendDest)
    {
        s_blendSource = static_cast<GLint>(sfactor);
        s_blendDest = static_cast<GLint>(dfactor);
        setBlending(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    // Keeps the index inside s_boundTextures: units 0 to 15 are served, and a request for unit 16
    // or above is ignored.
    if (textureUnit >= static_cast<GLuint>(kMaxTextureUnits))
    {
        return;
    }
    if (s_boundTextures[textureUnit] == static_cast<GLint>(textureId))
    {
        return;
    }
    s_boundTextures[textureUnit] = static_cast<GLint>(textureId);
    const GLint unit = static_cast<GLint>(GL_TEXTURE0 + textureUnit);
    if (s_activeTexture != unit)
    {
        s_activeTexture = unit;
        glActiveTexture(static_cast<GLenum>(unit));
    }
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void deleteTexture(GLuint textureId)
{
    for (GLint& texture : s_boundTextures)
    {
        if (texture == static_cast<GLint>(textureId))
        {
            // Forgotten on each unit that had it, since a new texture may get the same name and
            // its first bind must not be skipped.
            texture = -1;
        }
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId)
{
    if (!glext::useVertexArrayObjects())
    {
        return;
    }
    if (s_boundVAO != vaoId)
    {
        s_boundVAO = vaoId;
        glext::bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags)
{
    // Enabled arrays belong to the bound vertex array object, and s_attributeFlags describes those
    // of object 0.
    bindVAO(0);
    for (int i = 0; i < kMaxAttributes; ++i)
    {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        const bool wasEnabled = (s_attributeFlags & bit) != 0;
        // Only the differences reach GL: going from mask 6 (attributes 1 and 2) to mask 3 (0 and
        // 1) enables 0, disables 2 and leaves 1 alone.
        if (enabled != wasEnabled)
        {
            if (enabled)
            {
                glEnableVertexAttribArray(static_cast<GLuint>(i));
            }
            else
            {
                glDisableVertexAttribArray(static_cast<GLuint>(i));
            }
        }
    }
    s_attributeFlags = flags;
}

void projectionChanged() {}

} // namespace GL
} // namespace engine
