/*
 * Checks the rules by which the player grows: levels from experience, stamina and its refill,
 * upgrades bought with GP, and feathers held in the wing counter. Each test starts in a new world
 * of one map, sets the counters it needs directly, calls a rule on data() and reads the counters
 * back. Where a rule can refuse, the test also checks that the refusal leaves the counters as they
 * were. The steps within a test build on each other, so moving one changes the numbers expected
 * after it.
 */
#include "RulesTestSupport.h"

#include <cmath>

namespace
{

using savedatatest::RulesFixture;

class GrowthTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(1);
    }
};

TEST_F(GrowthTest, ExperienceGrantsEveryLevelsGpAndRefillsOnce)
{
    user()->setStaminaMax(20);
    user()->setStamina(4);
    // Level 2 needs 8, level 3 another 20.
    EXPECT_FALSE(data().addExp(7));
    EXPECT_EQ(user()->getGp(), 0u);
    EXPECT_EQ(user()->getStamina(), 4u);

    // 7 + 23 = 30 points pass both thresholds (8, then 8 + 20 = 28) in one call, so each level
    // crossed must pay its 3 GP, not just the last. Stamina goes from 4 to exactly the maximum.
    EXPECT_TRUE(data().addExp(23));
    EXPECT_EQ(data().getLevelInfo().level, 3u);
    EXPECT_EQ(user()->getGp(), 6u) << "3 GP for level 2 and 3 for level 3";
    EXPECT_EQ(user()->getStamina(), 20u);
}

TEST_F(GrowthTest, RefillPriceAndTimeToFull)
{
    struct Case
    {
        // The time is 0 when full, otherwise 20 for the point under way plus 60 for each further
        // missing point: 6 of 10 lacks four, so 20 + 3 * 60 = 200. One feather covers up to three
        // missing points, rounded up, so 4 missing cost 2 and 7 cost 3.
        uint32_t stamina, feathers, fullTime;
    };
    // Ten maximum, "heal" 20, interval 60.
    const Case cases[] = {{9, 1, 20}, {6, 2, 200}, {3, 3, 380}, {7, 1, 140}, {10, 0, 0}};
    user()->setStaminaMax(10);
    time()->setHeal(20);
    for (const Case& c : cases)
    {
        user()->setStamina(c.stamina);
        EXPECT_EQ(data().getStaminaHealAmount(), c.feathers) << c.stamina;
        EXPECT_EQ(data().getStaminaFullTime(), c.fullTime) << c.stamina;
    }
    // The ability shortens the interval from 60 to 45 but not the 20 already running: three
    // missing points now take 110 instead of 140.
    unlockKind(AbilityKind::kStaminaHeal, 3);
    user()->setStamina(7);
    EXPECT_EQ(data().getStaminaFullTime(), 20u + 45u * 2u);
}

TEST_F(GrowthTest, HealingChecksTheFeathersWhenItIsTaken)
{
    user()->setStaminaMax(10);
    user()->setStamina(3);
    user()->setWing(2);
    EXPECT_FALSE(data().healStamina()) << "3 feathers needed";
    EXPECT_EQ(user()->getWing(), 2u);
    EXPECT_EQ(user()->getStamina(), 3u);
    user()->setWing(5);
    EXPECT_TRUE(data().healStamina());
    EXPECT_EQ(user()->getWing(), 2u);
    EXPECT_EQ(user()->getStamina(), 10u);
    EXPECT_FALSE(data().healStamina()) << "full: nothing to pay for";
    EXPECT_EQ(user()->getWing(), 2u);
}

TEST_F(GrowthTest, StaminaIsSpentOnlyWhenItCoversTheWholeCost)
{
    user()->setStaminaMax(10);
    user()->setStamina(3);
    EXPECT_TRUE(data().canSpendStamina(3));
    EXPECT_FALSE(data().canSpendStamina(4));
    EXPECT_FALSE(data().spendStamina(4));
    EXPECT_EQ(user()->getStamina(), 3u) << "a refused cost takes nothing";
    EXPECT_TRUE(data().spendStamina(3));
    EXPECT_EQ(user()->getStamina(), 0u);
    EXPECT_TRUE(data().canSpendStamina(0)) << "a free action needs no stamina";
    EXPECT_FALSE(data().canSpendStamina(1));
}

TEST_F(GrowthTest, UnlockingTakesGpAndAStaminaUpgradeRaisesBoth)
{
    // 10 GP less 9 leaves 1. The bonus is added to the current stamina as well as to the maximum,
    // so both go from 10 to 16.
    user()->setGp(10);
    // Upgrade 28: stamina level 5, cost 9, bonus 6.
    data().unlockUpgrade(28);
    EXPECT_EQ(user()->getGp(), 1u);
    EXPECT_EQ(user()->getStaminaMax(), 16u);
    EXPECT_EQ(user()->getStamina(), 16u);
    EXPECT_TRUE(data().getSavedataUpgrade()->isVisible(28));
    EXPECT_FALSE(data().getSavedataUpgrade()->isNew(28));
    // The price is the caller's to check: GP stops at 0.
    data().unlockUpgrade(32);
    // The upgrade is unlocked although only 1 GP was left, which is why the count below is 2 (28
    // and 32). The counter is unsigned, so without the stop at 0 it would wrap to a huge value.
    EXPECT_EQ(user()->getGp(), 0u);
    // An id without a row changes nothing.
    data().unlockUpgrade(9999);
    EXPECT_EQ(data().getUnlockedUpgrades().size(), 2u);
}

TEST_F(GrowthTest, AvailableUpgradesNeedRankPreconditionAndRuins)
{
    // Asks for the list anew on each call, so it shows the effect of whatever was set since the
    // last check.
    const auto available = [this](unsigned id)
    {
        for (const CUpgradeData& row : data().getAvailableUpgrades())
        {
            if (row.id == id)
                return true;
        }
        return false;
    };
    // 2 (land Lv.2) needs 1; 10 (shrine) needs rank 1 and 8.
    EXPECT_FALSE(available(2));
    data().getSavedataUpgrade()->setVisible(1, true);
    EXPECT_TRUE(available(2));
    data().getSavedataUpgrade()->setVisible(8, true);
    EXPECT_FALSE(available(10)) << "rank 0";
    user()->setRank(1);
    EXPECT_TRUE(available(10));
    // 12 (big rock, kind 6, level 1) waits for a revived ruin of that ability.
    EXPECT_FALSE(available(12));
    EXPECT_FALSE(data().hasAvailableUpgrade(AbilityKind::kBreakBigRock));
    data().getSavedataPowerSpot()->setEnabled(1, true);
    EXPECT_TRUE(available(12));
    EXPECT_TRUE(data().hasAvailableUpgrade(AbilityKind::kBreakBigRock));
    EXPECT_TRUE(data().hasNewAvailableUpgrade());
}

TEST_F(GrowthTest, OutsideAmountsAreClampedAndCapsRefuseRatherThanCut)
{
    const std::pair<double, unsigned> cases[] = {{-5.0, 0},      {0.0, 0},     {2.9, 2}, {50.0, 50},
                                                 {9999.0, 9999}, {1e12, 9999}, {NAN, 0}, {INFINITY, 9999}};
    // In C++ converting NaN, or a double outside the target's range, to an integer is undefined,
    // so the limits must be applied before the conversion. Fractions are dropped: 2.9 gives 2.
    for (const auto& [amount, want] : cases)
    {
        EXPECT_EQ(CSavedataUtility::clampOutsideAmount(amount), want) << amount;
    }
    // 9990 + 52 would be 10042, above the cap of 9999, so the whole amount is refused instead of
    // crediting the 9 that fit. Exactly 9 is accepted.
    user()->setWing(9990);
    EXPECT_FALSE(data().addOutsideWing(52.0));
    EXPECT_EQ(user()->getWing(), 9990u);
    EXPECT_TRUE(data().addOutsideWing(9.0));
    EXPECT_EQ(user()->getWing(), 9999u);
    EXPECT_FALSE(data().spendWing(10000));
    EXPECT_TRUE(data().spendWing(9999));
    EXPECT_EQ(user()->getWing(), 0u);
}

TEST_F(GrowthTest, WhatMayBeSpentIsWhatSpendingTakes)
{
    struct Case
    {
        unsigned held;
        unsigned amount;
        bool spent;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {5, 5, true}, {5, 6, false}, {9999, 10000, false}};
    for (const Case& c : cases)
    {
        user()->setWing(c.held);
        // Asked before spending, as spending changes what is held; both calls must give the same
        // answer for the same amount.
        EXPECT_EQ(data().canSpendWing(c.amount), c.spent) << c.held << " " << c.amount;
        EXPECT_EQ(user()->getWing(), c.held) << "asking spends nothing";
        EXPECT_EQ(data().spendWing(c.amount), c.spent) << c.held << " " << c.amount;
        EXPECT_EQ(user()->getWing(), c.spent ? c.held - c.amount : c.held);
    }
}

TEST_F(GrowthTest, FixedValues)
{
    EXPECT_EQ(CSavedataUtility::getListenWingCost(), 10u);
    EXPECT_FLOAT_EQ(CSavedataUtility::getChargeStepTime(), 0.3f);
    data().getSavedataConfig()->setAd(true);
    EXPECT_FLOAT_EQ(data().getAdBannerHeight(), 100.0f);
    data().getSavedataConfig()->setAd(false);
    EXPECT_FLOAT_EQ(data().getAdBannerHeight(), 0.0f);
    EXPECT_FALSE(data().canReviveVillage());
    EXPECT_FALSE(data().canGreet());
    unlockKind(AbilityKind::kReviveVillage, 1);
    unlockKind(AbilityKind::kGreet, 1);
    EXPECT_TRUE(data().canReviveVillage());
    EXPECT_TRUE(data().canGreet());
}

} // namespace
