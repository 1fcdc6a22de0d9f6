#pragma once

#include "engine/platform/GLView.h"
#include "engine/platform/WindowFit.h"

#include <memory>
#include <string>

class EAGLView;

namespace engine
{

// The bits of the surface the application asks for: red, green, blue, alpha, depth, stencil.
struct GLContextAttrs
{
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// The GL view over an EAGLView: presents through it, opens the keyboard through it, and takes its frame
// size from it.
class GLViewImpl : public GLView
{
public:
    // Wraps a view someone else keeps alive (the launch code's window). Autoreleased; null on failure.
    static GLViewImpl* createWithEAGLView(EAGLView* eaglView);
    // Makes its own full-screen view: a window when a display is available, otherwise the headless
    // surface. Autoreleased; null when no surface can be made.
    static GLViewImpl* create(const std::string& viewName);

    // Process-wide surface settings (5, 6, 5, 0, 16, 0 until changed).
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
    static const std::string& getPixelFormat();
    static uint32_t getDepthFormat();
    // RGBA8 colour when all four colour sizes are 8, packed depth-stencil for 24 and 8; otherwise the
    // formats stay as they are.
    static void convertAttrs();

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    bool keepsFrames() const override;
    void limitNextPresent(const std::vector<GL::PixelRect>& changed) override;
    void setIMEKeyboardState(bool open) override;
    void setIMETextBox(const Rect& designBox) override;
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;

    EAGLView* getView() const { return _eaglview; }

    // Back to a new view's state over the view's current surface: frame and design size = the surface
    // size, scales 1, no policy, no viewport.
    void resetToSurface();

    // The screen the game is drawn for, in pixels (the surface's size when the view was made, until set): a
    // surface of another shape shows it whole, centred, with bars. The frame is placed again at once.
    void setScreenSize(int width, int height);
    // The surface changed size: the frame becomes the largest rectangle of the screen's shape on it (see
    // WindowFit::pictureIn), and the design resolution and its policy are applied again.
    void fitFrameToSurface();

    ~GLViewImpl() override;

protected:
    GLViewImpl() = default;
    bool initWithEAGLView(EAGLView* eaglView);
    bool initWithRect(const std::string& viewName, const Rect& rect);
    bool initWithFullScreen(const std::string& viewName);

    EAGLView* _eaglview = nullptr;
    WindowFit::PixelSize _screen;
    // Set only when this view made its own surface.
    std::unique_ptr<EAGLView> _ownedView;
};

} // namespace engine
