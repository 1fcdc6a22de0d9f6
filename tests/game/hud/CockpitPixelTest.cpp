#include "HudTestSupport.h"

#include "engine/scene/Layer.h"
#include "engine/text/Label.h"
#include "game/ui/CLevelUpWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// A plain green scene under the HUD.
class PlainHudScene : public hudtest::HudScene
{
public:
    static PlainHudScene* create() { return hudtest::createNode(new PlainHudScene()); }
    bool init() override
    {
        if (!HudScene::init())
            return false;
        addChild(engine::LayerColor::create(engine::Color4B(0, 160, 0, 255)), -10);
        return true;
    }
};

class CockpitPixelTest : public hudtest::HudTest
{
protected:
    // Pixels within 24 levels of a colour in a rectangle (design points = surface pixels here).
    int count(int x, int y, int w, int h, int r, int g, int b)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(x, y, w, h, pixels));
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            n += (std::abs(pixels[i] - r) < 24 && std::abs(pixels[i + 1] - g) < 24 &&
                  std::abs(pixels[i + 2] - b) < 24)
                     ? 1
                     : 0;
        }
        return n;
    }
};

TEST_F(CockpitPixelTest, HudShowsItsBarsCountersAndButtons)
{
    user()->setExp(150);
    user()->setStamina(12);
    user()->setWing(250);
    PlainHudScene* scene = PlainHudScene::create();
    run(scene);
    scene->getCockpit()->showTopNode();
    frames(2);
    // The plain scene shows where the HUD leaves it.
    EXPECT_GT(count(200, 400, 240, 200, 0, 160, 0), 240 * 200 * 9 / 10);
    // The bottom bar between the buttons, and the top row under the banner's strip (ads are on by default).
    EXPECT_GT(count(160, 8, 320, 128, 74, 58, 90), 10000);
    EXPECT_GT(count(0, 800, 640, 56, 74, 58, 90), 10000);
    // The menu button (orange) at the left, the map button (green) at the right.
    EXPECT_GT(count(12, 8, 128, 128, 255, 154, 58), 2000);
    EXPECT_GT(count(500, 8, 128, 128, 124, 207, 74), 2000);
    // The level in gold and the feather count in white on the bar; the stamina on the top row.
    EXPECT_GT(count(168, 92, 120, 26, 255, 224, 102), 40);
    EXPECT_GT(count(220, 28, 140, 26, 255, 255, 255), 40);
    EXPECT_GT(count(60, 810, 140, 28, 255, 255, 255), 40);
    // The experience numbers under the gauge.
    EXPECT_GT(count(300, 70, 160, 20, 255, 255, 255), 20);
}

} // namespace

namespace
{

TEST_F(CockpitPixelTest, TheLevelUpWindowStandsOverTheHudsTopRowAndItsGoddessHearts)
{
    user()->setGoddess(3);
    PlainHudScene* scene = PlainHudScene::create();
    run(scene);
    CCockpit* cockpit = scene->getCockpit();
    cockpit->showTopNode();
    cockpit->updateGoddessPoint(false);
    frames(2);
    ASSERT_GT(count(0, 800, 640, 56, 74, 58, 90), 10000) << "the top row shows before the window";

    CLevelUpWindow* window = CLevelUpWindow::create();
    ASSERT_NE(window, nullptr);
    window->setLevel(2);
    scene->getWindowParent()->addChild(window);
    window->show();
    wait(0.3f);
    // The panel (with ads on, 840 points tall, up to the banner) hides the row it overlaps.
    const engine::Rect title = window->getLayout()->getLevelUpLabel()->getBoundingBox();
    const engine::Vec2 heading = window->getLayout()->getLevelUpLabel()->getParent()->convertToWorldSpace(
        engine::Vec2(title.getMidX(), title.getMidY()));
    EXPECT_GT(heading.y, 800.0f) << "the heading lies where the top row is";
    EXPECT_LT(count(40, 800, 560, 56, 74, 58, 90), 100) << "the top row is drawn over the window";
    EXPECT_GT(
        count(static_cast<int>(heading.x) - 150, static_cast<int>(heading.y) - 16, 300, 32, 192, 90, 0),
        200)
        << "the heading is hidden";
}

} // namespace
