/*
 * Pins the game's balance numbers: levels, ranks, map and gimmick costs, stamina, temple capacity,
 * visitor intervals, area names and store packs. Cases sit on both sides of a step where a value
 * changes, so a boundary moved by one shows up. Many also go outside the valid range, because the
 * getters differ there: some return 0 and others hold their last value.
 */
#include "game/data/CDatabaseGameParameter.h"

#include <gtest/gtest.h>

namespace
{

// Shared by all the tests, which works because it is const and no test can alter it for another.
const CDatabaseGameParameter parameters;

TEST(GameParameter, LevelFromExperience)
{
    // The total is used up level by level: 28 pays 8 for level 1 and 20 for level 2, which leaves
    // 0 towards the 60 of level 3. At level 50 both exp and nextExp are 0, however large the total
    // is.
    const struct
    {
        unsigned total, level, exp, next;
    } cases[] = {
        {0, 1, 0, 8},
        {7, 1, 7, 8},
        {8, 2, 0, 20},
        {27, 2, 19, 20},
        {28, 3, 0, 60},
        {2498, 17, 0, 460},
        {49357, 49, 2379, 2380},
        {49358, 50, 0, 0},
        {4000000000u, 50, 0, 0},
    };
    for (const auto& c : cases)
    {
        const CLevelInfo info = parameters.getLevelFromExp(c.total);
        EXPECT_EQ(info.level, c.level) << c.total;
        EXPECT_EQ(info.exp, c.exp) << c.total;
        EXPECT_EQ(info.nextExp, c.next) << c.total;
    }
    // Adding the cost of levels 1 to 49 must give 49358, the total at which the cases above first
    // reach level 50. This ties getLevelUpExp to getLevelFromExp.
    unsigned sum = 0;
    for (unsigned level = 1; level < 50; ++level)
    {
        sum += parameters.getLevelUpExp(level);
    }
    EXPECT_EQ(sum, 49358u);
}

TEST(GameParameter, RankThresholdsStopAtRankTen)
{
    EXPECT_EQ(parameters.getRankUpPopulation(0), 500u);
    EXPECT_EQ(parameters.getRankUpPopulation(9), 300000000u);
    EXPECT_FLOAT_EQ(parameters.getRankUpRecoveryRate(0), 0.4f);
    EXPECT_FLOAT_EQ(parameters.getRankUpRecoveryRate(9), 1.0f);
    // Ranks count from 0, so 9 is the last with an entry and 10 is the first outside. 4000000000
    // would turn negative if it were converted to a signed 32-bit int.
    for (unsigned rank : {10u, 99u, 4000000000u})
    {
        EXPECT_EQ(parameters.getRankUpPopulation(rank), 0u);
        EXPECT_EQ(parameters.getRankUpRecoveryRate(rank), 0.0f);
    }
}

TEST(GameParameter, LevelUpGpByBand)
{
    // Pairs of level and GP, mostly at the edges of a band: 10 and 17 both give 4, and 18 starts
    // the band of 5.
    const unsigned cases[][2] = {{0, 0},   {1, 0},   {2, 3},   {9, 3},   {10, 4},  {17, 4},  {18, 5},
                                 {22, 5},  {23, 6},  {27, 7},  {31, 8},  {35, 9},  {39, 10}, {42, 10},
                                 {43, 14}, {46, 14}, {47, 16}, {48, 18}, {49, 18}, {50, 20}, {51, 20}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(parameters.getLevelUpGp(c[0]), c[1]) << c[0];
    }
}

TEST(GameParameter, MapOpenRankAndGimmickCosts)
{
    EXPECT_EQ(parameters.getMapOpenRank(0, false), 0u);
    EXPECT_EQ(parameters.getMapOpenRank(1, false), 0u);
    // The rank needed is the map number less one, held at 8 from map 9 on, so 12 gives the same as
    // 9. Map 0 gives 0 and must not wrap around.
    EXPECT_EQ(parameters.getMapOpenRank(5, false), 4u);
    EXPECT_EQ(parameters.getMapOpenRank(9, false), 8u);
    EXPECT_EQ(parameters.getMapOpenRank(5, true), 0u);
    EXPECT_EQ(parameters.getMapOpenRank(12, false), 8u);

    // Indexed by gimmick type. Type 0 and types past the table cost nothing.
    const unsigned costs[] = {0, 3, 12, 9, 18, 6, 15, 0, 0};
    for (unsigned type = 0; type < 9; ++type)
    {
        EXPECT_EQ(parameters.getGimmickStaminaCost(type), costs[type]) << type;
    }
    EXPECT_EQ(parameters.getGimmickStaminaCost(4000000000u), 0u);
    EXPECT_EQ(parameters.getGreenExp(), 1u);
    // Both experience samples are three times the argument: 10 gives 30 and 12 gives 36.
    EXPECT_EQ(parameters.getRecoverExp(10), 30u);
    EXPECT_EQ(parameters.getGimmickExp(12), 36u);
}

TEST(GameParameter, StaminaAndTempleTables)
{
    const unsigned bonus[] = {0, 5, 5, 5, 5, 6, 6, 6, 6, 10, 10};
    for (unsigned level = 0; level < 11; ++level)
    {
        EXPECT_EQ(parameters.getStaminaMaxBonus(level), bonus[level]) << level;
    }
    // The last two entries are equal because a level past the top keeps the highest capacity,
    // unlike the rank getters, which fall to 0.
    const unsigned capacity[] = {20, 40, 60, 120, 180, 240, 300, 300};
    for (unsigned level = 0; level < 8; ++level)
    {
        EXPECT_EQ(parameters.getTempleItemCapacity(level), capacity[level]) << level;
    }
}

TEST(GameParameter, VisitorIntervalReductionByPopulationBand)
{
    // A band includes its lower edge: 999 still gives 0, while 1000 gives 0.2. The largest 64-bit
    // value shows that the top band has no upper end.
    const struct
    {
        uint64_t population;
        float reduction;
    } cases[] = {
        {0, 0.0f},         {999, 0.0f},        {1000, 0.2f},       {9999, 0.2f},     {10000, 0.5f},
        {99999, 0.5f},     {100000, 1.0f},     {1000000, 1.2f},    {10000000, 1.5f}, {100000000, 2.0f},
        {999999999, 2.0f}, {1000000000, 3.0f}, {UINT64_MAX, 3.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(parameters.getVisitorIntervalReduction(c.population), c.reduction) << c.population;
    }
}

TEST(GameParameter, AreaNamesAndStorePacks)
{
    // Area 0 has an empty name, but numbers above 9 repeat the name of area 9.
    EXPECT_EQ(parameters.getAreaName(0), "");
    EXPECT_EQ(parameters.getAreaName(1), "南西地区");
    EXPECT_EQ(parameters.getAreaName(5), "中央地区");
    EXPECT_EQ(parameters.getAreaName(9), "北东地区");
    EXPECT_EQ(parameters.getAreaName(12), "北东地区");

    const unsigned amounts[] = {100, 600, 1400, 3000};
    const unsigned bonuses[] = {0, 100, 400, 1000};
    for (int kind = 0; kind < 4; ++kind)
    {
        EXPECT_EQ(parameters.getWingPackAmount(static_cast<ShopWingKind>(kind)), amounts[kind]);
        EXPECT_EQ(parameters.getWingPackBonus(static_cast<ShopWingKind>(kind)), bonuses[kind]);
    }
    // Kinds outside 0 to 3, negative ones included, get the figures of the last pack, so the cast
    // value must be checked before it is used as an index.
    for (int kind : {4, -1, 100})
    {
        EXPECT_EQ(parameters.getWingPackAmount(static_cast<ShopWingKind>(kind)), 3000u);
        EXPECT_EQ(parameters.getWingPackBonus(static_cast<ShopWingKind>(kind)), 1000u);
    }
}

} // namespace
