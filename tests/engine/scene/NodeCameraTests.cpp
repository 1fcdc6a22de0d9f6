/*
 * Checks by hand-made render calls, outside the Director's own scene handling, that a camera mask
 * hides a node without hiding the nodes below it.
 */
#include <gtest/gtest.h>

#include "NodeProbe.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

namespace
{

using nodetest::Log;
using nodetest::Probe;

class NodeCamera : public qxtest::HeadlessAppTest
{
protected:
    NodeCamera() : qxtest::HeadlessAppTest(32, 32) {}
    void TearDown() override
    {
        // Drains the pool before the base class tears the app down, and while `log` still exists,
        // since dying probes write to it.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        qxtest::HeadlessAppTest::TearDown();
    }
    Log log;
};

TEST_F(NodeCamera, NodeOutsideTheVisitingCamerasMaskIsNotDrawnButItsChildrenAre)
{
    engine::Scene* scene = engine::Scene::create();
    Probe* hidden = Probe::make("hidden", &log);
    Probe* shown = Probe::make("shown", &log);
    scene->addChild(hidden);
    hidden->addChild(shown);
    // Passing false keeps the mask from the child, so `shown` still matches the camera.
    hidden->setCameraMask(2, false);

    // Before it enters, the scene has no camera and draws nothing.
    scene->render(engine::Director::getInstance()->getRenderer());
    EXPECT_TRUE(log.empty());

    scene->onEnter();
    // Entering has logged both probes' "enter" lines; only draws should remain.
    log.clear();
    scene->render(engine::Director::getInstance()->getRenderer());
    EXPECT_EQ(log, (Log{"shown draw"}));
    scene->onExit();
}

} // namespace
