#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"

#include <vector>

struct timeval;

namespace engine
{

class ActionManager;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
class Console;

enum class MatrixStackType : int
{
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// The process-wide owner of the frame: its services, the running scene, the window size and the matrix
// stacks. Once per display refresh the platform calls `mainLoop`, which measures the step, ticks the
// scheduler, switches scenes when asked, renders the running scene, swaps the buffers and drains the
// autorelease pool.
class Director : public Ref
{
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    enum class Projection : int
    {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static Director* getInstance();

    ~Director() override;

    virtual bool init();
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    // Set-up
    void setOpenGLView(GLView* openGLView);
    GLView* getOpenGLView() { return _openGLView; }
    void setProjection(Projection projection);
    Projection getProjection() { return _projection; }
    void setGLDefaultValues();
    void setViewport();
    void setDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);

    // Statistics display
    void createStatsLabel();
    bool isDisplayStats() { return _displayStats; }
    // Where the view keeps its pixels, frames draw again only what changed; off, every frame is drawn whole
    // (also when the environment has QX_WHOLE_FRAMES=1).
    void setFramesDrawnInPart(bool on) { _framesDrawnInPart = on; }
    bool getFramesDrawnInPart() const { return _framesDrawnInPart; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    // Scenes
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() { return _runningScene; }
    bool isSendCleanupToScene() { return _sendCleanupToScene; }

    // Frame loop
    void drawScene();
    // The scene drawn again as it stands, its time not moved: also while the frame loop is stopped (the game
    // in the background) and for the first frame after a start, which drawScene skips. A resized window is
    // never left showing an empty or stale picture.
    void redrawScene();
    void pause();
    void resume();
    bool isPaused() { return _paused; }
    void end();
    double getAnimationInterval() { return _animationInterval; }
    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The last frame's own time (update, drawing, buffer swap), of which getSecondsPerFrame is a running
    // average. Measured only while the statistics show.
    float getLastFrameSeconds() const { return _lastFrameSeconds; }

    // Matrix stacks
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type);
    void initMatrixStack();
    void resetMatrixStack();

    // Sizes and conversions
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getZEye() const;
    Vec2 convertToGL(const Vec2& point);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Called by the GL view when its design resolution changes.
    void setWinSizeInPoints(const Size& size) { _winSizeInPoints = size; }

    // Services
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Console* getConsole() const { return _console; }

protected:
    Director();

    void purgeDirector();
    void destroyTextureCache();
    void dispatchNotice(EventCustom* notice);
    void setNextScene();
    void calculateDeltaTime();
    void showStats();
    void calculateMPF();
    Mat4 getClipTransform();
    std::vector<Mat4>* getMatrixStack(MatrixStackType type);

    bool _purgeDirectorInNextLoop = false;

    // Reserved up front so that pushing and popping in the frame never allocates.
    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    float _deltaTime = 0.0f;

    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;

    bool _displayStats = false;
    bool _framesDrawnInPart = true;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;

    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;

    bool _paused = false;
    bool _redrawing = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 0.0f;
    float _lastFrameSeconds = 0.0f;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    std::vector<Scene*> _scenesStack;

    struct timeval* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
};

// The only Director there is: driven by the platform's display link (on Linux, the application's frame loop).
class DisplayLinkDirector : public Director
{
public:
    DisplayLinkDirector();
    ~DisplayLinkDirector() override;

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;

    bool isInvalid() const { return _invalid; }

protected:
    bool _invalid = false;
};

} // namespace engine
