#pragma once

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Layout.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace uiscrolltest
{

// A 320 x 480 headless window showing one scene; touches go through the view's own entry points, so the
// event dispatcher orders the widgets' listeners as it does in the game.
class UiScrollTest : public qxtest::HeadlessAppTest
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    UiScrollTest() : qxtest::HeadlessAppTest(kWidth, kHeight) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        ASSERT_EQ(engine::Director::getInstance()->getWinSize().width, kWidth);
    }

    void TearDown() override
    {
        const std::vector<engine::Node*> children = scene->getChildren();
        for (engine::Node* child : children)
        {
            if (dynamic_cast<engine::ui::Widget*>(child) != nullptr)
            {
                child->removeFromParent();
            }
        }
        app->stepFrames(1);
        qxtest::HeadlessAppTest::TearDown();
    }

    // Adds the widget and draws a frame: the dispatcher orders scene-graph listeners by the last visit.
    void show(engine::Node* node)
    {
        scene->addChild(node);
        app->stepFrames(1);
    }

    // Points in GL coordinates (origin bottom left), as the widgets see them.
    static EAGLTouch at(float x, float y) { return EAGLTouch{7, x, kHeight - y}; }
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }

    // A layout of the size with a solid colour.
    static engine::ui::Layout* panel(const engine::Size& size, const engine::Color3B& color)
    {
        engine::ui::Layout* layout = engine::ui::Layout::create();
        layout->setContentSize(size);
        layout->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(color);
        return layout;
    }

    engine::Scene* scene = nullptr;
};

} // namespace uiscrolltest
