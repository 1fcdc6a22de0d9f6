/*
 * Runs the engine's frame loop and owns the services behind it, from scheduler and event
 * dispatcher to renderer and texture cache. Each turn of mainLoop either tears the engine down or
 * draws a frame: measure the step, poll input, update the scheduler, take up a pending scene,
 * render, present, then drain the autorelease pool. Scene changes are only recorded when asked for
 * and carried out between update and render. The matrix stacks hold the current projection and
 * model-view, which setProjection fills and convertToGL reads back. init has to run before any
 * other use, because it gives each stack its bottom entry.
 */
#include "engine/director/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/actions/AnimationCache.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Console.h"
#include "engine/director/EventDispatcher.h"
#include "engine/math/Vec4.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/LabelAtlas.h"
#include "engine/text/StatsDigitsImage.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/time.h>

namespace engine
{
namespace
{

// Filled by getInstance and cleared by the destructor, so a call after the director is gone builds
// a new one.
DisplayLinkDirector* s_sharedDirector = nullptr;

// Both reserves are starting capacities, not limits; the stacks may grow past them.
constexpr size_t SCENE_STACK_RESERVE = 15;
constexpr size_t MATRIX_STACK_RESERVE = 16;

const char* const STATS_TEXTURE_KEY = "/engine_fps_images";
// What the statistics labels last showed, and the smoothed step behind the frame rate.
float s_statsPreviousStep = 0.0f;
// The labels are rewritten only when a count differs from these. ULONG_MAX, set with fresh labels,
// stands for "nothing shown yet".
unsigned long s_statsShownBatches = 0;
unsigned long s_statsShownVertices = 0;

// The renderer culls against the window only under the running scene's default camera: it is told that
// camera whenever the running scene changes.
void showRunningSceneToRenderer(Renderer* renderer, const Scene* running)
{
    // The second argument is true for a running scene even if its default camera is null, which
    // keeps that case apart from having no scene.
    if (renderer != nullptr)
        renderer->setWindowCamera(running != nullptr ? running->getDefaultCamera() : nullptr,
                                  running != nullptr);
}

} // namespace

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

Director* Director::getInstance()
{
    if (s_sharedDirector == nullptr)
    {
        // The pointer is set before init runs, so anything init creates that asks for the instance
        // gets this object instead of starting a second one.
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        if (s_sharedDirector != nullptr)
            s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director() = default;

// The result is true even when an allocation failed. Such a member stays null, and the code using
// it has to allow for that.
bool Director::init()
{
    setDefaultValues();
    // QX_WHOLE_FRAMES=1 draws every frame whole, to compare with.
    const char* whole = std::getenv("QX_WHOLE_FRAMES");
    // Only the exact text "1" turns partial drawing off; an unset variable, "0" or "true" leaves
    // it on.
    _framesDrawnInPart = whole == nullptr || std::strcmp(whole, "1") != 0;

    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(SCENE_STACK_RESERVE);
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _FPSLabel = nullptr;
    _drawnBatchesLabel = nullptr;
    _drawnVerticesLabel = nullptr;
    // The parentheses zero the time. startAnimation overwrites it with the current time before
    // frames are measured against it.
    _lastUpdate = new (std::nothrow) struct timeval();
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size(0.0f, 0.0f);
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    // INT_MIN is the smallest priority an int can express, so no other update can be registered
    // with a lower one.
    if (_scheduler != nullptr && _actionManager != nullptr)
        _scheduler->scheduleUpdate(_actionManager, INT_MIN, false);

    _eventDispatcher = new (std::nothrow) EventDispatcher();
    _eventAfterDraw = new (std::nothrow) EventCustom(EVENT_AFTER_DRAW);
    _eventAfterVisit = new (std::nothrow) EventCustom(EVENT_AFTER_VISIT);
    _eventAfterUpdate = new (std::nothrow) EventCustom(EVENT_AFTER_UPDATE);
    _eventProjectionChanged = new (std::nothrow) EventCustom(EVENT_PROJECTION_CHANGED);
    // Each event is made once and dispatched again every time, carrying the director as user data
    // for its listeners.
    for (EventCustom* event : {_eventAfterDraw, _eventAfterVisit, _eventAfterUpdate, _eventProjectionChanged})
    {
        if (event != nullptr)
            event->setUserData(this);
    }

    _textureCache = new (std::nothrow) TextureCache();
    // Gives every stack one identity entry. The matrix operations read or write the top without
    // checking for an empty stack.
    initMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    // Created quiet: it listens only when asked to.
    _console = new (std::nothrow) Console();
    return true;
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    int fps = conf->getValue("engine.fps", Value(60)).asInt();
    // Keeps the division below away from zero and negative rates: 0 becomes 60, an interval of
    // about 0.0167 s, while 30 gives 0.0333 s.
    if (fps <= 0)
        fps = 60;
    _animationInterval = 1.0 / fps;
    _oldAnimationInterval = _animationInterval;

    _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

    // Any other word leaves the projection as it was (3D).
    const std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
    if (projection == "3d")
        _projection = Projection::_3D;
    else if (projection == "2d")
        _projection = Projection::_2D;
    else if (projection == "custom")
        _projection = Projection::CUSTOM;

    // A name outside the three handled here leaves the default texture format as it was.
    const std::string pixelFormat =
        conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Image::setPVRImagesHavePremultipliedAlpha(
        conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// Order matters here: labels and scenes go first, while the scheduler, dispatcher, renderer and
// texture cache they may use still exist.
Director::~Director()
{
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel})
    {
        if (*label != nullptr)
            (*label)->release();
        *label = nullptr;
    }

    // The running scene holds a reference of its own besides the one of the scene stack; this
    // block drops the first, the loop below the second. The member is cleared before the release
    // so that the scene's destructor finds no running scene.
    if (_runningScene != nullptr)
    {
        Scene* scene = _runningScene;
        _runningScene = nullptr;
        showRunningSceneToRenderer(_renderer, nullptr);
        scene->release();
    }
    // Scenes left on the stack go while this Director is still the instance: their destructors reach it.
    std::vector<Scene*> scenes;
    // The swap empties the member first, so a scene's destructor that reaches the director cannot
    // change the vector being walked.
    scenes.swap(_scenesStack);
    // Cleared without a release: a pending scene is kept alive by its place on the stack alone.
    _nextScene = nullptr;
    for (Scene* scene : scenes)
        scene->release();

    if (_scheduler != nullptr)
        _scheduler->release();
    if (_actionManager != nullptr)
        _actionManager->release();

    delete _eventAfterUpdate;
    delete _eventAfterVisit;
    delete _eventAfterDraw;
    delete _eventProjectionChanged;
    _eventAfterUpdate = _eventAfterVisit = _eventAfterDraw = _eventProjectionChanged = nullptr;

    delete _renderer;
    _renderer = nullptr;
    delete _console;
    _console = nullptr;

    // Purging destroyed it already; a Director deleted without a purge must not leave the loader running.
    destroyTextureCache();

    if (_eventDispatcher != nullptr)
        _eventDispatcher->release();

    delete _lastUpdate;
    _lastUpdate = nullptr;

    Configuration::destroyInstance();

    // Last, because the destructors above may still ask for the instance. A director that is not
    // the shared one leaves the pointer alone.
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Set-up

void Director::setOpenGLView(GLView* openGLView)
{
    if (_openGLView == openGLView)
        return;

    Configuration::getInstance()->gatherGPUInfo();

    // The new view is retained before the old one is released, so it survives even if the old view
    // held its only other reference.
    if (openGLView != nullptr)
        openGLView->retain();
    if (_openGLView != nullptr)
        _openGLView->release();
    _openGLView = openGLView;
    if (_openGLView == nullptr)
        return;

    // The size has to be known before setGLDefaultValues, whose projection and viewport are
    // computed from it; the labels likewise need the view for their origin.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    if (_renderer != nullptr)
        _renderer->initGLView();

    // purgeDirector switches the dispatcher off; attaching a view switches it on again.
    if (_eventDispatcher != nullptr)
        _eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// Blending expects colours already multiplied by their alpha: half-transparent red arrives as 0.5,
// and over a white background gives 0.5 + 1.0 * (1 - 0.5) = 1.0 in the red channel. Turned off,
// the source simply replaces what was there.
void Director::setAlphaBlending(bool on)
{
    if (on)
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        GL::blendFunc(GL_ONE, GL_ZERO);
}

void Director::setDepthTest(bool on)
{
    if (on)
    {
        glClearDepthf(1.0f);
        GL::setDepthTest(true);
        // With less-or-equal, something drawn later at the same depth still appears over what was
        // drawn before it.
        glDepthFunc(GL_LEQUAL);
    }
    else
    {
        GL::setDepthTest(false);
    }
}

void Director::setViewport()
{
    if (_openGLView != nullptr)
        _openGLView->setViewPortInPoints(0.0f, 0.0f, _winSizeInPoints.width, _winSizeInPoints.height);
}

// Replaces the top of the projection stack and resets the top of the model-view stack, except for
// CUSTOM. The window size must be set first, since the 3D case divides by its height.
void Director::setProjection(Projection projection)
{
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection)
    {
    case Projection::_2D:
    {
        loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        Mat4 orthographic;
        // One unit equals one point, with the origin at the lower left and y pointing up. Depths
        // from -1024 to 1024 stay visible.
        Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f,
                                          &orthographic);
        multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D:
    {
        const float zEye = getZEye();
        loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        Mat4 perspective;
        // The far plane is measured from the eye, so it lies half a window height behind the z = 0
        // plane. At height 640 the eye is at about 553.3 and the far distance about 873.3, which
        // reaches z = -320.
        Mat4::createPerspective(60.0f, size.width / size.height, 10.0f, zEye + size.height / 2.0f,
                                &perspective);
        multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, perspective);
        Mat4 lookAt;
        Mat4::createLookAt(Vec3(size.width / 2.0f, size.height / 2.0f, zEye),
                           Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f),
                           &lookAt);
        // Multiplying the camera matrix in second makes it act on points first, before the
        // perspective.
        multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, lookAt);
        loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        break;
    }
    // The matrices are left untouched, so whoever chose this mode loads its own; a listener of the
    // notice below can do it.
    case Projection::CUSTOM:
        break;
    }

    // Stored before the notice goes out, so listeners asking for the projection read the new one.
    _projection = projection;
    GL::projectionChanged();
    dispatchNotice(_eventProjectionChanged);
}

// Builds the three statistics labels anew, keeping their texts if all three existed. It runs
// whenever a view is attached, because the label positions and scale depend on the view and the
// content scale.
void Director::createStatsLabel()
{
    std::string fpsString = "00.0";
    std::string drawBatchString = "000";
    std::string drawVerticesString = "00000";
    if (_FPSLabel != nullptr && _drawnBatchesLabel != nullptr && _drawnVerticesLabel != nullptr)
    {
        fpsString = _FPSLabel->getString();
        drawBatchString = _drawnBatchesLabel->getString();
        drawVerticesString = _drawnVerticesLabel->getString();
    }
    else
    {
        // Fresh labels show placeholders: the next frame writes its counts whatever they are.
        s_statsShownBatches = s_statsShownVertices = ULONG_MAX;
    }
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel})
    {
        if (*label != nullptr)
            (*label)->release();
        *label = nullptr;
    }
    // Frees the key so that the image added below is stored under it as a new texture.
    if (_textureCache != nullptr)
        _textureCache->removeTextureForKey(STATS_TEXTURE_KEY);
    FileUtils::getInstance()->purgeCachedEntries();

    // The default format is shared by the whole engine. It is changed to 16 bits per pixel just
    // for this small image and put back further down, whether or not the texture could be made.
    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    Image* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image != nullptr && _textureCache != nullptr &&
        image->initWithImageData(STATS_DIGITS_PNG, static_cast<ssize_t>(STATS_DIGITS_PNG_SIZE)))
        texture = _textureCache->addImage(image, STATS_TEXTURE_KEY);
    if (texture != nullptr)
    {
        // Cancels the content scale so the digits keep their pixel size: a factor of 2 gives
        // labels scaled by 0.5.
        const float factor = 1.0f / _contentScaleFactor;
        const std::string* texts[] = {&fpsString, &drawBatchString, &drawVerticesString};
        LabelAtlas** labels[] = {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel};
        for (size_t i = 0; i < 3; ++i)
        {
            LabelAtlas* label = LabelAtlas::create();
            if (label == nullptr)
                continue;
            // This reference belongs to the director; without it the label would go when mainLoop
            // clears the autorelease pool. A label that fails to initialise gives it back and
            // leaves its slot null, and showStats then shows none of the three.
            label->retain();
            label->setIgnoreContentScaleFactor(true);
            if (!label->initWithString(*texts[i], texture, 12, 32, '.'))
            {
                label->release();
                continue;
            }
            label->setScale(factor);
            // Over everything, also when queued ahead of the scene (frames drawn in part).
            label->setGlobalZOrder(FLT_MAX);
            *labels[i] = label;
        }
    }
    else
    {
        log("Director: the statistics character map could not be made");
    }

    Texture2D::setDefaultAlphaPixelFormat(currentFormat);
    if (image != nullptr)
        image->release();

    // The row height is cut to a whole number: a content scale of 1 puts the rows at 0, 22 and 44
    // above the visible origin, a scale of 4 turns 5.5 into 5 and puts them at 0, 5 and 10.
    const int height = static_cast<int>(22.0f / _contentScaleFactor);
    const Vec2 origin = _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2(0.0f, 0.0f);
    if (_drawnVerticesLabel != nullptr)
        _drawnVerticesLabel->setPosition(Vec2(0.0f, static_cast<float>(height * 2)) + origin);
    if (_drawnBatchesLabel != nullptr)
        _drawnBatchesLabel->setPosition(Vec2(0.0f, static_cast<float>(height)) + origin);
    if (_FPSLabel != nullptr)
        _FPSLabel->setPosition(origin);
}

void Director::showStats()
{
    // Time is added even while the statistics are hidden, so the frame rate is usually refreshed
    // in the first frame that shows them.
    _accumDt += _deltaTime;
    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr ||
        _drawnVerticesLabel == nullptr)
        return;

    // Sized for any float: "%.1f" of a huge rate runs to some forty characters.
    char buffer[96];
    // A running average with one tenth of the new step: after 0.020 s, a step of 0.010 s gives
    // 0.001 + 0.018 = 0.019 s, or about 52.6 frames per second.
    s_statsPreviousStep = _deltaTime * 0.1f + s_statsPreviousStep * 0.9f;
    _frameRate = 1.0f / s_statsPreviousStep;
    // The text changes only after more than a tenth of a second has gathered, which keeps it
    // readable and saves rebuilding the label every frame.
    if (_accumDt > 0.1f)
    {
        snprintf(buffer, sizeof(buffer), "%.1f / %.3f", static_cast<double>(_frameRate),
                 static_cast<double>(_secondsPerFrame));
        _FPSLabel->setString(buffer);
        _accumDt = 0.0f;
    }

    if (_renderer != nullptr)
    {
        // When drawScene calls this ahead of the scene, the counters have not been cleared yet, so
        // the numbers are those of the previous frame.
        const auto batches = static_cast<unsigned long>(_renderer->getDrawnBatches());
        const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
        if (batches != s_statsShownBatches)
        {
            snprintf(buffer, sizeof(buffer), "GL calls:%6lu", batches);
            _drawnBatchesLabel->setString(buffer);
            s_statsShownBatches = batches;
        }
        if (vertices != s_statsShownVertices)
        {
            snprintf(buffer, sizeof(buffer), "GL verts:%6lu", vertices);
            _drawnVerticesLabel->setString(buffer);
            s_statsShownVertices = vertices;
        }
    }

    // The labels belong to no scene, so they are visited by hand to get their draw commands into
    // the renderer.
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

// Measures from the time calculateDeltaTime stored at the start of the frame to now, and averages
// it like the frame rate. It must not store the new time, or the next step would come out too
// short.
void Director::calculateMPF()
{
    struct timeval now;
    if (_lastUpdate == nullptr || FrameClock::getTimeOfDay(&now) != 0)
        return;
    // Seconds and microseconds are subtracted apart: from 4 s 900000 to 5 s 100000 gives 1 - 0.8 =
    // 0.2 s. Converting whole timestamps to float would lose the fraction.
    const float spent = static_cast<float>(now.tv_sec - _lastUpdate->tv_sec) +
                        static_cast<float>(now.tv_usec - _lastUpdate->tv_usec) / 1000000.0f;
    _lastFrameSeconds = spent;
    _secondsPerFrame = spent * 0.1f + _secondsPerFrame * 0.9f;
}

// ---------------------------------------------------------------------------------------------------------
// Scenes

void Director::runWithScene(Scene* scene)
{
    if (scene == nullptr)
        return;
    // The scene now running stays on the stack beneath the new one, so it is to be exited but not
    // cleaned up.
    _sendCleanupToScene = false;
    scene->retain();
    _scenesStack.push_back(scene);
    _nextScene = scene;
    // Restarts the clock too, so time spent loading the scene does not count as a step.
    startAnimation();
}

void Director::replaceScene(Scene* scene)
{
    if (scene == nullptr)
        return;
    if (_runningScene == nullptr)
    {
        runWithScene(scene);
        return;
    }
    // Already pending: going on would clean up the very scene that is about to be shown.
    if (scene == _nextScene)
        return;

    // An earlier request not yet carried out is overridden. Its scene is exited only if it was
    // already entered, as the incoming scene of a transition can be.
    if (_nextScene != nullptr)
    {
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    scene->retain();
    if (_scenesStack.empty())
    {
        _scenesStack.push_back(scene);
    }
    else
    {
        // Only the stack's reference to the old scene is dropped. If it is the running scene, it
        // lives on through the director's own reference until setNextScene lets it go.
        Scene* old = _scenesStack.back();
        _scenesStack.back() = scene;
        old->release();
    }
    _nextScene = scene;
}

// The caller must have checked that a scene is pending; it is used here without a test.
void Director::setNextScene()
{
    const bool newIsTransition = _nextScene->isTransitionScene();

    // A transition scene drives the outgoing and incoming scenes' life cycle itself.
    if (!newIsTransition && _runningScene != nullptr)
    {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene)
            _runningScene->cleanup();
    }

    if (_runningScene != nullptr)
        _runningScene->release();
    _runningScene = _nextScene;
    showRunningSceneToRenderer(_renderer, _runningScene);
    // The second reference, for being the running scene; the first was taken when the scene was
    // put on the stack.
    _nextScene->retain();
    // Cleared before the scene is entered, so a scene that asks for a replacement from its onEnter
    // has that request kept for the next frame.
    _nextScene = nullptr;

    // The incoming scene of a finished transition was entered by it; any other scene, including one that
    // cuts a transition short, is entered here.
    if (_runningScene != nullptr && !_runningScene->isRunning())
    {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Frame loop

void Director::calculateDeltaTime()
{
    struct timeval now;
    if (FrameClock::getTimeOfDay(&now) != 0)
    {
        // The stored time stays as it was, so the next successful reading covers the gap.
        _deltaTime = 0.0f;
        return;
    }

    // The flag is set after a start or a resume, so that a long stop does not reach the scheduler
    // as one huge step.
    if (_nextDeltaTimeZero || _lastUpdate == nullptr)
    {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    }
    else
    {
        _deltaTime = static_cast<float>(now.tv_sec - _lastUpdate->tv_sec) +
                     static_cast<float>(now.tv_usec - _lastUpdate->tv_usec) / 1000000.0f;
        // When the clock was set back the step is zero, and the earlier time stored below becomes
        // the new base for the next frame.
        if (_deltaTime < 0.0f)
            _deltaTime = 0.0f;
    }

    if (_lastUpdate != nullptr)
        *_lastUpdate = now;
}

// Draws the present state once more: no time is measured and the scheduler does not run, but input
// is polled and a pending scene is still taken up.
void Director::redrawScene()
{
    _redrawing = true;
    drawScene();
    _redrawing = false;
}

void Director::drawScene()
{
    // A frame without elapsed time (the first after a start, a clock that failed or ran back) is skipped
    // whole.
    if (!_redrawing)
    {
        calculateDeltaTime();
        // FLT_EPSILON is about 0.00000012, so even a step of one microsecond passes and in effect
        // only zero is skipped. A skipped frame polls no input and takes up no scene either.
        if (_deltaTime < FLT_EPSILON)
            return;
    }

    // Polled while paused as well, so that input can still lead to a resume.
    if (_openGLView != nullptr)
        _openGLView->pollInputEvents();

    if (!_paused && !_redrawing)
    {
        if (_scheduler != nullptr)
            _scheduler->update(_deltaTime);
        dispatchNotice(_eventAfterUpdate);
    }

    if (WorkCounter::isCounting())
    {
        const Size target = _openGLView != nullptr ? _openGLView->getFramebufferSize() : Size();
        WorkCounter::beginFrame(static_cast<int>(target.width), static_cast<int>(target.height));
    }
    // Done after the update, so no scene is swapped out beneath a scheduled callback, and outside
    // the pause test, so scenes also change while paused.
    if (_nextScene != nullptr)
        setNextScene();

    // Where the framebuffer keeps its pixels between frames, the renderer clears and draws again only what
    // changed: on a software rasterizer every pixel costs. It can tell only of frames whose commands all
    // come in one pass, of one camera: the statistics then go in ahead of the scene, drawn after it by
    // their global order.
    const bool drawnInPart = _renderer != nullptr && _openGLView != nullptr && _framesDrawnInPart &&
                             _openGLView->keepsFrames() &&
                             (_runningScene == nullptr || _runningScene->getCameras().size() <= 1);
    if (drawnInPart)
    {
        const Size frame = _openGLView->getFramebufferSize();
        _renderer->getScreenFrames().beginFrame(true, static_cast<int>(frame.width),
                                                static_cast<int>(frame.height));
    }
    else
    {
        Renderer::clearFramebuffer();
        if (_renderer != nullptr)
        {
            const Size frame = _openGLView != nullptr ? _openGLView->getFramebufferSize() : Size();
            _renderer->getScreenFrames().drawsWholeFrame(static_cast<int>(frame.width),
                                                         static_cast<int>(frame.height));
        }
    }

    // Works on a copy of the top matrix, which the pop after drawing discards along with whatever
    // was changed in it.
    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    // Without a running scene the statistics keep their place after the scene step, even in a
    // frame drawn in part.
    const bool statsAhead = drawnInPart && _runningScene != nullptr;
    if (_displayStats && statsAhead)
        showStats();

    if (_runningScene != nullptr && _renderer != nullptr)
    {
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        dispatchNotice(_eventAfterVisit);
    }

    if (_displayStats && !statsAhead)
        showStats();

    if (_renderer != nullptr)
    {
        _renderer->render();
        _renderer->getScreenFrames().endFrame();
    }

    // Sent when the frame is rendered but not yet presented, so a listener can still read the
    // finished pixels.
    dispatchNotice(_eventAfterDraw);

    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;

    if (_openGLView != nullptr)
    {
        // drawnInPart already implies a renderer, so it is used here without a test.
        if (drawnInPart)
        {
            // Only what was drawn again need reach the window.
            _openGLView->limitNextPresent(_renderer->getScreenFrames().getRedrawnRects());
        }
        _openGLView->swapBuffers();
    }

    // Comes after the swap so that time spent presenting is counted; the figure appears in the
    // statistics of a later frame.
    if (_displayStats)
        calculateMPF();
}

void Director::pause()
{
    // A second pause would otherwise save the slow interval of 0.25 s as the one to return to.
    if (_paused)
        return;
    _oldAnimationInterval = _animationInterval;
    // Four frames per second while paused.
    setAnimationInterval(1.0 / 4.0);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    // Brings back the interval from before the pause, which also overrides one set during it.
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0.0f;
    // Set here as well because setAnimationInterval restarts the clock only while the animation is
    // running.
    _nextDeltaTimeZero = true;
}

void Director::end()
{
    // Only a flag: the caller may be scene code in the middle of a frame, so the teardown waits
    // for the next mainLoop.
    _purgeDirectorInNextLoop = true;
}

// Callbacks and events are stopped first, then scenes go, then the caches they drew from, and the
// view last, so that textures are let go while the view is still there.
void Director::purgeDirector()
{
    if (_scheduler != nullptr)
        _scheduler->unscheduleAll();
    if (_eventDispatcher != nullptr)
        _eventDispatcher->setEnabled(false);

    if (_runningScene != nullptr)
    {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    showRunningSceneToRenderer(_renderer, nullptr);
    _nextScene = nullptr;
    std::vector<Scene*> scenes;
    scenes.swap(_scenesStack);
    for (Scene* scene : scenes)
        scene->release();

    stopAnimation();

    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel})
    {
        if (*label != nullptr)
            (*label)->release();
        *label = nullptr;
    }

    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();

    destroyTextureCache();

    if (_openGLView != nullptr)
    {
        GLView* view = _openGLView;
        // The member is cleared before end is called, so nothing that call sets off can reach the
        // view through the director.
        _openGLView = nullptr;
        view->end();
    }

    // Gives up the reference from creation, which may delete this object; no member may be touched
    // after it.
    release();
}

void Director::dispatchNotice(EventCustom* notice)
{
    if (_eventDispatcher != nullptr && notice != nullptr)
        _eventDispatcher->dispatchEvent(notice);
}

void Director::destroyTextureCache()
{
    // Both the purge and the destructor come here; the null test makes the second call do nothing.
    if (_textureCache == nullptr)
        return;
    _textureCache->waitForQuit();
    _textureCache->release();
    _textureCache = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Matrix stacks

std::vector<Mat4>* Director::getMatrixStack(MatrixStackType type)
{
    switch (type)
    {
    case MatrixStackType::MATRIX_STACK_MODELVIEW:
        return &_modelViewMatrixStack;
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return &_projectionMatrixStack;
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return &_textureMatrixStack;
    }
    // Reached only by a value outside the enumeration; the stack operations then do nothing.
    return nullptr;
}

void Director::initMatrixStack()
{
    for (auto* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack})
    {
        // Every stack restarts with exactly one entry, the least it may hold; popMatrix keeps to
        // the same rule.
        stack->clear();
        stack->reserve(MATRIX_STACK_RESERVE);
        stack->push_back(Mat4::IDENTITY);
    }
}

void Director::resetMatrixStack()
{
    initMatrixStack();
}

void Director::pushMatrix(MatrixStackType type)
{
    if (std::vector<Mat4>* stack = getMatrixStack(type))
    {
        // A copy first: push_back of one of the vector's own elements may reallocate under it.
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::popMatrix(MatrixStackType type)
{
    std::vector<Mat4>* stack = getMatrixStack(type);
    // The bottom entry stays: every other operation reads the top.
    if (stack != nullptr && stack->size() > 1)
        stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type)
{
    if (std::vector<Mat4>* stack = getMatrixStack(type))
        stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat)
{
    if (std::vector<Mat4>* stack = getMatrixStack(type))
        stack->back() = mat;
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat)
{
    // The new matrix goes on the right, so it acts on points before those already on the stack.
    if (std::vector<Mat4>* stack = getMatrixStack(type))
        stack->back() = stack->back() * mat;
}

// Returns a reference into the stack itself. A later push may move the entries and a later load
// overwrites them, so copy the matrix to keep it.
const Mat4& Director::getMatrix(MatrixStackType type)
{
    switch (type)
    {
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.back();
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    case MatrixStackType::MATRIX_STACK_MODELVIEW:
        break;
    }
    return _modelViewMatrixStack.back();
}

// ---------------------------------------------------------------------------------------------------------
// Sizes and conversions

Size Director::getWinSizeInPixels() const
{
    // At a content scale of 2, a window of 960 by 640 points is 1920 by 1280 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size(0.0f, 0.0f);
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2(0.0f, 0.0f);
}

float Director::getZEye() const
{
    // The divisor is close to 2 * tan(30°), about 1.1547, so the 60-degree view of the 3D
    // projection just about spans the window height at z = 0. For 640 points the eye stands at
    // about 553.3, where 638.9 points are in view.
    return _winSizeInPoints.height / 1.1566f;
}

Mat4 Director::getClipTransform()
{
    return getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
           getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Turns a point with y counted down from the top of the design area into world coordinates with y
// counted up. In 2D a y of 100 in a height of 640 becomes 540; otherwise the point goes back
// through the inverse of the current matrices.
Vec2 Director::convertToGL(const Vec2& point)
{
    // Without a view there is no design area to convert from.
    if (_openGLView == nullptr)
        return point;
    const Size& glSize = _openGLView->getDesignResolutionSize();
    if (glSize.width <= 0.0f || glSize.height <= 0.0f)
        return point;
    // The orthographic projection maps the design area one to one: flipping y is exact, where going through
    // the inverse matrix leaves a rounding error (a 10-point drag would arrive as 9.9999).
    if (_projection == Projection::_2D)
        return Vec2(point.x, glSize.height - point.y);

    const Mat4 transform = getClipTransform();
    const Mat4 transformInv = transform.getInversed();
    // The depth at which the world origin lands after the perspective division. Using it for the
    // point places the result on the z = 0 plane when the camera faces that plane squarely.
    const float zClip = transform.m[14] / transform.m[15];

    // Maps the design area to -1..1 and flips y: in 960 by 640, the point (240, 160) becomes
    // (-0.5, 0.5).
    const Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip,
                         1.0f);
    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    // Undoes the perspective: the inverse yields coordinates scaled by w, which have to be divided
    // by it.
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

// ---------------------------------------------------------------------------------------------------------
// DisplayLinkDirector

DisplayLinkDirector::DisplayLinkDirector() = default;

DisplayLinkDirector::~DisplayLinkDirector() = default;

void DisplayLinkDirector::mainLoop()
{
    // Tested before the stopped state, so an end requested while the animation is stopped still
    // takes effect.
    if (_purgeDirectorInNextLoop)
    {
        // Reset beforehand, since purgeDirector may delete this object; for the same reason the
        // method returns right after it.
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_invalid)
        return;

    drawScene();
    // Objects autoreleased during the frame live until it has been drawn; whatever must last
    // longer needs a retain.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void DisplayLinkDirector::startAnimation()
{
    if (_lastUpdate != nullptr)
        FrameClock::getTimeOfDay(_lastUpdate);
    _invalid = false;
    if (Application* application = Application::getInstance())
        application->setAnimationInterval(_animationInterval);
    // The next frame gets a step of zero, which drawScene skips, so motion begins with the frame
    // after it.
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation()
{
    // Nothing but a flag: mainLoop may still be called, and returns without drawing or clearing
    // the pool.
    _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    // A running animation is restarted to hand the new interval to the application, at the cost of
    // one skipped frame. A stopped one just keeps the value for its next start.
    if (!_invalid)
    {
        stopAnimation();
        startAnimation();
    }
}

} // namespace engine
