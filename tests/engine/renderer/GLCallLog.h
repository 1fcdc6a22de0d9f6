#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qxtest
{

// Counts of the GL calls the render code makes, taken by wrappers that this test executable puts in front of
// the driver's entry points. reset() before the calls under test.
struct GLCallLog
{
    int useProgram = 0;
    int uniform1i = 0;
    int uniform4f = 0;
    int uniformMatrix4fv = 0;
    int blendFunc = 0;
    int enableBlend = 0;
    int disableBlend = 0;
    // glEnable / glDisable of GL_DEPTH_TEST, and every glIsEnabled (not in glCalls()).
    int enableDepthTest = 0;
    int disableDepthTest = 0;
    int isEnabled = 0;
    int activeTexture = 0;
    int bindTexture = 0;
    int texParameteri = 0;
    int enableVertexAttribArray = 0;
    int disableVertexAttribArray = 0;
    std::vector<GLuint> enabledArrays;
    std::vector<GLuint> disabledArrays;
    std::vector<GLenum> activatedUnits;
    std::vector<GLuint> boundTextures;
    // Index count of every glDrawElements, and its byte offset into the element buffer.
    std::vector<GLsizei> drawElements;
    std::vector<uintptr_t> drawElementsOffsets;
    std::vector<GLenum> drawElementsTypes;
    // (first, count) of every glDrawArrays.
    std::vector<std::pair<GLint, GLsizei>> drawArrays;
    // For every glFlush, how many glDrawElements came before it.
    std::vector<std::size_t> flushesAfterDraws;

    void reset() { *this = GLCallLog(); }
    int glCalls() const
    {
        return useProgram + uniform1i + uniform4f + uniformMatrix4fv + blendFunc + enableBlend +
               disableBlend + activeTexture + bindTexture + texParameteri + enableVertexAttribArray +
               disableVertexAttribArray + static_cast<int>(drawElements.size()) +
               static_cast<int>(drawArrays.size());
    }
};

GLCallLog& glCalls();

} // namespace qxtest
