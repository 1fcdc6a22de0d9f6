/*
 * Counts and records GL calls by defining functions with the same names as the driver's entry
 * points. A wrapper looks up the next definition of its name once, notes the call in the shared
 * log, then forwards the arguments unchanged, so drawing still happens as usual. Tests call
 * reset() on that log, run the code under test and read the counters and lists afterwards. The log
 * is one object for the whole process, so whatever ran before the reset, set-up code included,
 * would otherwise be counted too.
 */
#include "GLCallLog.h"

#include <dlfcn.h>

namespace qxtest
{

// The log is built on the first call, so a wrapper reached while other static objects are still
// being constructed finds it ready.
GLCallLog& glCalls()
{
    static GLCallLog log;
    return log;
}

} // namespace qxtest

namespace
{

// RTLD_NEXT starts the search after the object that holds this code. A plain lookup could find the
// wrapper itself, which would then call itself without end. F must match the entry point's
// signature exactly, since the cast checks nothing.
template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// Definitions in the executable come before the driver's, so the engine's calls land here first.
extern "C"
{

    void glUseProgram(GLuint program)
    {
        // A static local, so the symbol is looked up on the first call only and later calls reuse
        // the pointer.
        static auto real = next<void (*)(GLuint)>("glUseProgram");
        qxtest::glCalls().useProgram++;
        real(program);
    }

    void glUniform1i(GLint location, GLint v0)
    {
        static auto real = next<void (*)(GLint, GLint)>("glUniform1i");
        qxtest::glCalls().uniform1i++;
        real(location, v0);
    }

    void glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
    {
        static auto real = next<void (*)(GLint, GLfloat, GLfloat, GLfloat, GLfloat)>("glUniform4f");
        qxtest::glCalls().uniform4f++;
        real(location, v0, v1, v2, v3);
    }

    void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
    {
        static auto real = next<void (*)(GLint, GLsizei, GLboolean, const GLfloat*)>("glUniformMatrix4fv");
        qxtest::glCalls().uniformMatrix4fv++;
        real(location, count, transpose, value);
    }

    void glBlendFunc(GLenum sfactor, GLenum dfactor)
    {
        static auto real = next<void (*)(GLenum, GLenum)>("glBlendFunc");
        qxtest::glCalls().blendFunc++;
        real(sfactor, dfactor);
    }

    void glEnable(GLenum cap)
    {
        static auto real = next<void (*)(GLenum)>("glEnable");
        // Blending and depth test have their own counters. Another capability, such as
        // GL_CULL_FACE, reaches the driver but leaves no trace in the log.
        if (cap == GL_BLEND)
        {
            qxtest::glCalls().enableBlend++;
        }
        if (cap == GL_DEPTH_TEST)
        {
            qxtest::glCalls().enableDepthTest++;
        }
        real(cap);
    }

    void glDisable(GLenum cap)
    {
        static auto real = next<void (*)(GLenum)>("glDisable");
        if (cap == GL_BLEND)
        {
            qxtest::glCalls().disableBlend++;
        }
        if (cap == GL_DEPTH_TEST)
        {
            qxtest::glCalls().disableDepthTest++;
        }
        real(cap);
    }

    GLboolean glIsEnabled(GLenum cap)
    {
        static auto real = next<GLboolean (*)(GLenum)>("glIsEnabled");
        qxtest::glCalls().isEnabled++;
        return real(cap);
    }

    void glActiveTexture(GLenum texture)
    {
        static auto real = next<void (*)(GLenum)>("glActiveTexture");
        qxtest::glCalls().activeTexture++;
        // The value kept is the enum, so unit 1 appears as GL_TEXTURE1 and not as 1.
        qxtest::glCalls().activatedUnits.push_back(texture);
        real(texture);
    }

    void glBindTexture(GLenum target, GLuint texture)
    {
        static auto real = next<void (*)(GLenum, GLuint)>("glBindTexture");
        qxtest::glCalls().bindTexture++;
        qxtest::glCalls().boundTextures.push_back(texture);
        real(target, texture);
    }

    void glTexParameteri(GLenum target, GLenum pname, GLint param)
    {
        static auto real = next<void (*)(GLenum, GLenum, GLint)>("glTexParameteri");
        qxtest::glCalls().texParameteri++;
        real(target, pname, param);
    }

    void glEnableVertexAttribArray(GLuint index)
    {
        static auto real = next<void (*)(GLuint)>("glEnableVertexAttribArray");
        qxtest::glCalls().enableVertexAttribArray++;
        qxtest::glCalls().enabledArrays.push_back(index);
        real(index);
    }

    void glDisableVertexAttribArray(GLuint index)
    {
        static auto real = next<void (*)(GLuint)>("glDisableVertexAttribArray");
        qxtest::glCalls().disableVertexAttribArray++;
        qxtest::glCalls().disabledArrays.push_back(index);
        real(index);
    }

    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        static auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
        qxtest::glCalls().drawElements.push_back(count);
        // The type recorded next to this offset is needed to turn it into an index: 12 bytes is
        // index 6 with GL_UNSIGNED_SHORT but index 12 with GL_UNSIGNED_BYTE.
        qxtest::glCalls().drawElementsOffsets.push_back(reinterpret_cast<uintptr_t>(indices));
        qxtest::glCalls().drawElementsTypes.push_back(type);
        real(mode, count, type, indices);
    }

    void glFlush()
    {
        static auto real = next<void (*)()>("glFlush");
        // A flush before any indexed draw stores 0, and one after two such draws stores 2. Calls
        // to glDrawArrays do not move this number.
        qxtest::glCalls().flushesAfterDraws.push_back(qxtest::glCalls().drawElements.size());
        real();
    }

    void glDrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        static auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
        qxtest::glCalls().drawArrays.emplace_back(first, count);
        real(mode, first, count);
    }

} // extern "C"
