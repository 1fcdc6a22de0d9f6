/*
 * Draws open or closed outlines straight to GL from the caller's point array. One State, reached
 * through state(), holds the colour and the retained program with its uniform locations. drawPoly
 * runs lazyInit itself, so a caller need only set a colour and draw; free drops the program but
 * keeps the colour. Nothing locks the state, so all calls must come from one thread.
 */
#include "engine/scene/DrawPrimitives.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/WorkCounter.h"

namespace engine
{
namespace DrawPrimitives
{

namespace
{

struct State
{
    Color4F color = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    // True only while `program` holds a retained pointer; drawPoly tests this before it touches
    // the program.
    bool initialized = false;
    GLProgram* program = nullptr;
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
};

// A function-local static is built on the first call, so the colour can be set even while other
// static objects are still being constructed.
State& state()
{
    static State s;
    return s;
}

} // namespace

void lazyInit()
{
    State& s = state();
    if (s.initialized)
    {
        return;
    }
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program =
        cache != nullptr ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr;
    // `initialized` stays false here, so the next draw asks the cache again, and logs again if the
    // program is still missing.
    if (program == nullptr)
    {
        log("DrawPrimitives: the program \"%s\" is not available", GLProgram::SHADER_NAME_POSITION_U_COLOR);
        return;
    }
    // Our own reference keeps the pointer valid between draws whatever the cache does with its
    // own; free gives it back.
    program->retain();
    s.program = program;
    s.colorLocation = program->getUniformLocation("u_color");
    s.pointSizeLocation = program->getUniformLocation("u_pointSize");
    s.initialized = true;
}

void free()
{
    State& s = state();
    if (s.program != nullptr)
    {
        s.program->release();
        s.program = nullptr;
    }
    s.colorLocation = -1;
    s.pointSizeLocation = -1;
    s.initialized = false;
}

void setDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    state().color = Color4F(r, g, b, a);
}

void setDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

const Color4F& getDrawColor()
{
    return state().color;
}

void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon)
{
    // The upper bound keeps the cast to the signed 32-bit GLsizei below from turning the count
    // negative.
    if (points == nullptr || numberOfPoints < 2 || numberOfPoints > 0x7fffffffu)
    {
        return;
    }
    lazyInit();
    State& s = state();
    if (!s.initialized)
    {
        return;
    }
    Director* director = Director::getInstance();
    // GL writes uniforms to the program in use, so this comes before any of them is set.
    s.program->use();
    s.program->setUniformsForBuiltins(director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW));
    const GLfloat color[4] = {s.color.r, s.color.g, s.color.b, s.color.a};
    s.program->setUniformLocationWith4fv(s.colorLocation, color, 1);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // Straight from client memory: a bound buffer would turn the pointer into an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "points are read as pairs of floats");
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    // Four points give four segments as a loop, three as a strip.
    const GLenum mode = closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP;
    glDrawArrays(mode, 0, static_cast<GLsizei>(numberOfPoints));
    if (WorkCounter::isCounting())
    {
        WorkCounter::countDraw(mode, {points, sizeof(Vec2), 2}, nullptr, 0,
                               static_cast<GLsizei>(numberOfPoints), WorkCounter::getDrawTransform());
    }

    if (Renderer* renderer = director->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(numberOfPoints);
    }
}

} // namespace DrawPrimitives
} // namespace engine
