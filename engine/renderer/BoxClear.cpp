/*
 * Clears a set of pixel boxes by drawing them as triangles in the current clear colour. The
 * program is built on first use, by either prepare or clear, and a failed build is remembered.
 * clear turns the boxes into device coordinates in a reused corner list and sends them all in one
 * draw call. A false result tells the caller that nothing was drawn.
 */
#include "engine/renderer/BoxClear.h"

#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"

namespace engine
{

namespace
{

// Corners arrive in device coordinates already, so no matrix is applied.
const char* const kVertexShader = R"(
attribute vec2 a_position;
void main()
{
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// highp: the clear colour is written as given, as glClear writes it.
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform vec4 u_colour;
void main()
{
    gl_FragColor = u_colour;
}
)";

// Returns 0 on failure, a name GL never gives to a shader, so build can test for it.
GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

BoxClear::~BoxClear()
{
    if (_program != 0)
    {
        GL::deleteProgram(_program);
    }
}

bool BoxClear::build()
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
    {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Must come before the link, which is when attribute locations take effect; drawTriangles
        // relies on this slot.
        glBindAttribLocation(program, GLProgram::VERTEX_ATTRIB_POSITION, "a_position");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
        {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0)
    {
        // A shader still attached to a linked program is only marked for deletion, so the program
        // keeps working.
        glDeleteShader(vertex);
    }
    if (fragment != 0)
    {
        glDeleteShader(fragment);
    }
    if (program == 0)
    {
        log("BoxClear: the clearing program does not build; boxes are cleared one by one");
        // Keeps later calls from compiling and logging again.
        _failed = true;
        return false;
    }
    _program = program;
    _colourLocation = glGetUniformLocation(program, "u_colour");
    return true;
}

void BoxClear::prepare()
{
    if (_failed || (_program == 0 && !build()))
    {
        return;
    }
    const GLfloat point[6] = {0, 0, 0, 0, 0, 0};
    GL::useProgram(_program);
    drawTriangles(point, 3);
}

void BoxClear::drawTriangles(const GLfloat* corners, GLsizei count)
{
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // With no buffer bound, the pointer below is read as an address in client memory rather than
    // an offset; the corners must stay valid until the draw call returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

bool BoxClear::clear(const std::vector<PixelBox>& boxes, const int viewport[4])
{
    if (_failed || (_program == 0 && !build()) || viewport[2] <= 0 || viewport[3] <= 0)
    {
        return false;
    }
    // Pixel edges in device coordinates: pixel centres lie half a pixel inside, far from any rounding.
    const auto deviceX = [&](int x)
    { return static_cast<GLfloat>(x - viewport[0]) / static_cast<GLfloat>(viewport[2]) * 2.0f - 1.0f; };
    // With a viewport starting at 0 and 200 high, edge 0 gives -1, edge 100 gives 0 and edge 200
    // gives 1.
    const auto deviceY = [&](int y)
    { return static_cast<GLfloat>(y - viewport[1]) / static_cast<GLfloat>(viewport[3]) * 2.0f - 1.0f; };
    _corners.clear();
    for (const PixelBox& box : boxes)
    {
        const GLfloat x0 = deviceX(box.x0), x1 = deviceX(box.x1), y0 = deviceY(box.y0), y1 = deviceY(box.y1);
        // Two triangles that share the diagonal from (x1, y0) to (x0, y1).
        const GLfloat two[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1};
        _corners.insert(_corners.end(), two, two + 12);
    }
    if (_corners.empty())
    {
        // Having nothing to clear counts as success.
        return true;
    }
    GLfloat colour[4] = {0, 0, 0, 0};
    // Read from GL at each call, so the boxes follow the latest glClearColor.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    GL::useProgram(_program);
    glUniform4fv(_colourLocation, 1, colour);
    // Two floats make a corner: three boxes give 36 floats, hence 18 corners.
    drawTriangles(_corners.data(), static_cast<GLsizei>(_corners.size() / 2));
    return true;
}

} // namespace engine
