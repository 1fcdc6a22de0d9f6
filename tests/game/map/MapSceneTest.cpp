// The map scene itself: entering with its nodes, the map buttons' timer, leaving.

#include "MapSceneFixture.h"

#include "game/field/CChargeTimer.h"
#include "game/field/CMapButtons.h"
#include "game/ui/CProgressBar.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, EntersWithItsNodesAndLeavesForAnotherScene)
{
    finishTutorial();
    user()->setStamina(5);
    enter();
    ASSERT_NE(scene->getFieldMap(), nullptr);
    EXPECT_EQ(scene->getFieldMap()->getParent(), scene);
    EXPECT_NE(scene->getChargeTimer(), nullptr);
    EXPECT_FALSE(scene->getChargeBar()->isVisible());
    ASSERT_NE(scene->getCockpit(), nullptr);
    // The button timer was pre-expired: the heal button came on the first frame; zoom never shows.
    EXPECT_TRUE(scene->getStaminaHealButton()->isVisible());
    EXPECT_FALSE(scene->getMapScaleButton()->isVisible());
    EXPECT_EQ(sound->music.back().find("loop") != std::string::npos, true);
    // A touch hides the buttons; they return a second after the finger lifts.
    const CMapData green = data()->getMapData(Vec2(5, 21));
    const Vec2 at = show(green);
    down(at.x, at.y);
    frames(1);
    app->touchesMoved({{7, at.x + 40.0f, 960.0f - at.y}});
    frames(1);
    EXPECT_FALSE(scene->getStaminaHealButton()->isVisible());
    up(at.x + 40.0f, at.y);
    wait(0.5f);
    EXPECT_FALSE(scene->getStaminaHealButton()->isVisible());
    wait(0.6f);
    EXPECT_TRUE(scene->getStaminaHealButton()->isVisible());
    // Leaving: another scene replaces it and the map scene is gone.
    runTestScene();
    scene = nullptr;
    frames(2);
    SUCCEED();
}

TEST_F(MapSceneTest, DuringTheBasicTutorialNoMapButtonShows)
{
    user()->setTutorialFlag(2, true);
    user()->setStamina(5);
    enter();
    EXPECT_FALSE(scene->getStaminaHealButton()->isVisible());
    EXPECT_FALSE(scene->getListenButton()->isVisible());
}

} // namespace
