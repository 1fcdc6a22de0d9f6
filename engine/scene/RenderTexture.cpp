/*
 * Draws scene content into a texture through a framebuffer object, shows the texture with a sprite
 * and can read it back as an image. Work has two phases: begin, the clears, end and saveToFile
 * queue commands, and the matching "on" methods make the GL calls when the renderer runs the
 * queue. Clear values and matrices pass between the phases in members. Each begin needs its end,
 * which pops the matrices and the render group that begin pushed. Two pending flags keep the node
 * referenced until its queued commands have run.
 */
#include "engine/scene/RenderTexture.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/Sprite.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

namespace
{

// Some Qualcomm drivers keep stale data across a framebuffer switch unless the other buffers are cleared
// with a throw-away colour attachment.
const char* const kQualcommExtension = "GL_QCOM";

// Passing this test is not enough for a format to be used: the framebuffer status check in
// initWithWidthAndHeight still has the last word.
bool isColorRenderable(Texture2D::PixelFormat format)
{
    switch (format)
    {
    case Texture2D::PixelFormat::RGBA8888:
    case Texture2D::PixelFormat::RGB888:
    case Texture2D::PixelFormat::RGB565:
    case Texture2D::PixelFormat::RGBA4444:
    case Texture2D::PixelFormat::RGB5A1:
        return true;
    default:
        return false;
    }
}

bool needsQualcommClear()
{
    // Without a Configuration the answer is no. Initialisation then makes no second texture, and a
    // null _textureCopy is what turns clearWithTextureCopy off later.
    Configuration* configuration = Configuration::getInstance();
    return configuration != nullptr && configuration->checkForGLExtension(kQualcommExtension);
}

// A texture of the given size whose pixels start out zero.
Texture2D* newZeroedTexture(const unsigned char* zeroes, ssize_t length, Texture2D::PixelFormat format,
                            int width, int height, const Size& contentSize)
{
    // The caller owns the single reference of the texture returned; one that fails to initialise
    // is given back here.
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr)
        return nullptr;
    if (!texture->initWithData(zeroes, length, format, width, height, contentSize))
    {
        texture->release();
        return nullptr;
    }
    return texture;
}

// A clear of the framebuffer that draws into `texture`, which is as large as the texture.
void countClearOf(const Texture2D* texture, GLbitfield mask)
{
    WorkCounter::countClear(mask, texture != nullptr ? texture->getPixelsWide() : 0,
                            texture != nullptr ? texture->getPixelsHigh() : 0);
}

} // namespace

RenderTexture::RenderTexture()
{
    // Bound once: the commands run every frame with auto draw, and rebinding would allocate.
    _beginCommand.func = [this]() { onBegin(); };
    // These functions hold a plain this, so the node must outlive its queued commands;
    // keepAliveUntilRendered takes the reference that ensures it.
    _endCommand.func = [this]() { onEnd(); };
    // Two command objects share onClear, one queued by beginWithClear and one by draw; both use
    // the same stored clear values and flags.
    _beginWithClearCommand.func = [this]() { onClear(); };
    _clearCommand.func = [this]() { onClear(); };
    _clearDepthCommand.func = [this]() { onClearDepth(); };
    _clearStencilCommand.func = [this]() { onClearStencil(); };
    _saveToFileCommand.func = [this]() { onSaveToFile(); };
}

RenderTexture::~RenderTexture()
{
    if (_sprite != nullptr)
        _sprite->release();
    if (_texture != nullptr)
        _texture->release();
    if (_textureCopy != nullptr)
        _textureCopy->release();
    if (_FBO != 0)
        glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBuffer != 0)
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
}

RenderTexture* RenderTexture::create(int w, int h)
{
    // A depth format of 0 means that no depth or stencil buffer is created.
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format)
{
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    auto* renderTexture = new (std::nothrow) RenderTexture();
    if (renderTexture != nullptr && renderTexture->initWithWidthAndHeight(w, h, format, depthStencilFormat))
    {
        renderTexture->autorelease();
        return renderTexture;
    }
    delete renderTexture;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat)
{
    // A second run would overwrite the GL names and references held from the first and leak them.
    if (_FBO != 0)
    {
        log("RenderTexture: already initialised");
        return false;
    }
    if (!isColorRenderable(format))
    {
        log("RenderTexture: pixel format %d cannot be drawn into", static_cast<int>(format));
        return false;
    }

    const float scale = Director::getInstance()->getContentScaleFactor();
    // Kept as double until the range check has passed, since casting an out-of-range value to int
    // is undefined. The later cast drops fractions: 101 points at scale 1.5 are 151.5, so 151
    // pixels.
    const double scaledW = static_cast<double>(w) * scale;
    const double scaledH = static_cast<double>(h) * scale;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The depth buffer is allocated at the texture's size, so the smaller of the two limits
    // applies to both.
    if (depthStencilFormat != 0)
    {
        GLint maxRenderbuffer = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
        maxSize = std::min(maxSize, maxRenderbuffer);
    }
    // NaN fails every comparison, so the test is written to let only good sizes through.
    if (!(scaledW >= 1.0 && scaledH >= 1.0 && scaledW <= maxSize && scaledH <= maxSize))
    {
        log("RenderTexture: size %d x %d (%.0f x %.0f pixels) is outside 1 to %d pixels", w, h, scaledW,
            scaledH, static_cast<int>(maxSize));
        return false;
    }

    // The two rectangles are in points and the viewport in pixels; onBegin uses their ratio to
    // turn an offset in points into pixels.
    _rtTextureRect = Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    _fullRect = _rtTextureRect;
    const int pixelsW = static_cast<int>(scaledW);
    const int pixelsH = static_cast<int>(scaledH);
    _fullviewPort = Rect(0.0f, 0.0f, static_cast<float>(pixelsW), static_cast<float>(pixelsH));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    int textureW = pixelsW;
    int textureH = pixelsH;
    Configuration* configuration = Configuration::getInstance();
    // Without support for other sizes both sides go up to a power of two: 200 x 151 pixels get a
    // 256 x 256 texture. The content size stays 200 x 151, and that is the part newImage reads.
    // Rounding can pass the limit checked above, hence the second check.
    if (configuration == nullptr || !configuration->supportsNPOT())
    {
        textureW = static_cast<int>(nextPOT(static_cast<uint32_t>(pixelsW)));
        textureH = static_cast<int>(nextPOT(static_cast<uint32_t>(pixelsH)));
        if (textureW > maxSize || textureH > maxSize)
        {
            log("RenderTexture: %d x %d pixels round up beyond the texture limit", pixelsW, pixelsH);
            return false;
        }
    }

    // Four bytes per pixel is what the largest accepted format needs, so the buffer is big enough
    // for the smaller ones too. It serves both textures and is freed once they are made.
    const size_t dataLen = static_cast<size_t>(textureW) * static_cast<size_t>(textureH) * 4;
    auto* zeroes = static_cast<unsigned char*>(std::calloc(dataLen, 1));
    if (zeroes == nullptr)
    {
        log("RenderTexture: no memory for %d x %d pixels", textureW, textureH);
        return false;
    }
    _pixelFormat = format;
    const Size contentSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));
    Texture2D* texture =
        newZeroedTexture(zeroes, static_cast<ssize_t>(dataLen), format, textureW, textureH, contentSize);
    Texture2D* textureCopy = nullptr;
    if (texture != nullptr && needsQualcommClear())
    {
        textureCopy =
            newZeroedTexture(zeroes, static_cast<ssize_t>(dataLen), format, textureW, textureH, contentSize);
    }
    std::free(zeroes);
    if (texture == nullptr || (needsQualcommClear() && textureCopy == nullptr))
    {
        log("RenderTexture: could not create the %d x %d texture", textureW, textureH);
        if (texture != nullptr)
            texture->release();
        return false;
    }

    // The render buffer and framebuffer bindings are put back after the setup, whether it worked
    // or not, so the caller's target stays bound.
    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);

    GLuint depthBuffer = 0;
    if (depthStencilFormat != 0)
    {
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, textureW, textureH);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        // For this packed format one render buffer serves as both depth and stencil attachment.
        // Any other format is attached as depth alone.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    }

    // Drawing into an incomplete target would silently do nothing; the caller is told instead.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    Sprite* sprite = nullptr;
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        texture->setAliasTexParameters();
        sprite = Sprite::createWithTexture(texture);
    }
    else
    {
        log("RenderTexture: framebuffer incomplete (0x%04x) for format %d, depth format 0x%04x",
            static_cast<unsigned>(status), static_cast<int>(format),
            static_cast<unsigned>(depthStencilFormat));
    }
    if (sprite == nullptr)
    {
        // Render-buffer errors of a refused format must not be blamed on later calls.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        // The new GL objects and textures are still held in locals at this point, so this path has
        // to free each of them; the destructor would not find them.
        glDeleteFramebuffers(1, &framebuffer);
        if (depthBuffer != 0)
            glDeleteRenderbuffers(1, &depthBuffer);
        texture->release();
        if (textureCopy != nullptr)
            textureCopy->release();
        return false;
    }

    // Ownership passes to the members only now that nothing can fail any more. Until here _FBO
    // stays 0, which newImage and the check at the top take as not initialised.
    _FBO = framebuffer;
    _depthRenderBuffer = depthBuffer;
    _texture = texture;
    _textureCopy = textureCopy;

    // The node keeps its own reference to the texture as well: a sprite swapped out by setSprite and then
    // removed must not take the framebuffer's colour attachment with it.
    setSprite(sprite);
    // GL puts row 0 of a framebuffer at the bottom, so the sprite is flipped to show the picture
    // upright. Content blended into the texture already carries its alpha in its colours; the
    // premultiplied blend keeps it from being applied twice.
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    _autoDraw = false;
    addChild(_sprite);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    // Setting the same sprite again changes nothing. Otherwise only the reference is swapped: the
    // old sprite is not removed from the children and the new one is not added.
    if (sprite == _sprite)
        return;
    if (sprite != nullptr)
        sprite->retain();
    if (_sprite != nullptr)
        _sprite->release();
    _sprite = sprite;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    // onBegin divides by this size, so zero must not get through. Written as a negated test, it
    // also refuses NaN.
    if (!(fullRect.size.width > 0.0f && fullRect.size.height > 0.0f))
    {
        log("RenderTexture: a virtual viewport needs a full rectangle of positive size");
        return;
    }
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

void RenderTexture::applyTextureProjection()
{
    Director* director = Director::getInstance();
    // Setting the current projection again rebuilds the matrix from scratch, so the scale
    // multiplied in below does not pile up from call to call.
    director->setProjection(director->getProjection());

    const Size& textureSize = _texture->getContentSizeInPixels();
    const Size windowSize = director->getWinSizeInPixels();
    // The viewport is as large as the texture, so a window-sized projection would be squeezed into
    // it; this matrix enlarges by the ratio to undo that. A 960 pixel window and a 480 pixel
    // texture give ratio 2 and bounds of -0.5 to 0.5, which scale x by 2.
    const float widthRatio = windowSize.width / textureSize.width;
    const float heightRatio = windowSize.height / textureSize.height;
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1.0f, 1.0f, &orthographic);
    director->multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
}

void RenderTexture::keepAliveUntilRendered(bool& pendingFlag)
{
    // One reference per flag, however often begin or saveToFile is called before the frame is
    // drawn. releaseAfterRendered clears the flag and gives back that one reference.
    if (!pendingFlag)
    {
        pendingFlag = true;
        retain();
    }
}

void RenderTexture::releaseAfterRendered(bool& pendingFlag)
{
    // Not release: this runs inside one of the node's own commands, which must outlive the call.
    if (pendingFlag)
    {
        pendingFlag = false;
        autorelease();
    }
}

void RenderTexture::begin()
{
    Director* director = Director::getInstance();
    // Pushed even when there is no texture, because end pops both stacks for each counted begin.
    // The matrices current now are stored for onBegin, since the stacks will hold something else
    // when the renderer gets there.
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    _projectionMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    ++_openBegins;

    if (_texture == nullptr)
        return;

    if (!_keepMatrix)
        applyTextureProjection();

    Renderer* renderer = director->getRenderer();
    if (renderer == nullptr)
        return;
    keepAliveUntilRendered(_pendingDraw);
    // The group is queued first and then made current, so what is added until end lands inside it.
    // The begin command goes in first and binds the framebuffer before the content is drawn.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());
    _beginCommand.init(_globalZOrder);
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags)
{
    // Stored rather than passed along: onClear reads these when the command runs, so they have to
    // stay unchanged until then. They also remain in force for the clear that draw queues. The
    // shorter overloads fill in 0 for values whose buffers their flags leave out.
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);

    begin();

    Renderer* renderer = Director::getInstance()->getRenderer();
    if (_texture == nullptr || renderer == nullptr)
        return;
    // Queued after begin, so the clear runs with this node's framebuffer bound.
    _beginWithClearCommand.init(_globalZOrder);
    renderer->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end()
{
    // A surplus end would pop matrices and a render group that belong to someone else.
    if (_openBegins <= 0)
    {
        log("RenderTexture: end without begin ignored");
        return;
    }
    --_openBegins;

    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    // The same condition as in begin, so the group is popped just when one was pushed. The end
    // command goes in before the pop, which makes it the last of the group.
    if (_texture != nullptr && renderer != nullptr)
    {
        _endCommand.init(_globalZOrder);
        renderer->addCommand(&_endCommand);
        renderer->popGroup();
    }
    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::clearDepth(float depthValue)
{
    // onClearDepth reads the stored value later, inside the begin and end pair that binds the
    // target around it.
    setClearDepth(depthValue);
    begin();
    if (Renderer* renderer = Director::getInstance()->getRenderer();
        renderer != nullptr && _texture != nullptr)
    {
        _clearDepthCommand.init(_globalZOrder);
        renderer->addCommand(&_clearDepthCommand);
    }
    end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    setClearStencil(stencilValue);
    begin();
    if (Renderer* renderer = Director::getInstance()->getRenderer();
        renderer != nullptr && _texture != nullptr)
    {
        _clearStencilCommand.init(_globalZOrder);
        renderer->addCommand(&_clearStencilCommand);
    }
    end();
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Drawing into the texture is queued before the sprite showing it, so the screen gets this frame's
    // picture rather than the last one's.
    draw(renderer, _modelViewTransform, flags);
    // Only the sprite is visited here. Other children reach the renderer through draw, into the
    // texture and not onto the screen, and then only with auto draw on.
    if (_sprite != nullptr)
        _sprite->visit(renderer, _modelViewTransform, flags);

    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_autoDraw || renderer == nullptr)
        return;

    begin();
    if (_texture != nullptr)
    {
        _clearCommand.init(_globalZOrder);
        renderer->addCommand(&_clearCommand);
    }
    sortAllChildren();
    // By index: a child's visit may not change the list, but the list may have grown meanwhile.
    for (size_t i = 0; i < _children.size(); ++i)
    {
        Node* child = _children[i];
        // The sprite shows the very texture being drawn into, and sampling a texture while
        // rendering to it is undefined in GL.
        if (child != _sprite)
            child->visit(renderer, transform, flags);
    }
    end();
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format /*format*/, bool isRGBA,
                               const SaveCallback& callback)
{
    // True from this method means queued, not written: the file is made when onSaveToFile runs,
    // and a failure there is only logged.
    if (!FileUtils::isSafeRelativeName(fileName))
    {
        log("RenderTexture: refused to save to \"%s\": not a name inside the writable folder",
            fileName.c_str());
        return false;
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (fileUtils == nullptr || renderer == nullptr)
    {
        log("RenderTexture: cannot save \"%s\" without files and a renderer", fileName.c_str());
        return false;
    }
    if (renderer->isRendering())
    {
        // The renderer is walking its queues; a command added now could not be drawn safely.
        log("RenderTexture: cannot queue a save of \"%s\" while the frame is being drawn", fileName.c_str());
        return false;
    }
    const std::string writablePath = fileUtils->getWritablePath();
    if (writablePath.empty())
    {
        log("RenderTexture: no writable folder to save \"%s\" in", fileName.c_str());
        return false;
    }

    _saveFileCallback = callback;
    _saveRequests.push_back(SaveRequest{writablePath + fileName, isRGBA, callback});
    // One command serves every save asked for in the frame, so two saves do not share one queued entry.
    if (!_pendingSave)
    {
        keepAliveUntilRendered(_pendingSave);
        _saveToFileCommand.init(_globalZOrder);
        renderer->addCommand(&_saveToFileCommand);
    }
    return true;
}

Image* RenderTexture::newImage(bool flipImage)
{
    if (_texture == nullptr || _FBO == 0)
        return nullptr;

    // The content size, not the texture size, so the padding added by rounding up to a power of
    // two is left out of the image.
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0)
        return nullptr;

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t length = rowBytes * static_cast<size_t>(height);
    auto* readBack = static_cast<unsigned char*>(std::malloc(length));
    auto* flipped = flipImage ? static_cast<unsigned char*>(std::malloc(length)) : nullptr;
    auto* image = new (std::nothrow) Image();
    // One check covers the three allocations; free accepts null, so whichever of them succeeded is
    // cleaned up the same way.
    if (readBack == nullptr || (flipImage && flipped == nullptr) || image == nullptr)
    {
        log("RenderTexture: no memory to read back %d x %d pixels", width, height);
        std::free(readBack);
        std::free(flipped);
        if (image != nullptr)
            image->release();
        return nullptr;
    }

    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy != nullptr)
        clearWithTextureCopy();
    // Rows are packed without padding, as rowBytes assumes; an alignment of 8 would pad rows of
    // odd width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBack);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));

    const unsigned char* pixels = readBack;
    if (flipImage)
    {
        // GL returns the bottom row first, so the rows are copied in reverse. With height 3, row 0
        // comes from row 2, row 1 from row 1 and row 2 from row 0.
        for (int row = 0; row < height; ++row)
        {
            std::memcpy(flipped + static_cast<size_t>(row) * rowBytes,
                        readBack + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
        }
        pixels = flipped;
    }
    const bool ok = image->initWithRawData(pixels, static_cast<ssize_t>(length), width, height, 8, false);
    std::free(readBack);
    std::free(flipped);
    if (!ok)
    {
        image->release();
        return nullptr;
    }
    // The caller owns this reference and has to release it, as onSaveToFile does.
    return image;
}

void RenderTexture::clearWithTextureCopy()
{
    // Needs _FBO bound and _textureCopy set. The copy stands in as colour attachment during the
    // clear, so the real texture keeps its picture, and it is swapped back before anything is
    // drawn or read. The depth buffer is shared by both, so its contents are really lost.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    countClearOf(_texture, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

void RenderTexture::onBegin()
{
    Director* director = Director::getInstance();
    // Taken before the projection is re-applied, which resets the viewport to the window's.
    glGetIntegerv(GL_VIEWPORT, _oldViewport);

    // The matrices found now are kept for onEnd, then replaced by those that begin recorded. With
    // _keepMatrix set, the recorded projection is used as it is.
    _oldProjMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _transformMatrix);

    if (!_keepMatrix)
        applyTextureProjection();

    const Size& viewportSize = _fullviewPort.size;
    // Moves the viewport so that the point rtBegin of the full rectangle falls on the texture's
    // corner. With a 200 pixel viewport, a full width of 100 points and an rtBegin of 10, x is 200
    // / 100 * (0 - 10) = -20. Without a virtual viewport the origins are equal and both offsets
    // are 0.
    const float x =
        viewportSize.width / _fullRect.size.width * (_fullRect.origin.x - _rtTextureRect.origin.x);
    const float y =
        viewportSize.height / _fullRect.size.height * (_fullRect.origin.y - _rtTextureRect.origin.y);
    GL::viewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(viewportSize.width),
                 static_cast<GLsizei>(viewportSize.height));

    // Read at draw time, so a target nested in another goes back to the outer framebuffer and not
    // to the one bound during initialisation.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);

    if (_textureCopy != nullptr)
        clearWithTextureCopy();
}

void RenderTexture::onEnd()
{
    Director* director = Director::getInstance();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    // The viewport onBegin found, not the window's: a target nested in another must get the outer one's.
    GL::viewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
    // What shows the target's texture draws something else now.
    if (_texture != nullptr)
        _texture->noteTexelsDrawn();
    // Last, since the commands of this pass no longer need the reference taken in begin.
    releaseAfterRendered(_pendingDraw);
}

void RenderTexture::onClear()
{
    GLfloat oldColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat oldDepth = 0.0f;
    GLint oldStencil = 0;
    // GL's clear values are global state. Each one about to be changed is saved first and put back
    // after the clear, so later clears elsewhere keep their own; buffers not in the flags are left
    // alone.
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0)
    {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0)
    {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(_clearDepth);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0)
    {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(_clearStencil);
    }

    glClear(_clearFlags);
    countClearOf(_texture, _clearFlags);

    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0)
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0)
        glClearDepthf(oldDepth);
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0)
        glClearStencil(oldStencil);
}

void RenderTexture::onClearDepth()
{
    // Does not look at _clearFlags: clearDepth empties this one buffer whatever an earlier
    // beginWithClear stored.
    GLfloat oldDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    countClearOf(_texture, GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepth);
}

void RenderTexture::onClearStencil()
{
    GLint oldStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glClearStencil(_clearStencil);
    glClear(GL_STENCIL_BUFFER_BIT);
    countClearOf(_texture, GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
}

void RenderTexture::onSaveToFile()
{
    // Swapped out first: a callback may ask for another save, which then waits for the next frame.
    std::vector<SaveRequest> requests;
    requests.swap(_saveRequests);
    for (const SaveRequest& request : requests)
    {
        // Each request reads the pixels anew and releases its image after the callback. Flipped,
        // because image rows run from the top down.
        Image* image = newImage(true);
        if (image != nullptr)
        {
            if (!image->saveToFile(request.fullPath, !request.isRGBA))
                log("RenderTexture: could not save \"%s\"", request.fullPath.c_str());
        }
        else
        {
            log("RenderTexture: nothing to save to \"%s\"", request.fullPath.c_str());
        }
        // Called whether or not the file was written, so a callback must not take the call as
        // proof of success.
        if (request.callback)
            request.callback(this, request.fullPath);
        if (image != nullptr)
            image->release();
    }
    releaseAfterRendered(_pendingSave);
}

} // namespace engine
