/*
 * Runs a fade between scenes in a headless app and checks, frame by frame, which life-cycle calls
 * arrive, what colour is drawn and whether touches get through. The coloured scenes write to one
 * shared log; where a test compares that log whole, an unwanted call or touch fails it as surely
 * as a missing one. A scene change is requested on the Director, and stepFrames then carries it
 * out and advances the fade. Clearing the log between phases limits each comparison to one stretch
 * of the fade.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/ActionManager.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/TransitionFade.h"
#include "support/HeadlessApp.h"

namespace
{

using namespace engine;
using qxtest::PixelNear;

using Log = std::vector<std::string>;

// Scenes may outlive a test in the Director, so what they log outlives it too.
Log log;

// A scene filled with one colour that logs its life-cycle calls and the touches it receives.
class ColourScene : public Scene
{
public:
    // The scene comes back autoreleased, so the caller must hand it on or retain it before the
    // pool drains. The destructor writes through destroyed, so that flag has to outlive the scene;
    // null means no report is wanted.
    static ColourScene* make(const std::string& name, const Color4B& colour, Log* log,
                             bool* destroyed = nullptr)
    {
        auto* scene = new ColourScene();
        scene->init();
        scene->autorelease();
        scene->_name = name;
        scene->_log = log;
        scene->_destroyed = destroyed;
        Layer* layer = LayerColor::create(colour);
        scene->addChild(layer);

        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [scene](Touch*, Event*)
        {
            scene->_log->push_back(scene->_name + " touch");
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                              layer);
        return scene;
    }
    ~ColourScene() override
    {
        if (_destroyed != nullptr)
        {
            *_destroyed = true;
        }
    }

    // All four overrides log first and then call the base, so the log shows the order in which
    // calls reach the scene, whatever the base does inside them.
    void onEnter() override
    {
        _log->push_back(_name + " onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        _log->push_back(_name + " onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        _log->push_back(_name + " onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        _log->push_back(_name + " onExit");
        Scene::onExit();
    }

private:
    std::string _name;
    // Null until make() sets it, after init(). The overrides and the touch callback use it
    // unchecked, so a scene must not be entered before then.
    Log* _log = nullptr;
    bool* _destroyed = nullptr;
};

class TransitionFadeTest : public qxtest::HeadlessAppTest
{
protected:
    TransitionFadeTest() : qxtest::HeadlessAppTest(64, 96) {}

    // Began and ended share the touch id 1, so no touch stays down between calls. The point is the
    // centre of the 64 by 96 view.
    void touch()
    {
        app->touchesBegan({{1, 32, 48}});
        app->touchesEnded({{1, 32, 48}});
    }

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        log.clear();
    }
};

TEST_F(TransitionFadeTest, FadesThroughBlackKeepsInputOffAndGivesEachSceneOnePairOfCalls)
{
    Director* director = Director::getInstance();
    bool aDestroyed = false;
    ColourScene* a = ColourScene::make("A", Color4B(255, 0, 0, 255), &log, &aDestroyed);
    ColourScene* b = ColourScene::make("B", Color4B(0, 255, 0, 255), &log);
    b->retain(); // survives the frames before the transition is made
    director->runWithScene(a);
    app->stepFrames(2, 0.025);
    touch();
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), {255, 0, 0, 255}));
    log.clear();

    // The running scene is taken as the out scene at creation, before replaceScene is called, so A
    // must already be running here.
    TransitionFade* fade = TransitionFade::create(0.2f, b);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getOutScene(), a);
    director->replaceScene(fade);

    // The frame that installs the transition, then the fade's first (uncounted) step.
    app->stepFrames(1, 0.025);
    ASSERT_EQ(director->getRunningScene(), fade);
    EXPECT_EQ(log, (Log{"A onExitTransitionDidStart", "B onEnter"}));
    log.clear();
    app->stepFrames(1, 0.025);
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), {255, 0, 0, 255}));

    app->stepFrames(2, 0.025); // 0.05 s counted: half way to the colour
    touch();
    const PlatformHost::Pixel mid = app->pixelAt(32, 48);
    // Half covered, a red of 255 should be near 127. The wide bounds still rule out both an
    // untouched and a fully black pixel.
    EXPECT_GT(mid.r, 60);
    EXPECT_LT(mid.r, 200);

    app->stepFrames(2, 0.025); // 0.1 s: fully covered
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), {0, 0, 0, 255}));
    touch();

    app->stepFrames(4, 0.025); // 0.2 s: the colour is gone, B is shown
    touch();
    app->stepFrames(3, 0.025); // the new-scene timer and the Director's switch
    ASSERT_EQ(director->getRunningScene(), b);
    // Three touches were sent since the log was last cleared. None may show up here, which is how
    // the test proves that input stayed off.
    EXPECT_EQ(log, (Log{"A onExit", "B onEnterTransitionDidFinish"}));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), {0, 255, 0, 255}));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(b->getScale(), 1.0f);
    EXPECT_EQ(b->getRotation(), 0.0f);

    app->stepFrames(2, 0.025);
    // A was autoreleased and not retained by the test, so its destruction shows that nothing holds
    // on to the old scene.
    EXPECT_TRUE(aDestroyed);

    log.clear();
    touch();
    EXPECT_EQ(log, (Log{"B touch"}));
    b->release();
}

TEST_F(TransitionFadeTest, WithoutARunningSceneAnEmptySceneIsFadedFrom)
{
    ColourScene* b = ColourScene::make("B", Color4B(0, 0, 255, 255), &log);
    // White, unlike the black seen when no colour is passed, shows that the colour argument is
    // used.
    TransitionFade* fade = TransitionFade::create(0.1f, b, Color3B(255, 255, 255));
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), b);
    EXPECT_EQ(fade->getDescription(), Scene::create()->getDescription());

    Director::getInstance()->runWithScene(fade);
    app->stepFrames(5, 0.025); // installed, first step, then 0.05 s: white
    EXPECT_TRUE(PixelNear(app->pixelAt(10, 10), {255, 255, 255, 255}));
    app->stepFrames(6, 0.025);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), b);
    EXPECT_TRUE(PixelNear(app->pixelAt(10, 10), {0, 0, 255, 255}));
}

TEST_F(TransitionFadeTest, TransitionCutShortByAnotherSceneLeavesInputOnAndNothingBehind)
{
    Director* director = Director::getInstance();
    director->runWithScene(ColourScene::make("A", Color4B(255, 0, 0, 255), &log));
    app->stepFrames(2, 0.025);
    director->replaceScene(
        TransitionFade::create(0.2f, ColourScene::make("B", Color4B(0, 255, 0, 255), &log)));
    app->stepFrames(3, 0.025);
    ASSERT_TRUE(director->getRunningScene()->isTransitionScene());
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    Node* fadeLayer = director->getRunningScene()->getChildByTag(TransitionFade::kSceneFade);
    ASSERT_NE(fadeLayer, nullptr);
    // Keeps the layer valid after its transition is gone, so the action manager can still be asked
    // about it below.
    fadeLayer->retain();

    ColourScene* c = ColourScene::make("C", Color4B(0, 0, 255, 255), &log);
    director->replaceScene(c);
    // Ten frames are 0.25 s, longer than the whole 0.2 s fade, so a leftover switch to B would
    // have had time to happen.
    app->stepFrames(10, 0.025);
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(fadeLayer), 0u);
    fadeLayer->release();

    // The scene that cut the transition short runs like any other: entered once, drawn, touchable.
    EXPECT_TRUE(c->isRunning());
    // std::count compares whole strings, so the longer "C onEnterTransitionDidFinish" is not
    // counted here.
    EXPECT_EQ(std::count(log.begin(), log.end(), "C onEnter"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "C onEnterTransitionDidFinish"), 1);
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), {0, 0, 255, 255}));
    log.clear();
    touch();
    EXPECT_EQ(log, (Log{"C touch"}));
}

} // namespace
