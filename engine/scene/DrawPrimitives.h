#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

#include <GLES2/gl2.h>

namespace engine
{

// Immediate-mode drawing for debug outlines: draws at once with the Director's current model-view matrix,
// outside the render queue, in a process-wide colour. Main thread only, with a current GL context.
namespace DrawPrimitives
{

// Takes the uniform-colour program from the program cache once (until `free`).
void lazyInit();
// Lets go of the program; the next draw takes it again.
void free();

// The colour of everything drawn afterwards; (1, 1, 1, 1) at start-up.
void setDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void setDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
const Color4F& getDrawColor();

// A line through the points, back to the first when closed. Nothing for fewer than 2 points.
void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon);

} // namespace DrawPrimitives
} // namespace engine
