// The process's frame loop with a fixed step: every frame sees exactly that step, whatever real time passed.
#include "engine/director/Director.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/FrameClock.h"
#include "engine/scene/Scene.h"

#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class StepRecorder : public engine::Scene
{
public:
    static StepRecorder* create()
    {
        auto* scene = new StepRecorder();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

class FixedStepRunTest : public qxtest::HeadlessAppTest
{
};

TEST_F(FixedStepRunTest, EveryFrameOfTheRunSeesTheFixedStep)
{
    StepRecorder* scene = StepRecorder::create();
    scene->retain();
    scene->scheduleUpdate();
    engine::Director::getInstance()->runWithScene(scene);
    DirectorCaller::sharedDirectorCaller()->startMainLoop();

    app->host().setFixedStep(0.25);
    EXPECT_TRUE(engine::FrameClock::isManual());
    EXPECT_EQ(app->host().run(6), 0);
    app->host().setFixedStep(0.0);
    EXPECT_FALSE(engine::FrameClock::isManual());

    // The first frame after the start is an empty step and updates nothing; every later one is 0.25 s.
    ASSERT_GE(scene->steps.size(), 4u);
    for (float step : scene->steps)
    {
        EXPECT_FLOAT_EQ(step, 0.25f);
    }
    scene->release();
}

} // namespace
