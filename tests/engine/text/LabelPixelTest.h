#pragma once

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Labels shown alone in the middle of a black window, and the pixels of their box read back.
class LabelPixelTest : public qxtest::HeadlessAppTest
{
protected:
    void showCentred(engine::Label* label)
    {
        engine::Director* director = engine::Director::getInstance();
        const engine::Size visible = director->getVisibleSize();
        label->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(label);
        director->runWithScene(scene);
        app->stepFrames(3);
    }

    // RGBA rows of the label's box grown by `margin` on every side (shadows and outlines leave the box).
    std::vector<uint8_t> boxPixels(engine::Label* label, int margin = 0)
    {
        const engine::Rect box = label->getBoundingBox();
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(static_cast<int>(box.origin.x) - margin, static_cast<int>(box.origin.y) - margin,
                                    static_cast<int>(box.size.width) + 2 * margin,
                                    static_cast<int>(box.size.height) + 2 * margin, pixels));
        return pixels;
    }
};
