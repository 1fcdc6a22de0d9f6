/*
 * Drives the Director one manual-clock step at a time and checks what can be seen from outside:
 * frame and swap counts, reference counts, life-cycle order, notices, matrices and sizes. Scenes
 * and listeners append to a Log, and whole logs are compared, so a missing, extra or misplaced
 * call fails as well. The frame after a start is skipped, so a test has to step twice before a new
 * scene is running. Logs are cleared and counters read after that warm-up, so the checks cover
 * only what follows.
 */
#include "DirectorFixture.h"

#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <string>
#include <vector>

using namespace engine;
using directortest::DirectorFixture;

namespace
{

using Log = std::vector<std::string>;

// A scene that reports its life cycle and its destruction.
class RecordingScene : public Scene
{
public:
    static RecordingScene* create(const std::string& name, Log* log)
    {
        // The reference from `new` goes to the autorelease pool, so the scene lives past the next
        // drain only if something else, such as the Director, has retained it.
        auto* scene = new RecordingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }

    ~RecordingScene() override { _log->push_back(_name + ":deleted"); }

    void onEnter() override
    {
        // Logged before the base call, as in the other overrides, so this entry comes ahead of
        // whatever the base class sets off.
        _log->push_back(_name + ":onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        _log->push_back(_name + ":didFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        _log->push_back(_name + ":didStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        _log->push_back(_name + ":onExit");
        Scene::onExit();
    }
    void cleanup() override
    {
        _log->push_back(_name + ":cleanup");
        Scene::cleanup();
    }

private:
    RecordingScene(std::string name, Log* log) : _name(std::move(name)), _log(log) {}

    std::string _name;
    // Not owned. The destructor writes to it too, so it must outlive the scene and not just the
    // scene's time on screen.
    Log* _log;
};

class DirectorTest : public DirectorFixture
{
protected:
    // Runs `scene` and steps past the skipped first frame.
    void run(Scene* scene)
    {
        // The scene is only pending after this call. The first step is skipped, and the second
        // makes it the running scene.
        _director->runWithScene(scene);
        step();
        step();
    }

    // Outlives the test body: scenes still running report to it when the Director is purged.
    Log _log;
};

TEST_F(DirectorTest, FirstFrameAfterStartIsSkippedButStillDrainsThePool)
{
    run(Scene::create());
    // Starting again arms the skip once more, although run() has already stepped past one skipped
    // frame.
    _director->startAnimation();

    Node* probe = Node::create();
    // The count is now 2, one for the pool and one for the test. Without this retain the drain
    // would delete the probe before its count could be read.
    probe->retain();
    const unsigned int frames = _director->getTotalFrames();
    const int swaps = _view->swaps;

    step();
    EXPECT_EQ(_director->getDeltaTime(), 0.0f);
    EXPECT_EQ(_director->getTotalFrames(), frames);
    EXPECT_EQ(_view->swaps, swaps);
    EXPECT_EQ(probe->getReferenceCount(), 1u); // the pool let go of it

    step();
    EXPECT_EQ(_director->getTotalFrames(), frames + 1);
    EXPECT_EQ(_view->swaps, swaps + 1);
    EXPECT_NEAR(_director->getDeltaTime(), 1.0f / 60.0f, 1e-5f);
    probe->release();
}

TEST_F(DirectorTest, FirstFrameAfterResumeIsSkipped)
{
    run(Scene::create());
    _director->pause();
    EXPECT_TRUE(_director->isPaused());
    EXPECT_DOUBLE_EQ(_director->getAnimationInterval(), 0.25);
    // Steps match the paused interval of 0.25 s. The frame count is read after them, so the test
    // doesn't depend on how many paused frames were drawn.
    step(0.25);
    step(0.25);
    const unsigned int frames = _director->getTotalFrames();

    _director->resume();
    EXPECT_DOUBLE_EQ(_director->getAnimationInterval(), 1.0 / 60.0);
    step();
    EXPECT_EQ(_director->getTotalFrames(), frames);
    step();
    EXPECT_EQ(_director->getTotalFrames(), frames + 1);
}

TEST_F(DirectorTest, StepsWithoutElapsedTimeAreSkipped)
{
    run(Scene::create());
    const unsigned int frames = _director->getTotalFrames();

    step(0.0);
    EXPECT_EQ(_director->getTotalFrames(), frames);
    // One microsecond is enough to count as a frame, so only a step of zero is dropped, not merely
    // a short one.
    step(1e-6);
    EXPECT_EQ(_director->getTotalFrames(), frames + 1);
    EXPECT_NEAR(_director->getDeltaTime(), 1e-6f, 1e-7f);

    // A clock that runs back, or fails, gives a step of 0.
    step(-1.0);
    EXPECT_EQ(_director->getTotalFrames(), frames + 1);
    FrameClock::setManualClockFails(true);
    step();
    EXPECT_EQ(_director->getTotalFrames(), frames + 1);
    FrameClock::setManualClockFails(false);
    // Manual time is still almost a second behind its highest reading. This frame can count only
    // if the Director measures from a reading taken after the jump back, not from the highest one
    // seen.
    step();
    EXPECT_EQ(_director->getTotalFrames(), frames + 2);
}

TEST_F(DirectorTest, StoppedLoopNeitherDrawsNorDrains)
{
    run(Scene::create());
    _director->stopAnimation();
    Node* probe = Node::create();
    probe->retain();
    const unsigned int frames = _director->getTotalFrames();

    step();
    step();
    EXPECT_EQ(_director->getTotalFrames(), frames);
    // Still 2: the pool's reference is dropped by the main loop, and a stopped loop leaves it
    // alone.
    EXPECT_EQ(probe->getReferenceCount(), 2u);

    _director->startAnimation();
    // One step is enough here, because the skipped first frame drains the pool too.
    step();
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    probe->release();
}

TEST_F(DirectorTest, ReplaceSceneWithoutARunningSceneActsAsRunWithScene)
{
    Log& log = _log;
    auto* scene = RecordingScene::create("A", &log);
    _director->replaceScene(scene);
    // With no outgoing scene there is nothing to clean up, so the flag stays false.
    EXPECT_FALSE(_director->isSendCleanupToScene());
    step();
    EXPECT_EQ(_director->getRunningScene(), nullptr); // first frame skipped
    step();
    EXPECT_EQ(_director->getRunningScene(), scene);
    EXPECT_EQ(log, (Log{"A:onEnter", "A:didFinish"}));
}

TEST_F(DirectorTest, ReplacingTwiceBeforeAFrameCleansUpTheFirstPendingScene)
{
    Log& log = _log;
    run(RecordingScene::create("old", &log));
    log.clear();

    auto* first = RecordingScene::create("first", &log);
    auto* second = RecordingScene::create("second", &log);
    _director->replaceScene(first);
    _director->replaceScene(first); // already pending: nothing
    EXPECT_TRUE(log.empty());
    // The displaced scene is cleaned up at once, without waiting for a frame. It never entered, so
    // it gets no onExit, and "old" is untouched until the step below.
    _director->replaceScene(second);
    EXPECT_EQ(log, (Log{"first:cleanup"}));

    // The pool held the last reference to `first`. `second` came from the same pool but survives,
    // as the Director keeps the pending scene alive.
    drain();
    EXPECT_EQ(log, (Log{"first:cleanup", "first:deleted"}));

    log.clear();
    step();
    EXPECT_EQ(_director->getRunningScene(), second);
    // The outgoing scene is torn down completely, deletion included, before the next one enters.
    EXPECT_EQ(log, (Log{"old:didStart", "old:onExit", "old:cleanup", "old:deleted", "second:onEnter",
                        "second:didFinish"}));
}

TEST_F(DirectorTest, PendingSceneThatIsRunningElsewhereGetsOnExitBeforeCleanup)
{
    Log& log = _log;
    run(RecordingScene::create("old", &log));
    auto* pending = RecordingScene::create("pending", &log);
    pending->onEnter(); // as a transition would have started it
    log.clear();

    _director->replaceScene(pending);
    _director->replaceScene(Scene::create());
    // Having entered, the scene gets onExit ahead of cleanup, unlike the never-entered one in the
    // test above.
    EXPECT_EQ(log, (Log{"pending:onExit", "pending:cleanup"}));
}

TEST_F(DirectorTest, ScenesEnterParentBeforeChildren)
{
    Log log;
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grandChild = Node::create();
    // The tree is complete before the scene runs, so the logged order comes from the scene's own
    // enter.
    child->addChild(grandChild);
    scene->addChild(child);
    scene->setOnEnterCallback([&] { log.push_back("scene"); });
    child->setOnEnterCallback([&] { log.push_back("child"); });
    grandChild->setOnEnterCallback([&] { log.push_back("grandChild"); });
    scene->setOnExitCallback([&] { log.push_back("scene:exit"); });
    child->setOnExitCallback([&] { log.push_back("child:exit"); });

    run(scene);
    EXPECT_EQ(log, (Log{"scene", "child", "grandChild"}));

    log.clear();
    _director->replaceScene(Scene::create());
    step();
    // Exit also runs from parent to child. The grandchild has no exit callback, hence two entries.
    EXPECT_EQ(log, (Log{"scene:exit", "child:exit"}));
}

TEST_F(DirectorTest, EngineNoticesCarryTheDirector)
{
    run(Scene::create());
    Log log;
    EventDispatcher* dispatcher = _director->getEventDispatcher();
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                             Director::EVENT_AFTER_DRAW, Director::EVENT_PROJECTION_CHANGED})
    {
        // Registered after run(), so the start-up frames leave nothing in the log.
        dispatcher->addCustomEventListener(name,
                                           [this, &log](EventCustom* event)
                                           {
                                               log.push_back(event->getEventName());
                                               EXPECT_EQ(event->getUserData(), _director);
                                           });
    }

    step();
    EXPECT_EQ(log, (Log{"director_after_update", "director_after_visit", "director_after_draw"}));

    log.clear();
    _director->setProjection(Director::Projection::_3D);
    // No step in between: this notice is sent from within setProjection, not by the next frame.
    EXPECT_EQ(log, (Log{"director_projection_changed"}));
    EXPECT_EQ(_director->getProjection(), Director::Projection::_3D);

    // Paused: drawn, but no update and so no update notice.
    log.clear();
    _director->pause();
    step(0.25);
    step(0.25);
    // Two steps give one pair of notices, since pausing also costs a skipped frame.
    EXPECT_EQ(log, (Log{"director_after_visit", "director_after_draw"}));
}

TEST_F(DirectorTest, NoRunningSceneMeansNoVisitNotice)
{
    Log log;
    _director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_VISIT,
                                                            [&](EventCustom*) { log.push_back("visit"); });
    // No runWithScene here, so the loop is started by hand. The second step still counts as a
    // frame, with nothing to visit.
    _director->startAnimation();
    step();
    step();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(_director->getTotalFrames(), 1u);
}

TEST_F(DirectorTest, EndPurgesAtTheNextCallback)
{
    Log& log = _log;
    run(RecordingScene::create("running", &log));
    Director* old = _director;
    EventDispatcher* oldDispatcher = old->getEventDispatcher();
    // Keeps the dispatcher alive past the purge, so its disabled state can be read.
    oldDispatcher->retain();
    // Compared as a difference, because the counter is static and the purge after each other test
    // raises it too.
    const int ended = directortest::CountingView::endedViews();
    log.clear();

    _director->end();
    // end() only asks for the purge; the scene hears nothing until the next mainLoop().
    EXPECT_TRUE(log.empty());
    _director->mainLoop();

    // A purge sends no didStart, unlike a replacement.
    EXPECT_EQ(log, (Log{"running:onExit", "running:cleanup", "running:deleted"}));
    EXPECT_FALSE(oldDispatcher->isEnabled());
    EXPECT_EQ(directortest::CountingView::endedViews(), ended + 1);
    oldDispatcher->release();

    // A new Director for whoever asks next (and for the fixture to purge).
    _director = Director::getInstance();
    EXPECT_EQ(_director->getRunningScene(), nullptr);
    EXPECT_EQ(_director->getOpenGLView(), nullptr);
}

TEST_F(DirectorTest, ConvertToGLFlipsViewPointsWithThe2DProjection)
{
    struct Case
    {
        Vec2 view;
        Vec2 gl;
    };
    // The y axis flips as 960 - y, so 240 becomes 720, while x is kept. The third point is off
    // both corners, so swapped axes would show.
    for (const Case& c : {Case{Vec2(0, 0), Vec2(0, 960)}, Case{Vec2(640, 960), Vec2(640, 0)},
                          Case{Vec2(320, 240), Vec2(320, 720)}})
    {
        const Vec2 gl = _director->convertToGL(c.view);
        EXPECT_NEAR(gl.x, c.gl.x, 1e-3f);
        EXPECT_NEAR(gl.y, c.gl.y, 1e-3f);
    }
}

TEST_F(DirectorTest, ConvertToGLInvertsThe3DProjectionOnTheScreenPlane)
{
    _director->setProjection(Director::Projection::_3D);
    const Vec2 gl = _director->convertToGL(Vec2(0, 0));
    // The top left corner lands where the 2D projection puts it, but within one unit, as the point
    // goes through an inverted perspective.
    EXPECT_NEAR(gl.x, 0.0f, 1.0f);
    EXPECT_NEAR(gl.y, 960.0f, 1.0f);
}

TEST_F(DirectorTest, MatrixStacksIgnoreUnknownTypes)
{
    const auto unknown = static_cast<MatrixStackType>(7);
    Mat4 translation;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &translation);

    // A translation makes the modelview top recognisable: reading an unknown type returns that
    // matrix.
    _director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, translation);
    EXPECT_EQ(_director->getMatrix(unknown), translation);

    // Copies, so the later comparisons are against the state before the unknown-type calls.
    const Mat4 projection = _director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    const Mat4 texture = _director->getMatrix(MatrixStackType::MATRIX_STACK_TEXTURE);
    _director->pushMatrix(unknown);
    _director->loadIdentityMatrix(unknown);
    _director->multiplyMatrix(unknown, translation);
    _director->popMatrix(unknown);
    EXPECT_EQ(_director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW), translation);
    EXPECT_EQ(_director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION), projection);
    EXPECT_EQ(_director->getMatrix(MatrixStackType::MATRIX_STACK_TEXTURE), texture);
}

TEST_F(DirectorTest, MatrixStackPushPopRestoresTheTop)
{
    Mat4 scale;
    Mat4::createScale(2.0f, 2.0f, 1.0f, &scale);
    _director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_TEXTURE);
    _director->pushMatrix(MatrixStackType::MATRIX_STACK_TEXTURE);
    _director->multiplyMatrix(MatrixStackType::MATRIX_STACK_TEXTURE, scale);
    // Equals the bare scale only because push left an identity on top to multiply.
    EXPECT_EQ(_director->getMatrix(MatrixStackType::MATRIX_STACK_TEXTURE), scale);
    _director->popMatrix(MatrixStackType::MATRIX_STACK_TEXTURE);
    EXPECT_EQ(_director->getMatrix(MatrixStackType::MATRIX_STACK_TEXTURE), Mat4::IDENTITY);
}

TEST_F(DirectorTest, WindowSizeFollowsTheDesignResolution)
{
    EXPECT_EQ(_director->getWinSize(), Size(640, 960));
    // The Director picks up the new size at once, without a step.
    _view->setDesignResolutionSize(320.0f, 480.0f, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(_director->getWinSize(), Size(320, 480));
    EXPECT_EQ(_director->getWinSizeInPixels(), Size(320, 480));
    // Follows the design height: 480 / 1.1566 is about 415.01, where the frame height of 960 would
    // give about 830.02.
    EXPECT_NEAR(_director->getZEye(), 480.0f / 1.1566f, 1e-3f);
    EXPECT_TRUE(_director->getEventDispatcher()->isEnabled());
}

} // namespace
