/*
 * Pins down the arithmetic of population growth, festivals, trials, time away and map recovery on
 * a small three-map world. The tests set village levels and shrine rates, call
 * updatePopulationRate() to take them into the total rate, and then feed seconds to
 * updatePopulation(), which turns them into whole people. Time away instead goes through a start
 * stamp and a later collection, with the test's clock moved in between. The expected numbers
 * follow from a weight per village level and a factor of 1.06 for each revived village.
 */
#include "RulesTestSupport.h"

namespace
{

using savedatatest::RulesFixture;

// Map 1 holds the small village 31 and the start village 67; map 2 the town 1, a power spot (1) and a
// shrine (1); map 3 has no object.
class PopulationTest : public RulesFixture
{
protected:
    // The base SetUp runs first because makeWorld() loads a save, which needs the clock and the
    // services already in place.
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(3,
                  [](qxtest::MapBuilder& b)
                  {
                      switch (b.build()->mMapNo)
                      {
                      case 1:
                          // The last two arguments are the object's kind (here 1 village, 2 power
                          // spot, 3 shrine) and its id, so 31, 67 and 1 are the ids the tests pass
                          // to setLevel().
                          b.placeObject(2, 2, 1, 1, 1, 31).placeObject(20, 20, 2, 2, 1, 67);
                          break;
                      case 2:
                          b.placeObject(2, 2, 2, 2, 1, 1)
                              .placeObject(10, 2, 1, 1, 2, 1)
                              .placeObject(20, 2, 1, 1, 3, 1);
                          break;
                      default:
                          break;
                      }
                  });
    }

    CSavedataVillage* villages() { return data().getSavedataVillage(); }
    CSavedataShrine* shrines() { return data().getSavedataShrine(); }
    CSavedataMission* mission() { return data().getSavedataMission(); }
};

TEST_F(PopulationTest, MapRateWeighsVillageLevelsAndRevivedCount)
{
    villages()->setLevel(31, 1);
    villages()->setLevel(67, 1);
    EXPECT_NEAR(data().getMapPopulationRate(1), 0.2 * 1.06 * 1.06, 1e-6)
        << "the start village itself weighs nothing";
    // A map without villages and a map number outside the world both give a rate of 0.
    EXPECT_FLOAT_EQ(data().getMapPopulationRate(3), 0.0f);
    EXPECT_FLOAT_EQ(data().getMapPopulationRate(99), 0.0f);

    data().updatePopulationRate();
    EXPECT_NEAR(data().getPopulationRate(), 0.22472, 1e-5);
    // A cleared game doubles the total rate, here to 0.44944. The rate is worked out again after
    // the flag is set, as getPopulationRate() reports the last result.
    user()->setClear(true);
    data().updatePopulationRate();
    EXPECT_NEAR(data().getPopulationRate(), 2 * 0.22472, 1e-5);
}

// Festival rates are added and not multiplied with each other: 1.5 + 2.0 gives 3.5 times the base,
// where a product would give 3.0. With one cleared and the other at 1.0 the base is back.
TEST_F(PopulationTest, FestivalsMultiplyTheRate)
{
    villages()->setLevel(31, 1);
    data().updatePopulationRate();
    const float base = data().getPopulationRate();
    shrines()->setRate(1, 1.5f);
    shrines()->setRate(2, 2.0f);
    data().updatePopulationRate();
    EXPECT_NEAR(data().getPopulationRate(), base * 3.5f, 1e-5);
    shrines()->clearFestival(2);
    shrines()->setRate(1, 1.0f);
    data().updatePopulationRate();
    EXPECT_NEAR(data().getPopulationRate(), base, 1e-6);
}

TEST_F(PopulationTest, PlayTimeAddsWholePeople)
{
    // Town 1 at level 4 (weight 2.0) and one revived village: 2.12 people per second.
    villages()->setLevel(1, 4);
    data().updatePopulationRate();
    const float rate = data().getPopulationRate();
    ASSERT_NEAR(rate, 2.12f, 1e-5);
    const uint64_t before = user()->getPopulation();
    data().updatePopulation(0.47f);
    EXPECT_EQ(user()->getPopulation(), before) << "just under one step of 1/2.12 s";
    // 0.47 s and 0.01 s add up to 0.48 s, just past the 0.4717 s one person takes; about 0.008 s
    // stays held.
    data().updatePopulation(0.01f);
    EXPECT_EQ(user()->getPopulation(), before + 1);
    EXPECT_EQ(user()->getPopulationDaily(), 1u);
    // The held 0.008 s counts too: 5.008 s x 2.12 is about 10.6, so 10 people come and 11 in all.
    data().updatePopulation(5.0f);
    EXPECT_EQ(user()->getPopulation(), before + 11) << "5 s more at 2.12/s: 10 people, the rest kept";
}

TEST_F(PopulationTest, HalfAPersonPerSecond)
{
    // The small village at level 1 (0.2 x 1.06) under a festival of 2.5 / 1.06: half a person per second.
    villages()->setLevel(31, 1);
    shrines()->setRate(1, 2.5f / 1.06f);
    data().updatePopulationRate();
    ASSERT_NEAR(data().getPopulationRate(), 0.5f, 1e-6);
    const uint64_t before = user()->getPopulation();
    data().updatePopulation(1.9f);
    EXPECT_EQ(user()->getPopulation(), before);
    data().updatePopulation(0.1f);
    EXPECT_EQ(user()->getPopulation(), before + 1);
    data().updatePopulation(5.0f);
    EXPECT_EQ(user()->getPopulation(), before + 3);
    // At two seconds a person, the last 5 s bring two people and leave 1 s over.
    // getPopulationTime() is that unspent time in seconds.
    EXPECT_NEAR(data().getPopulationTime(), 1.0f, 1e-3);
}

TEST_F(PopulationTest, AStepOfNoTimeSettlesPeopleAlreadyDueAfterTheRateRose)
{
    // 3 s held at 0.212 per second is no one yet; with the town at level 4 as well the rate is
    // (0.2 + 2.0) x 1.06^2 = 2.472 per second, and the same 3 s hold 7 people.
    villages()->setLevel(31, 1);
    data().updatePopulationRate();
    data().updatePopulation(3.0f);
    const uint64_t before = user()->getPopulation();
    villages()->setLevel(1, 4);
    data().updatePopulationRate();
    ASSERT_NEAR(data().getPopulationRate(), 2.472f, 1e-4);
    // What is carried over is time and not a fraction of a person, so the new rate applies to all
    // of the 3 s: 3 x 2.472 = 7.416, where the old rate gave 0.636.
    data().updatePopulation(0.0f);
    EXPECT_EQ(user()->getPopulation(), before + 7);
    // Less time than one person takes may remain after a step, otherwise someone already due was
    // not counted.
    EXPECT_LT(data().getPopulationTime(), 1.0f / data().getPopulationRate());
}

TEST_F(PopulationTest, NoOneGrowsWithoutARateAndNoTimePilesUp)
{
    data().updatePopulationRate();
    data().updatePopulation(1000.0f);
    // A new game starts with 10 people. Had the 1000 s been kept, the later rate of 0.212 would
    // pay out about 212 people at once.
    EXPECT_EQ(user()->getPopulation(), 10u);
    villages()->setLevel(31, 1);
    data().updatePopulationRate();
    data().updatePopulation(1.0f);
    EXPECT_EQ(user()->getPopulation(), 10u) << "the thousand seconds without a rate are not paid out now";
}

TEST_F(PopulationTest, ARunningTrialCountsPeopleAndTime)
{
    villages()->setLevel(1, 4);
    data().updatePopulationRate();
    // The unit is trial 1 with a time limit of 100 s and a target of 5 people; setLevel(1) makes
    // it the running trial.
    mission()->setUnit({1, 100.0f, 5});
    mission()->setLevel(1);
    data().updatePopulation(2.0f);
    EXPECT_EQ(mission()->getPopulationCurrent(), 4u);
    EXPECT_FLOAT_EQ(mission()->getTimeCurrent(), 2.0f);
    // The first 2 s gave 4.24 people, so 4 are counted and the target of 5 is still open. This
    // step adds 4 more without being cut off at 5, and from then on both counters stand still.
    data().updatePopulation(2.0f);
    EXPECT_EQ(mission()->getPopulationCurrent(), 8u) << "counted while below the target";
    EXPECT_FLOAT_EQ(mission()->getTimeCurrent(), 2.0f) << "the target is reached: the trial's time stops";
    data().updatePopulation(2.0f);
    EXPECT_EQ(mission()->getPopulationCurrent(), 8u);
    EXPECT_FLOAT_EQ(mission()->getTimeCurrent(), 2.0f);
}

TEST_F(PopulationTest, FestivalsCountDownAndEnd)
{
    shrines()->setTime(1, 10.0f);
    shrines()->setRate(1, 2.0f);
    shrines()->setItem(1, 0, 5);
    shrines()->setTime(3, 100.0f);
    // The longest time is rounded to whole seconds and taken over all shrines, whether or not the
    // map holds them: shrine 3 is not placed in this world.
    EXPECT_EQ(data().getLongestShrineTime(), 100u);
    EXPECT_FALSE(data().updateFestivalTimes(4.0f));
    EXPECT_FLOAT_EQ(shrines()->getTime(1), 6.0f);
    // Shrine 1 goes from 10 to 6 to 0 s. Only the step on which a festival ends returns true, and
    // it clears that shrine's rate and items too, while shrine 3 just loses the 10 s.
    EXPECT_TRUE(data().updateFestivalTimes(6.0f));
    EXPECT_FLOAT_EQ(shrines()->getRate(1), 0.0f);
    EXPECT_EQ(shrines()->getItem(1, 0), 0u);
    EXPECT_FLOAT_EQ(shrines()->getTime(3), 90.0f);
}

TEST_F(PopulationTest, TimeAwayCountsAtMostEightHours)
{
    villages()->setLevel(1, 4);
    data().updatePopulationRate();
    // Without tutorial flag 9 no stamp is set. A stamp of 0 means that no time away is being
    // counted.
    data().startBackgroundPopulation();
    EXPECT_EQ(time()->getBgPopulationStart(), 0u) << "nothing before the basic tutorial";
    user()->setTutorialFlag(9, true);
    data().startBackgroundPopulation();
    EXPECT_EQ(time()->getBgPopulationStart(), mNow);
    mNow += 12 * 3600;
    // Map 2's rate (2.0 x 1.06) over 28800 s, truncated.
    const double rate = data().getMapPopulationRate(2);
    // Twelve hours are 43200 s but only 28800 are paid: about 28800 x 2.12 = 61056 people.
    EXPECT_EQ(data().collectBackgroundPopulation(), static_cast<unsigned>(28800.0 * rate));
    EXPECT_EQ(time()->getBgPopulationStart(), 0u);
    EXPECT_EQ(data().collectBackgroundPopulation(), 0u) << "the stamp is used up";

    data().startBackgroundPopulation();
    // Now the clock stands 100 s before the stamp. A plain unsigned difference would wrap to a
    // huge time and pay the full eight hours.
    mNow -= 100;
    EXPECT_EQ(data().collectBackgroundPopulation(), 0u) << "the clock went back";
}

TEST_F(PopulationTest, TimeAwayGrowsFasterDuringFestivalsAndEndsThem)
{
    user()->setTutorialFlag(9, true);
    villages()->setLevel(1, 4);
    shrines()->setTime(1, 1000.0f);
    shrines()->setRate(1, 1.5f);
    data().updatePopulationRate();
    data().startBackgroundPopulation();
    // The stamp also records when the longest festival will end, so that the collection can tell
    // festival time from the rest.
    EXPECT_EQ(time()->getBgShrineFinish(), mNow + 1000);
    mNow += 2000;
    // 2000 s at the map's rate, and 1.5 x the 1000 s of the festival, each truncated.
    const double rate = data().getMapPopulationRate(2);
    // Roughly 4240 + 3180 = 7420 people. The sum is built with the same truncations in the same
    // order, since 2.12 has no exact float value and a rounded constant could be off by one.
    const unsigned want =
        static_cast<unsigned>(2000.0 * rate) +
        static_cast<unsigned>(1.5 * static_cast<double>(static_cast<unsigned>(1000.0 * rate)));
    EXPECT_EQ(data().collectBackgroundPopulation(), want);
    EXPECT_FLOAT_EQ(shrines()->getTime(1), 0.0f);
    EXPECT_FLOAT_EQ(shrines()->getRate(1), 0.0f);
}

TEST_F(PopulationTest, RecoveryRates)
{
    // Map 3: no objects; its village share counts as complete.
    EXPECT_NEAR(data().getMapRecoveryRate(3), 0.3f, 1e-6);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            setGreen(3, x, y);
    // Turning all 1200 cells green lifts the map from 0.3 to 1.0, so greenery makes up 0.7 of the
    // recovery and the objects the other 0.3.
    EXPECT_FLOAT_EQ(data().getMapRecoveryRate(3), 1.0f);

    // Map 2 fully restored: town at 4, spot and shrine revived, all green.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            setGreen(2, x, y);
    villages()->setLevel(1, 4);
    data().getSavedataPowerSpot()->setEnabled(1, true);
    shrines()->setEnabled(1, true);
    EXPECT_FLOAT_EQ(data().getMapRecoveryRate(2), 1.0f);
    EXPECT_EQ(data().getVillageGrowthRate(2), 100u);
    // Losing the only shrine takes the recovery from 1.0 to 0.95: the shrine share is 0.05.
    shrines()->setEnabled(1, false);
    EXPECT_NEAR(data().getMapRecoveryRate(2), 0.95f, 1e-6);

    villages()->setLevel(1, 2);
    // Growth is the level against the top level 4, in percent: 2 of 4 is 50. A map without
    // villages gives 0 here, although its recovery rate treats the village share as complete.
    EXPECT_EQ(data().getVillageGrowthRate(2), 50u);
    EXPECT_EQ(data().getVillageGrowthRate(3), 0u);

    const auto total = data().getTotalRecoveryRate();
    const float sum =
        data().getMapRecoveryRate(1) + data().getMapRecoveryRate(2) + data().getMapRecoveryRate(3);
    // The pair holds the average over the three maps first and the plain sum second.
    EXPECT_NEAR(total.second, sum, 1e-6);
    EXPECT_NEAR(total.first, sum / 3, 1e-6);
    // At rank 1 the figure covers map 2 alone, at rank 5 it equals that of the whole world.
    user()->setRank(1);
    EXPECT_FLOAT_EQ(data().getRankRecoveryRate().first, data().getMapRecoveryRate(2));
    user()->setRank(5);
    EXPECT_FLOAT_EQ(data().getRankRecoveryRate().first, total.first);
}

TEST_F(PopulationTest, TrialPreparationAndEnd)
{
    villages()->setLevel(1, 4);
    data().prepareMission();
    for (uint32_t level = 1; level <= 2; ++level)
    {
        const CSavedataMission::Unit unit = mission()->getUnit(level);
        // The limit is drawn within 20% of 6 h or 3 h and cut down to a multiple of 600 s, hence
        // the 600 s of slack below. For level 1 that allows 16680 to 25920 s.
        const float base = level == 1 ? 21600.0f : 10800.0f;
        EXPECT_GE(unit.timelimit, 0.8f * base - 600.0f);
        EXPECT_LE(unit.timelimit, 1.2f * base);
        EXPECT_EQ(static_cast<uint64_t>(unit.timelimit) % 600, 0u);
        EXPECT_EQ(unit.populationnorm % 100, 0u);
        EXPECT_GT(unit.populationnorm, 0u);
    }
    EXPECT_TRUE(mission()->isPrepared());

    EXPECT_EQ(data().completeMission(), 0u) << "no trial runs";
    // Completing trial 2 pays 3, records finish 1 and uses up the preparation, so prepareMission()
    // has to run again before the next trial.
    mission()->setLevel(2);
    EXPECT_EQ(data().completeMission(), 3u);
    EXPECT_EQ(user()->getGoddess(), 3u);
    EXPECT_EQ(mission()->getFinish(), 1u);
    EXPECT_FALSE(mission()->isPrepared());

    data().prepareMission();
    mission()->setLevel(1);
    // A failed trial ends with level 0 and finish 2, and the 3 earned before are neither raised
    // nor taken back.
    data().failMission();
    EXPECT_EQ(mission()->getLevel(), 0u);
    EXPECT_EQ(mission()->getFinish(), 2u);
    EXPECT_EQ(user()->getGoddess(), 3u);
}

} // namespace
