#pragma once

#include <string>
#include <vector>

#include "engine/controls/Control.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

namespace controlstest
{

using Log = std::vector<std::string>;

// Writes "name:event" for every handler call into a log it does not own.
class Recorder : public engine::Ref
{
public:
    Recorder(std::string name, Log& log) : _name(std::move(name)), _log(log) {}

    void onEvent(engine::Ref* /*sender*/, engine::extension::Control::EventType event)
    {
        _log.push_back(_name + ":" + std::to_string(static_cast<int>(event)));
    }
    void onOther(engine::Ref* /*sender*/, engine::extension::Control::EventType event)
    {
        _log.push_back(_name + " other:" + std::to_string(static_cast<int>(event)));
    }

    static engine::extension::Control::Handler event()
    {
        return engine::extension::controlHandler(&Recorder::onEvent);
    }
    static engine::extension::Control::Handler other()
    {
        return engine::extension::controlHandler(&Recorder::onOther);
    }

private:
    std::string _name;
    Log& _log;
};

// A running scene in a 320 x 480 window; touches are given in GL points (origin bottom left).
class ControlsTest : public qxtest::HeadlessAppTest
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    ControlsTest() : qxtest::HeadlessAppTest(kWidth, kHeight) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        ASSERT_EQ(engine::Director::getInstance()->getWinSize().width, kWidth);
    }

    // Adds the node and runs a frame, so the dispatcher knows the node's place in the scene graph.
    void show(engine::Node* node, engine::Node* parent = nullptr)
    {
        (parent != nullptr ? parent : scene)->addChild(node);
        app->stepFrames(1);
    }

    static EAGLTouch at(float x, float y) { return EAGLTouch{5, x, kHeight - y}; }
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }
    void cancel(float x, float y) { app->touchesCancelled({at(x, y)}); }

    engine::Scene* scene = nullptr;
};

} // namespace controlstest
