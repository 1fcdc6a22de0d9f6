#pragma once

#include "engine/renderer/FrameDamage.h"

#include <GLES2/gl2.h>

#include <vector>

namespace engine
{

// Clears boxes of the colour buffer to the clear colour with one draw of a rectangle each. A software
// rasterizer clears under a scissor box by drawing too, each time with its own state saved and restored
// around it: at a few dozen boxes a frame that was a tenth of the frame's time.
class BoxClear
{
public:
    BoxClear() = default;
    ~BoxClear();
    BoxClear(const BoxClear&) = delete;
    BoxClear& operator=(const BoxClear&) = delete;

    // The boxes must not overlap; blending, scissor test and depth test must be off. Changes the program,
    // the enabled vertex arrays and the array buffer binding through the state cache. False when the
    // program cannot be built: nothing is cleared then.
    bool clear(const std::vector<PixelBox>& boxes, const int viewport[4]);
    // Builds the program and draws a triangle without area through it: a software rasterizer compiles the
    // code of a program and state at its first draw, which is better done while a loading screen shows
    // than in the middle of play. Blending must be off.
    void prepare();

private:
    bool build();
    // Corners in device coordinates, two floats each, by the program in use.
    void drawTriangles(const GLfloat* corners, GLsizei count);

    GLuint _program = 0;
    GLint _colourLocation = -1;
    bool _failed = false;
    std::vector<GLfloat> _corners;
};

} // namespace engine
