#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine
{
class GLSurface;
}

// Owns the OpenGL ES 2 context and the framebuffer drawn into. Here both come from a platform surface
// (an SDL window or the headless EGL surface), which stands where the layer's drawable would.
class ES2Renderer
{
public:
    // Null when the surface is missing or cannot be made current (no OpenGL ES 2 context).
    static std::unique_ptr<ES2Renderer> initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat,
                                                            bool multiSampling, unsigned int requestedSamples,
                                                            std::unique_ptr<engine::GLSurface> surface);
    ~ES2Renderer();

    // Takes the backing size from the surface; true when the default framebuffer is complete.
    bool resizeFromLayer();

    int getBackingWidth() const { return _backingWidth; }
    int getBackingHeight() const { return _backingHeight; }

    engine::GLSurface* context() const { return _surface.get(); }
    uint32_t defaultFrameBuffer() const;
    uint32_t defaultFramebuffer() const { return defaultFrameBuffer(); }
    uint32_t msaaFrameBuffer() const { return _msaaFramebuffer; }
    uint32_t msaaFramebuffer() const { return _msaaFramebuffer; }
    uint32_t msaaColorBuffer() const { return _msaaColorbuffer; }
    uint32_t msaaColorbuffer() const { return _msaaColorbuffer; }

    bool isMultiSampling() const { return _multiSampling; }
    unsigned int getSamplesToUse() const { return _samplesToUse; }
    uint32_t getDepthFormat() const { return _depthFormat; }
    uint32_t getPixelFormat() const { return _pixelFormat; }

    // "<ES2Renderer = 0x%08X | size = %ix%i>"
    std::string description() const;

    // The sample count a multisampled surface may use: the device maximum, read only where the APPLE
    // multisample extension exists (the enum is unknown elsewhere); 0 otherwise.
    static unsigned int queryMaxSamples();

private:
    ES2Renderer() = default;

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned int _samplesToUse = 0;
    bool _multiSampling = false;
    uint32_t _depthFormat = 0;
    uint32_t _pixelFormat = 0;
    uint32_t _msaaFramebuffer = 0;
    uint32_t _msaaColorbuffer = 0;
    std::unique_ptr<engine::GLSurface> _surface;
};
