#include "engine/renderer/GLStateCache.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLExtensions.h"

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

} // namespace

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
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
        s_currentProgram = -1;
    }
    glDeleteProgram(program);
}

void setBlending(GLenum sfactor, GLenum dfactor)
{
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
    if (s_depthTest == (on ? 1 : 0))
    {
        return;
    }
    s_depthTest = on ? 1 : 0;
    if (on)
    {
        glEnable(GL_DEPTH_TEST);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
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
    bindVAO(0);
    for (int i = 0; i < kMaxAttributes; ++i)
    {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        const bool wasEnabled = (s_attributeFlags & bit) != 0;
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
