// The map scene's gimmicks: a treasure pays what it holds and saves, a rock costs more than the most
// stamina can hold.

#include "MapSceneFixture.h"

#include "game/map/CStaminaHealWindow.h"
#include "game/savedata/CSavedataLog.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, ATreasureOfFivePaysFiveFeathersAndSaves)
{
    finishTutorial();
    unsigned mapNo = 0;
    const CMapData chest =
        goToMapWith([](const CMapData& c) { return c.gimmickType == 7 && c.treasureValue > 0; }, &mapNo);
    ASSERT_NE(chest.id, 0u);
    makeReachable(chest, mapNo);
    enter();
    ASSERT_TRUE(save()->canRecoverGimmick(chest));
    const unsigned wing = user()->getWing();
    // The scene pays what the chest holds; five is the case the players see most.
    CMapData five = chest;
    five.treasureValue = 5;
    scene->onActiveGimmickActivated(five, false);
    EXPECT_EQ(user()->getWing(), wing + 5);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getTreasure(), 1u);
    EXPECT_FALSE(save()->isGimmickActive(chest));
    EXPECT_TRUE(toastShown("发现了 5枚 天使之羽！")) << "发现了 5枚 天使之羽！";
    // Written: a new load reads the feathers back.
    EXPECT_FALSE(user()->isDirty());
    save()->createParts();
    save()->load();
    EXPECT_EQ(user()->getWing(), wing + 5);
}

TEST_F(MapSceneTest, ABigRockBeyondMaximumStaminaShowsTheShortageMessage)
{
    finishTutorial();
    user()->setStaminaMax(10);
    user()->setStamina(10);
    const CMapData rock = goToMapWith([](const CMapData& c) { return c.gimmickType == 2; });
    ASSERT_NE(rock.id, 0u);
    enter();
    scene->onActiveGimmickActivated(rock, false);
    EXPECT_TRUE(save()->isGimmickActive(rock));
    EXPECT_EQ(user()->getStamina(), 10u);
    const std::vector<CMessageWindow*> boxes = messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front()->getPages().front(),
              "体力不足。\n通过拉米的奖励，或者提高体力等能力增加获得的体力吧！");
    EXPECT_EQ(findNode<CStaminaHealWindow>(), nullptr);
    // With a maximum that covers it, the stamina window opens instead.
    user()->setStaminaMax(20);
    scene->onActiveGimmickActivated(rock, false);
    EXPECT_NE(findNode<CStaminaHealWindow>(), nullptr);
}

} // namespace
