/*
 * Sends touches to one-by-one listeners bound to nodes and checks which node hears them, in what
 * order and at what location. One test goes in through the fixture's view and so covers the
 * conversion to GL coordinates; the other hands a ready EventTouch to the dispatcher, so only the
 * listener order is at stake. Both give the Director a scene with runWithScene and step it before
 * they rely on that scene as the running one.
 */
#include "DirectorFixture.h"

#include "engine/core/Event.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <cstdint>
#include <vector>

using namespace engine;
using directortest::DirectorFixture;

namespace
{

using TouchRoutingTest = DirectorFixture;

// Platform touches enter through the view, which dispatches them at once through the Director's dispatcher;
// listeners read locations in GL coordinates (origin bottom left).
TEST_F(TouchRoutingTest, ViewTouchesReachSceneGraphListenersInGLCoordinates)
{
    Scene* scene = Scene::create();
    Node* node = Node::create();
    scene->addChild(node);
    _director->runWithScene(scene);
    step();
    step();

    std::vector<Vec2> began;
    std::vector<Vec2> ended;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event* event)
    {
        EXPECT_EQ(event->getCurrentTarget(), node);
        began.push_back(touch->getLocation());
        // Returning true claims the touch for this listener. A touch refused here would bring no
        // onTouchEnded, and the ended list would stay empty.
        return true;
    };
    listener->onTouchEnded = [&](Touch* touch, Event*) { ended.push_back(touch->getLocation()); };
    _director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);

    // The begin and the end carry the same id, which is how the second call is matched to the
    // touch that the first one opened.
    intptr_t ids[] = {7};
    float xs[] = {0.0f};
    float ys[] = {0.0f};
    _view->handleTouchesBegin(1, ids, xs, ys);
    // The view counts y downwards and the listener upwards on a height of 960: the begin at y 0 is
    // read as 960 - 0 = 960, and this end at y 960 as 0, while x stays unchanged.
    xs[0] = 640.0f;
    ys[0] = 960.0f;
    _view->handleTouchesEnd(1, ids, xs, ys);

    ASSERT_EQ(began.size(), 1u);
    EXPECT_NEAR(began[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(began[0].y, 960.0f, 1e-3f);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NEAR(ended[0].x, 640.0f, 1e-3f);
    EXPECT_NEAR(ended[0].y, 0.0f, 1e-3f);
    // The claim lasts from began to ended, so no touch may be left on the listener's list now.
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

} // namespace

namespace
{

// Without a running scene there is nothing to order scene-graph listeners against: they keep the order they
// have and are sorted once a scene runs.
TEST_F(TouchRoutingTest, SceneGraphSortWaitsForARunningScene)
{
    Scene* scene = Scene::create();
    Node* below = Node::create();
    Node* above = Node::create();
    scene->addChild(below);
    scene->addChild(above);

    std::vector<Node*> heard;
    EventDispatcher* dispatcher = _director->getEventDispatcher();
    for (Node* node : {below, above})
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&heard](Touch*, Event* event)
        {
            heard.push_back(event->getCurrentTarget());
            // Refusing the touch leaves it unclaimed, so each send reaches both listeners and the
            // list shows their full order.
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }

    Touch touch;
    touch.setTouchInfo(0, 1.0f, 1.0f);
    auto send = [&]
    {
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.addTouch(&touch);
        dispatcher->dispatchEvent(&event);
    };

    scene->onEnter(); // running nodes, but no running scene
    send();
    EXPECT_EQ(heard, (std::vector<Node*>{below, above}));
    // Undoes the onEnter made by hand, so that the scene is not already entered when the Director
    // runs it.
    scene->onExit();

    _director->runWithScene(scene);
    step();
    step();
    heard.clear();
    send();
    // Siblings are drawn in the order they were added, so the later node lies on top, and
    // scene-graph listeners are asked from the top down.
    EXPECT_EQ(heard, (std::vector<Node*>{above, below}));
}

} // namespace
