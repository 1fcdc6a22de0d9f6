#pragma once

#include "engine/platform/linux/GLSurface.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine
{

// The surface of interactive runs: an SDL window with an OpenGL ES 2.0 context (RGBA8, 24-bit depth,
// 8-bit stencil) whose own framebuffer is the default one.
class SdlGLSurface : public GLSurface
{
public:
    // Null (with a log line) when SDL's video cannot start or no ES 2.0 context can be made.
    static std::unique_ptr<SdlGLSurface> create(const std::string& title, int width, int height);
    ~SdlGLSurface() override;

    bool makeCurrent() override;
    void present() override;
    int getWidth() const override;
    int getHeight() const override;
    uint32_t getDefaultFramebuffer() const override { return 0; }
    bool isHeadless() const override { return false; }

    SDL_Window* getWindow() const { return _window; }
    uint32_t getWindowId() const;

private:
    SdlGLSurface() = default;

    // A window with a current GLES context through the GL library that SDL's hints choose, or nothing.
    bool open(const std::string& title, int width, int height);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
};

} // namespace engine
