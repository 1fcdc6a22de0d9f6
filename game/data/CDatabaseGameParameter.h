#pragma once

#include <cstdint>
#include <string>

// A store pack of angel feathers; values outside 0 to 3 name no pack.
enum ShopWingKind : int
{
    ShopWingPack1 = 0,
    ShopWingPack2 = 1,
    ShopWingPack3 = 2,
    ShopWingPack4 = 3,
    ShopWingKindCount = 4,
};

// The god level for a total of experience.
struct CLevelInfo
{
    unsigned level = 1;
    // Experience gained inside the level.
    unsigned exp = 0;
    // Experience the level needs; 0 at the top level.
    unsigned nextExp = 0;
};

// The balance constants kept in code: pure lookups in fixed tables, clamped as each says.
class CDatabaseGameParameter
{
public:
    virtual ~CDatabaseGameParameter() = default;

    static constexpr unsigned kMaxLevel = 50;

    // Population needed to leave the rank; 0 from rank 10.
    uint64_t getRankUpPopulation(unsigned rank) const;
    // Recovery rate needed to leave the rank; 0 from rank 10.
    float getRankUpRecoveryRate(unsigned rank) const;
    // GP granted on reaching the level (limited to 1 to 50).
    unsigned getLevelUpGp(unsigned level) const;
    // Rank needed to enter the map: map n needs n - 1, map 0 and 1 none, every map none once cleared.
    // Numbers above 9 count as 9.
    unsigned getMapOpenRank(unsigned map, bool cleared) const;
    // Stamina to clear a gimmick of the type (its row's); 0 for a type without a row.
    unsigned getGimmickStaminaCost(unsigned type) const;
    unsigned getGreenExp() const { return 1; }
    // Experience for reviving a village, town, ruin or shrine.
    unsigned getRecoverExp(unsigned staminaCost) const { return 3 * staminaCost; }
    unsigned getGimmickExp(unsigned staminaCost) const { return 3 * staminaCost; }
    // Maximum-stamina gain of a stamina upgrade level (limited to 9).
    unsigned getStaminaMaxBonus(unsigned level) const;
    // Offering slots on the temple table at a table level (limited to 6).
    unsigned getTempleItemCapacity(unsigned level) const;
    // Seconds taken off the longest visitor interval, by population band.
    float getVisitorIntervalReduction(uint64_t population) const;
    // The area's name (map number limited to 9; empty for 0).
    std::string getAreaName(unsigned map) const;
    // Feathers of a store pack; 3000 for anything else.
    unsigned getWingPackAmount(ShopWingKind kind) const;
    // The bonus part of those feathers; 1000 for anything else.
    unsigned getWingPackBonus(ShopWingKind kind) const;
    // Level 1 to 50 from the total experience; (50, 0, 0) from 49358 on.
    CLevelInfo getLevelFromExp(unsigned totalExp) const;
    // Experience needed to go from a level to the next; 0 at the top level and for 0.
    unsigned getLevelUpExp(unsigned level) const;
};
