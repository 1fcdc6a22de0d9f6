#pragma once

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/platform/Image.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

namespace engine
{

class Sprite;

// An off-screen drawing target: a framebuffer whose colour attachment is a texture, optionally with a depth
// (and stencil) render buffer. Whatever is visited between `begin` and `end` is drawn into the texture when
// the renderer reaches it; the texture is shown through a flipped sprite the node owns as its child, and can
// be read back (`newImage`) or saved (`saveToFile`).
//
// A render texture with work queued in the renderer keeps itself alive until that work has run, so it may
// be released right after `end` or `saveToFile`.
class RenderTexture : public Node
{
public:
    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;

    // Width and height in points; RGBA8888 without depth. Null when the target cannot be made.
    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    // depthStencilFormat: 0 for none, else a render-buffer format such as GL_DEPTH_COMPONENT16 or
    // GL_DEPTH24_STENCIL8_OES (which also attaches the buffer as stencil).
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    ~RenderTexture() override;

    // Refused (false and a log line) for sizes below one pixel or beyond the GL's limits, and for pixel
    // formats a framebuffer cannot draw into.
    virtual bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                        GLuint depthStencilFormat = 0);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Queues the restore of the previous target; an `end` without a `begin` is ignored.
    virtual void end();
    virtual void clearDepth(float depthValue);
    // Deferred like the other clears, so that it reaches this texture's stencil and not the screen's.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    using Node::visit;

    // Queues a save of the texture as it stands at that point of the frame. `fileName` is relative to the
    // writable path (absolute names and ".." segments are refused: false); PNG when it names ".png", else
    // JPEG; `format` is not consulted. The callback follows the attempt, with the full path.
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    const SaveCallback& callback = nullptr);

    // A new image of the texture's current pixels (the caller releases it), top row first when `flipImage`,
    // else in GL order; null when there is no texture or no memory.
    Image* newImage(bool flipImage = true);

    Sprite* getSprite() const { return _sprite; }
    // Retained; the previous one is released. It is not added as a child. The texture stays the node's
    // whatever sprite shows it.
    void setSprite(Sprite* sprite);

    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    bool isKeepMatrix() const { return _keepMatrix; }
    // Draws into a part of a larger virtual target: `rtBegin` is where this texture starts within
    // `fullRect` (points), `fullViewport` the pixel size of that whole.
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    GLuint getFramebuffer() const { return _FBO; }
    GLuint getDepthRenderBuffer() const { return _depthRenderBuffer; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }

protected:
    RenderTexture();

    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onClearStencil();
    void onSaveToFile();

    // The orthographic correction `begin` and `onBegin` multiply into the projection: maps the window's
    // clip space onto the texture's.
    void applyTextureProjection();
    // Attaches the texture copy and clears, for GPUs that keep stale data across a framebuffer switch.
    void clearWithTextureCopy();
    // Holds the node until the renderer has run the commands queued for it this frame.
    void keepAliveUntilRendered(bool& pendingFlag);
    void releaseAfterRendered(bool& pendingFlag);

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    // The colour attachment; retained by the node as well as by the sprite.
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    CustomCommand _clearStencilCommand;

    SaveCallback _saveFileCallback;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;

private:
    struct SaveRequest
    {
        std::string fullPath;
        bool isRGBA;
        SaveCallback callback;
    };

    // The viewport found by onBegin, put back by onEnd so a target nested in another keeps the outer one's.
    GLint _oldViewport[4] = {0, 0, 0, 0};
    // begin calls not yet matched by end.
    int _openBegins = 0;
    bool _pendingDraw = false;
    bool _pendingSave = false;
    std::vector<SaveRequest> _saveRequests;
};

} // namespace engine
