// The map scene's stamina and map buttons: healing for feathers, the trial button.

#include "MapSceneFixture.h"

#include "game/menu/CMissionWindow.h"
#include "game/savedata/CSavedataMission.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, HealingTwiceDuringTheCloseTakesTheFeathersOnce)
{
    finishTutorial();
    user()->setStaminaMax(10);
    user()->setStamina(3);
    user()->setWing(3);
    enter();
    ASSERT_EQ(save()->getStaminaHealAmount(), 3u);
    scene->healStamina();
    EXPECT_EQ(user()->getStamina(), 10u);
    EXPECT_EQ(user()->getWing(), 0u);
    user()->setStamina(3);
    scene->healStamina(); // no feathers left: nothing for free
    EXPECT_EQ(user()->getStamina(), 3u);
    EXPECT_EQ(user()->getWing(), 0u);
}

TEST_F(MapSceneTest, TheTrialButtonOpensTheTrialWindowOnTheHud)
{
    finishTutorial();
    enter();
    EXPECT_EQ(findNode<CMissionWindow>(), nullptr);
    scene->onMissionButtonPushed();
    CMissionWindow* window = findNode<CMissionWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getParent(), scene->getCockpit()->getWindowNode());
    EXPECT_EQ(window->getMapScene(), scene);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataMission()->isPrepared()) << "the levels are drawn on opening";
}

} // namespace
