/*
 * Binds the engine's view to an EAGLView that draws on an SDL window or a headless surface. The
 * create functions initialise a view and hand it out autoreleased, or return null. Setting the
 * screen size fits the picture inside the surface through WindowFit and places it in the
 * framebuffer, which feeds the base class's viewport and touch mapping. Context attributes are
 * process-wide and become formats just before a surface is made, so they must be set before
 * create. After end, the calls that forward to the EAGLView do nothing.
 */
#include "engine/platform/GLViewImpl.h"

#include "engine/platform/DirectorCaller.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/HeadlessGLSurface.h"
#include "engine/platform/linux/SdlGLSurface.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>

namespace engine
{

namespace
{

struct SurfaceSettings
{
    GLContextAttrs attrs{5, 6, 5, 0, 16, 0};
    std::string pixelFormat = EAGLView::kEAGLColorFormatRGB565;
    uint32_t depthFormat = GL_DEPTH_COMPONENT16;
};

// A function-local static is built on first use, so the attributes can be set even during static
// initialisation.
SurfaceSettings& surfaceSettings()
{
    static SurfaceSettings settings;
    return settings;
}

// The screen a full-screen view covers, in pixels: a 640 x 960 portrait phone screen.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 960;

} // namespace

void GLViewImpl::setGLContextAttrs(const GLContextAttrs& attrs)
{
    surfaceSettings().attrs = attrs;
}

GLContextAttrs GLViewImpl::getGLContextAttrs()
{
    return surfaceSettings().attrs;
}

const std::string& GLViewImpl::getPixelFormat()
{
    return surfaceSettings().pixelFormat;
}

uint32_t GLViewImpl::getDepthFormat()
{
    return surfaceSettings().depthFormat;
}

// Only two exact combinations change a format: 8 bits in each of the four colour channels, and
// depth 24 with stencil 8. Other values leave the format as it stands, so colours of 8, 8, 8, 0
// keep the default RGB565.
void GLViewImpl::convertAttrs()
{
    SurfaceSettings& settings = surfaceSettings();
    const GLContextAttrs& attrs = settings.attrs;
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
    {
        settings.pixelFormat = EAGLView::kEAGLColorFormatRGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
    {
        settings.depthFormat = GL_DEPTH24_STENCIL8_OES;
    }
}

GLViewImpl* GLViewImpl::createWithEAGLView(EAGLView* eaglView)
{
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithEAGLView(eaglView))
    {
        view->autorelease();
        return view;
    }
    // Reached with null when allocation failed, or with a view whose initialisation failed;
    // deleting null does nothing.
    delete view;
    return nullptr;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithFullScreen(viewName))
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl::~GLViewImpl() = default;

bool GLViewImpl::initWithEAGLView(EAGLView* eaglView)
{
    if (!eaglView)
    {
        return false;
    }
    // Borrowed: the caller, or _ownedView when initWithRect made it, has to keep it alive.
    _eaglview = eaglView;
    setFrameSize(static_cast<float>(eaglView->getWidth()), static_cast<float>(eaglView->getHeight()));
    _screen = WindowFit::PixelSize{eaglView->getWidth(), eaglView->getHeight()};
    return true;
}

void GLViewImpl::setScreenSize(int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        return;
    }
    _screen = WindowFit::PixelSize{width, height};
    fitFrameToSurface();
}

void GLViewImpl::fitFrameToSurface()
{
    if (!_eaglview)
    {
        return;
    }
    const engine::Size surface = _eaglview->surfaceSize();
    // The picture's y counts down from the top while GL counts up from the bottom: a picture 960
    // high at y 0 on a surface 961 high gets origin y 1.
    const WindowFit::PixelBox picture = WindowFit::pictureIn(
        WindowFit::PixelSize{static_cast<int>(surface.width), static_cast<int>(surface.height)}, _screen);
    // Set directly, since setFrameSize would also overwrite the design resolution that
    // updateDesignResolutionSize needs below.
    _screenSize = Size(static_cast<float>(picture.width), static_cast<float>(picture.height));
    // In GL's framebuffer coordinates, from the bottom left.
    placeFrame(Vec2(static_cast<float>(picture.x),
                    surface.height - static_cast<float>(picture.y) - static_cast<float>(picture.height)),
               surface);
    // No design resolution has been chosen yet, so design points equal frame pixels.
    if (_resolutionPolicy == ResolutionPolicy::UNKNOWN)
    {
        _designResolutionSize = _screenSize;
        return;
    }
    updateDesignResolutionSize();
}

void GLViewImpl::resetToSurface()
{
    _scaleX = _scaleY = 1.0f;
    _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    _viewPortRect = Rect();
    // A zero framebuffer size makes getFramebufferSize fall back to the frame size.
    placeFrame(Vec2(), Size());
    if (_eaglview)
    {
        setFrameSize(static_cast<float>(_eaglview->getWidth()), static_cast<float>(_eaglview->getHeight()));
        _screen = WindowFit::PixelSize{_eaglview->getWidth(), _eaglview->getHeight()};
    }
}

// Divides by the scale that initWithRect multiplies back: at scale 2, 320 x 480 points become 640
// x 960 pixels.
bool GLViewImpl::initWithFullScreen(const std::string& viewName)
{
    const float scale = PlatformSettings::getScreenScale();
    return initWithRect(viewName, Rect(0, 0, kScreenWidth / scale, kScreenHeight / scale));
}

bool GLViewImpl::initWithRect(const std::string&, const Rect& rect)
{
    convertAttrs();
    const float scale = PlatformSettings::getScreenScale();
    const int width = static_cast<int>(rect.size.width * scale);
    const int height = static_cast<int>(rect.size.height * scale);
    std::unique_ptr<GLSurface> surface;
    if (PlatformSettings::hasDisplay())
    {
        surface = SdlGLSurface::create("Quorax", width, height);
    }
    // Also taken when the window could not be created, not just without a display.
    if (!surface)
    {
        surface = HeadlessGLSurface::create(width, height);
    }
    _ownedView = EAGLView::viewWithSurface(std::move(surface), getPixelFormat(), getDepthFormat(), false,
                                           false, 0);
    if (!_ownedView)
    {
        return false;
    }
    if (!initWithEAGLView(_ownedView.get()))
    {
        return false;
    }
    // The window may have opened at another size than the screen's.
    setScreenSize(width, height);
    return true;
}

void GLViewImpl::end()
{
    DirectorCaller::destroy();
    // Dropped before the owned view it may point to is destroyed, so later calls see null and not
    // a dead view.
    _eaglview = nullptr;
    _ownedView.reset();
    // Comes last, because giving up this reference may delete the object.
    release();
}

bool GLViewImpl::isOpenGLReady()
{
    return _eaglview != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (_eaglview)
    {
        _eaglview->swapBuffers();
    }
}

bool GLViewImpl::keepsFrames() const
{
    return _eaglview != nullptr && _eaglview->keepsFrames();
}

void GLViewImpl::limitNextPresent(const std::vector<GL::PixelRect>& changed)
{
    if (_eaglview != nullptr)
    {
        _eaglview->limitNextPresent(changed);
    }
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (!_eaglview)
    {
        return;
    }
    if (open)
    {
        _eaglview->becomeFirstResponder();
    }
    else
    {
        _eaglview->resignFirstResponder();
    }
}

void GLViewImpl::setIMETextBox(const Rect& designBox)
{
    if (_eaglview)
    {
        _eaglview->setTextInputBox(designBox);
    }
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor)
{
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview)
    {
        _eaglview->setNeedsLayout();
    }
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    return _eaglview ? _eaglview->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const
{
    return getContentScaleFactor() == 2.0f;
}

void* GLViewImpl::getEAGLView() const
{
    return _eaglview;
}

} // namespace engine
