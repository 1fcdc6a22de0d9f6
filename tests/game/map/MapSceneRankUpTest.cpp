// The map scene's rank-up: the check a greened cell asks for raises the rank once its thresholds are met.

#include "MapSceneFixture.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, RankZeroWithFiveHundredPeopleAndMapOneRecoveredRanksUp)
{
    finishTutorial();
    // Map 1 at or above the rank's recovery threshold.
    const std::vector<CMapData> land = data()->getLandMapData();
    for (size_t i = 0; i < land.size() && save()->getMapRecoveryRate(1) < 0.45f; ++i)
        green(1, land[i].gridPoint);
    ASSERT_GE(save()->getRankRecoveryRate().first, 0.4f);
    ASSERT_LT(save()->getMapRecoveryRate(1), 1.0f);
    user()->setRank(0);
    user()->setPopulation(499);
    enter();
    frames(2);
    EXPECT_EQ(user()->getRank(), 0u);
    user()->setPopulation(500);
    frames(2);
    EXPECT_EQ(user()->getRank(), 0u); // no request yet
    // The next greened cell asks for the check.
    const CMapData desert = find(
        [](const CMapData& c)
        { return c.isLand && !isGreen(c.gridPoint) && save()->canGreen(c) && !save()->isGimmickActive(c); });
    ASSERT_NE(desert.id, 0u);
    scene->onChargeFreed({desert}, false);
    frames(3);
    EXPECT_EQ(user()->getRank(), 1u);
    EXPECT_TRUE(scene->isCelebrationBusy());
}

} // namespace
