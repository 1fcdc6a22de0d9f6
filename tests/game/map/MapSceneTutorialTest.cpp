// The map scene's tutorial: the guide's marked cells lead step by step, a talk waits for its action.

#include "MapSceneFixture.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, TutorialStepThreeIgnoresATwoCellRelease)
{
    user()->setTutorialFlag(2, true);
    user()->setStep(3);
    enter();
    const CMapData marked = markedCell(4);
    ASSERT_NE(marked.id, 0u);
    const CMapData other =
        find([&](const CMapData& c) { return c.isLand && c.id != marked.id && !isGreen(c.gridPoint); });
    scene->onChargeFreed({marked, other}, false);
    wait(0.2f);
    EXPECT_FALSE(isGreen(marked.gridPoint));
    EXPECT_FALSE(isGreen(other.gridPoint));
    EXPECT_EQ(user()->getStep(), 3u);
    // The single marked cell greens and moves the step on.
    scene->onChargeFreed({marked}, false);
    wait(0.2f);
    EXPECT_TRUE(isGreen(marked.gridPoint));
    EXPECT_EQ(user()->getStep(), 4u);
}

TEST_F(MapTutorialTest, EachStepWaitsForItsAction)
{
    enter();
    frames(2);
    // A first visit of map 1 opens talk 2; nothing else until it closes.
    ASSERT_EQ(talks.ids, std::vector<unsigned>({2u}));
    EXPECT_EQ(scene->getFieldMap()->getTutorialLayer()->getChildrenCount(), 0u);
    talks.closeLast();
    frames(1);
    EXPECT_TRUE(toastShown("点击沙漠进行绿化！")) << "点击沙漠进行绿化！";
    EXPECT_GT(scene->getFieldMap()->getTutorialLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(talks.ids.size(), 1u);
    // Greening marked cell 1 by a tap moves the step on and marks the next cell.
    const CMapData first = markedCell(1);
    ASSERT_NE(first.id, 0u);
    tapCell(first);
    frames(2);
    EXPECT_TRUE(isGreen(first.gridPoint));
    EXPECT_EQ(user()->getStep(), 1u);
    EXPECT_GT(scene->getFieldMap()->getTutorialLayer()->getChildrenCount(), 0u);
    // A tap on another desert cell does nothing while the tutorial leads.
    const CMapData other = find(
        [&](const CMapData& c)
        {
            return c.isLand && c.flagType != 5 && !isGreen(c.gridPoint) && save()->canGreen(c) &&
                   !save()->isGimmickActive(c);
        });
    ASSERT_NE(other.id, 0u);
    tapCell(other);
    frames(2);
    EXPECT_FALSE(isGreen(other.gridPoint));
    // Re-entering the map opens no talk again.
    talks.ids.clear();
    runTestScene();
    enter();
    frames(2);
    EXPECT_TRUE(std::find(talks.ids.begin(), talks.ids.end(), 2u) == talks.ids.end());
}

} // namespace
