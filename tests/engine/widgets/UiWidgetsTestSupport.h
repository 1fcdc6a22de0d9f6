/*
 * Gives widget tests a fixture with a running scene in a window of fixed size, plus helpers for
 * touches and for small test images. A touch helper turns a GL point into a view touch and passes
 * it to the app. For images, writeImage() saves a PNG whose path addFrame() loads into the texture
 * cache and registers as a sprite frame. Those caches are shared singletons, so TearDown() empties
 * them before the app goes.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/Widget.h"
#include "support/HeadlessApp.h"

namespace uiwidgetstest
{

using Log = std::vector<std::string>;
using Pixel = engine::PlatformHost::Pixel;

struct Rgb
{
    uint8_t r, g, b;
};

// A running scene in a 320 x 480 window (design size = window); touches are given in GL points.
class UiWidgetsTest : public qxtest::HeadlessAppTest
{
protected:
    // at() flips y with the same height the window is made with, so the two cannot drift apart.
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    UiWidgetsTest() : qxtest::HeadlessAppTest(kWidth, kHeight) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        // Tests give points in design units, which match window pixels only if this holds. A fatal
        // failure in SetUp makes gtest skip the test body.
        ASSERT_EQ(engine::Director::getInstance()->getWinSize().width, kWidth);
    }

    void TearDown() override
    {
        // A copy, because removeFromParent() changes the scene's own list during the loop.
        // Children that are not widgets stay in the scene.
        const std::vector<engine::Node*> children = scene->getChildren();
        for (engine::Node* child : children)
        {
            if (dynamic_cast<engine::ui::Widget*>(child) != nullptr)
            {
                child->removeFromParent();
            }
        }
        // Runs a frame after the widgets have gone and before the caches are emptied; the base
        // tear-down comes last because `app` is still needed here.
        app->stepFrames(1);
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::Director::getInstance()->getTextureCache()->removeAllTextures();
        qxtest::HeadlessAppTest::TearDown();
    }

    // Adds the widget and runs a frame, so it is laid out and the dispatcher knows its place.
    void show(engine::Node* node)
    {
        scene->addChild(node);
        app->stepFrames(1);
    }

    // The view counts y from the top, so (10, 100) becomes (10, 380). The fixed id 5 makes down,
    // move and up one touch, so these helpers model a single finger.
    static EAGLTouch at(float x, float y) { return EAGLTouch{5, x, kHeight - y}; }
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }
    void tap(float x, float y)
    {
        // No frame runs between the press and the release.
        down(x, y);
        up(x, y);
    }

    // A PNG of `width` x `height` in the test's writable folder: the left `split` columns take `left`, the
    // rest `right`. Returns its absolute path.
    std::string writeImage(const std::string& name, int width, int height, Rgb left, Rgb right,
                           int split = -1)
    {
        // Without a split the whole image takes `left`. With width 4 and split 1, column 0 takes
        // `left` and columns 1 to 3 `right`.
        if (split < 0)
        {
            split = width;
        }
        std::vector<uint8_t> data(static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const Rgb& c = x < split ? left : right;
                // Rows are packed at four bytes a pixel: at width 4, pixel (1, 2) starts at byte
                // (2 * 4 + 1) * 4 = 36.
                uint8_t* p = &data[static_cast<size_t>((y * width + x) * 4)];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = 255;
            }
        }
        engine::Image image;
        const std::string path = app->writablePath() + name;
        // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
        // The path is therefore returned even when saving failed.
        EXPECT_TRUE(image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), width, height, 8));
        EXPECT_TRUE(image.saveToFile(path, false)) << path;
        return path;
    }

    std::string solidImage(const std::string& name, int width, int height, Rgb colour)
    {
        return writeImage(name, width, height, colour, colour);
    }

    // A whole image file registered in the sprite-frame cache under `frameName`.
    void addFrame(const std::string& frameName, const std::string& imagePath)
    {
        engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage(imagePath);
        // A failure here leaves only this helper; the calling test goes on without the frame.
        ASSERT_NE(texture, nullptr);
        const engine::Size size = texture->getContentSize();
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, size.width, size.height)),
            frameName);
    }

    engine::Scene* scene = nullptr;
};

} // namespace uiwidgetstest
