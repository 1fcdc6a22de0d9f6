#pragma once

#include "engine/platform/linux/GLSurface.h"

#include <memory>

namespace engine
{

// The surface of runs without a display: an EGL context on Mesa's surfaceless platform, drawing into a
// framebuffer object (RGBA8 colour, packed 24-bit depth and 8-bit stencil) that stands for the default
// framebuffer. Presenting only flushes; tests read the pixels back.
class HeadlessGLSurface : public GLSurface
{
public:
    // Null (with a log line) when no EGL display, context or complete framebuffer can be had.
    static std::unique_ptr<HeadlessGLSurface> create(int width, int height);
    ~HeadlessGLSurface() override;

    bool makeCurrent() override;
    void present() override;
    // An offscreen framebuffer object: nothing touches it between frames.
    bool keepsFrames() const override { return true; }
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    uint32_t getDefaultFramebuffer() const override { return _framebuffer; }
    bool isHeadless() const override { return true; }
    // No input method runs here: the box is kept as a window would hand it on, for whoever asks.
    void setTextInputBox(const GL::PixelRect& box) override { _textInputBox = box; }
    const GL::PixelRect& textInputBox() const { return _textInputBox; }

    // Reallocates the framebuffer storage; the contents are undefined afterwards.
    bool resize(int width, int height);

private:
    HeadlessGLSurface() = default;
    bool createContext();
    bool allocateStorage(int width, int height);

    void* _context = nullptr;
    uint32_t _framebuffer = 0;
    uint32_t _colorBuffer = 0;
    uint32_t _depthStencilBuffer = 0;
    int _width = 0;
    int _height = 0;
    GL::PixelRect _textInputBox;
};

} // namespace engine
