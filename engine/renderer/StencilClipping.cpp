#include "engine/renderer/StencilClipping.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/WorkCounter.h"

#include <string>

namespace engine
{

namespace
{

// Shared by every kind of clipper, so each takes a bit no enclosing one holds.
int s_layer = -1;
int s_stencilBits = -1;

} // namespace

int StencilClipping::getCurrentLayer()
{
    return s_layer;
}

int StencilClipping::getStencilBits()
{
    return s_stencilBits;
}

int StencilClipping::readStencilBits()
{
    if (s_stencilBits <= 0)
    {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        s_stencilBits = bits > 0 ? bits : 0;
    }
    return s_stencilBits;
}

bool StencilClipping::beginStencil(bool inverted)
{
    if (s_stencilBits < 0)
    {
        readStencilBits();
    }
    _previousLayer = s_layer;
    _layer = s_layer + 1;
    s_layer = _layer;
    // Bits beyond the buffer (or beyond an int) cannot hold a shape.
    const int usableBits = s_stencilBits < 31 ? s_stencilBits : 31;
    _beyondStencilBits = _layer >= usableBits;

    glGetBooleanv(GL_DEPTH_WRITEMASK, &_depthWriteMask);
    glDepthMask(GL_FALSE);

    if (_beyondStencilBits)
    {
        // The stencil test may pass everything now: keep the shape off the screen by writing no colour.
        glGetBooleanv(GL_COLOR_WRITEMASK, _colorWriteMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        return false;
    }

    const GLuint maskLayer = 1u << _layer;
    _layerMaskWithLowerBits = maskLayer | (maskLayer - 1);

    _enabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _writeMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _func = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _valueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _fail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _passDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _passDepthPass = static_cast<GLenum>(value);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(maskLayer);

    // Every fragment fails, so this layer's bit is reset over the whole surface and no colour is written.
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The shape's drawing that follows only marks its outline in this layer's bit.
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    return true;
}

void StencilClipping::beginContent()
{
    glDepthMask(_depthWriteMask);
    if (_beyondStencilBits)
    {
        glColorMask(_colorWriteMask[0], _colorWriteMask[1], _colorWriteMask[2], _colorWriteMask[3]);
        return;
    }
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_layerMaskWithLowerBits), _layerMaskWithLowerBits);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilClipping::end()
{
    if (!_beyondStencilBits)
    {
        glStencilFunc(_func, _ref, _valueMask);
        glStencilOp(_fail, _passDepthFail, _passDepthPass);
        glStencilMask(_writeMask);
        if (!_enabled)
        {
            glDisable(GL_STENCIL_TEST);
        }
    }
    s_layer = _previousLayer;
}

void StencilClipping::drawFullScreenQuadClearStencil()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);

    // Made once, so lookups during a frame allocate nothing.
    static const std::string kProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (GLProgram* program = cache != nullptr ? cache->getGLProgram(kProgram) : nullptr)
    {
        static const GLfloat kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        static const GLfloat kCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4fv(program->getUniformLocationForName("u_color"), kWhite, 1);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        // Client memory: no buffer may be bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
        Renderer* renderer = director->getRenderer();
        const auto draw = [renderer]
        {
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
            if (WorkCounter::isCounting())
            {
                WorkCounter::countDraw(GL_TRIANGLE_FAN, {kCorners, 2 * sizeof(GLfloat), 2}, nullptr, 0, 4,
                                       WorkCounter::getDrawTransform());
            }
            if (renderer != nullptr)
            {
                renderer->addDrawnBatches(1);
                renderer->addDrawnVertices(4);
            }
        };
        // In a frame drawn in part the bit is needed, and cleared, only in the boxes drawn.
        if (renderer != nullptr)
        {
            renderer->getScreenFrames().drawInEveryBox(draw);
        }
        else
        {
            draw();
        }
    }

    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

} // namespace engine
