/*
 * Answers balance questions from constant tables, threshold ladders and small formulas, keeping no
 * state of its own. Table lookups go through clampedAt, so a too-large index gives the last entry.
 * Gimmick costs come from the gimmick rows instead, and getLevelFromExp builds on getLevelUpExp,
 * so both agree on what a level needs.
 */
#include "game/data/CDatabaseGameParameter.h"

#include "game/data/CGimmickRow.h"

#include <algorithm>

namespace
{

// Indexed by rank; the closing 0 in this table and the next is entry 10, which clamping also
// returns for higher ranks.
const uint64_t kRankUpPopulation[] = {500,      80000,    400000,    1500000,   4000000, 10000000,
                                      20000000, 50000000, 100000000, 300000000, 0};
const float kRankUpRecoveryRate[] = {0.4f, 0.5f, 0.5f, 0.6f, 0.6f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.0f};
const unsigned kMapOpenRank[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
const unsigned kStaminaMaxBonus[] = {0, 5, 5, 5, 5, 6, 6, 6, 6, 10};
const unsigned kTempleItemCapacity[] = {20, 40, 60, 120, 180, 240, 300};
const char* const kAreaNames[] = {"",         "南西地区", "南地区",   "南东地区", "西地区",
                                  "中央地区", "东地区",   "北西地区", "北地区",   "北东地区"};
const unsigned kWingPackAmount[] = {100, 600, 1400, 3000};
const unsigned kWingPackBonus[] = {0, 100, 400, 1000};

template <class T, size_t N> const T& clampedAt(const T (&table)[N], unsigned index)
{
    return table[std::min<size_t>(index, N - 1)];
}

} // namespace

uint64_t CDatabaseGameParameter::getRankUpPopulation(unsigned rank) const
{
    return clampedAt(kRankUpPopulation, rank);
}

float CDatabaseGameParameter::getRankUpRecoveryRate(unsigned rank) const
{
    return clampedAt(kRankUpRecoveryRate, rank);
}

unsigned CDatabaseGameParameter::getLevelUpGp(unsigned level) const
{
    // Level 0 counts as 1 and so grants nothing; anything above 50 grants 20, as 50 does.
    level = std::clamp(level, 1u, kMaxLevel);
    if (level == 1)
    {
        return 0;
    }
    if (level <= 9)
    {
        return 3;
    }
    if (level <= 17)
    {
        return 4;
    }
    if (level <= 22)
    {
        return 5;
    }
    if (level <= 26)
    {
        return 6;
    }
    if (level <= 30)
    {
        return 7;
    }
    if (level <= 34)
    {
        return 8;
    }
    if (level <= 38)
    {
        return 9;
    }
    if (level <= 42)
    {
        return 10;
    }
    if (level <= 46)
    {
        return 14;
    }
    if (level == 47)
    {
        return 16;
    }
    if (level <= 49)
    {
        return 18;
    }
    return 20;
}

unsigned CDatabaseGameParameter::getMapOpenRank(unsigned map, bool cleared) const
{
    return cleared ? 0 : clampedAt(kMapOpenRank, map);
}

unsigned CDatabaseGameParameter::getGimmickStaminaCost(unsigned type) const
{
    const CGimmickRow* row = gimmickrows::find(type);
    return row != nullptr ? row->staminaCost : 0;
}

unsigned CDatabaseGameParameter::getStaminaMaxBonus(unsigned level) const
{
    return clampedAt(kStaminaMaxBonus, level);
}

unsigned CDatabaseGameParameter::getTempleItemCapacity(unsigned level) const
{
    return clampedAt(kTempleItemCapacity, level);
}

float CDatabaseGameParameter::getVisitorIntervalReduction(uint64_t population) const
{
    // Tested from the highest bound down, so the first hit decides: 2500000 fails the tests down
    // to 10000000, passes 1000000 and gives 1.2.
    if (population >= 1000000000ull)
    {
        return 3.0f;
    }
    if (population >= 100000000ull)
    {
        return 2.0f;
    }
    if (population >= 10000000ull)
    {
        return 1.5f;
    }
    if (population >= 1000000ull)
    {
        return 1.2f;
    }
    if (population >= 100000ull)
    {
        return 1.0f;
    }
    if (population >= 10000ull)
    {
        return 0.5f;
    }
    if (population >= 1000ull)
    {
        return 0.2f;
    }
    return 0.0f;
}

std::string CDatabaseGameParameter::getAreaName(unsigned map) const
{
    return clampedAt(kAreaNames, map);
}

unsigned CDatabaseGameParameter::getWingPackAmount(ShopWingKind kind) const
{
    // Both bounds are checked because the enum is int-based and can hold a negative or larger
    // number, which must not index the table.
    return kind >= 0 && kind < ShopWingKindCount ? kWingPackAmount[kind] : 3000;
}

unsigned CDatabaseGameParameter::getWingPackBonus(ShopWingKind kind) const
{
    return kind >= 0 && kind < ShopWingKindCount ? kWingPackBonus[kind] : 1000;
}

unsigned CDatabaseGameParameter::getLevelUpExp(unsigned level) const
{
    static const unsigned kFirstNeeds[] = {8,   20,  60,  70,  80,  90,  100, 110,
                                           120, 140, 180, 220, 260, 300, 340, 400};
    const unsigned listed = sizeof(kFirstNeeds) / sizeof(kFirstNeeds[0]);
    if (level == 0 || level >= kMaxLevel)
    {
        return 0;
    }
    if (level <= listed)
    {
        return kFirstNeeds[level - 1];
    }
    // Past the 16 listed needs, each level asks 60 more than the one before: level 17 needs 460,
    // level 49 needs 400 + 60 * 33 = 2380.
    return kFirstNeeds[listed - 1] + 60 * (level - listed);
}

CLevelInfo CDatabaseGameParameter::getLevelFromExp(unsigned totalExp) const
{
    CLevelInfo info;
    unsigned remaining = totalExp;
    // Pays for one level at a time: a total of 100 drops to 92, 72 and 12 after the needs 8, 20
    // and 60, giving level 4 with 12 of 70. The level bound must stay, since the need at the top
    // is 0 and the loop would never end.
    while (info.level < kMaxLevel && remaining >= getLevelUpExp(info.level))
    {
        remaining -= getLevelUpExp(info.level);
        ++info.level;
    }
    if (info.level == kMaxLevel)
    {
        // Experience beyond the top level is dropped.
        return {kMaxLevel, 0, 0};
    }
    info.exp = remaining;
    info.nextExp = getLevelUpExp(info.level);
    return info;
}
