#pragma once

#include <cstdint>

// The ability kinds of the upgrade table ("種類ID"), which the ruins table names too: every level of an
// ability is an upgrade row of its kind. The table's numbers, converted where a row is read. kNone is no
// ability (a gimmick that needs none).
enum class AbilityKind : uint32_t
{
    kNone = 0,
    // 绿化: the charge levels of greening.
    kGreening = 1,
    kReviveVillage = 2,
    kRevivePowerSpot = 3,
    kReviveShrine = 4,
    kBreakRock = 5,
    kBreakBigRock = 6,
    kBreakMagma = 7,
    kBreakBigMagma = 8,
    kBreakIce = 9,
    kBreakBigIce = 10,
    // 桌子的大小: the temple table's size.
    kTableSize = 11,
    kStaminaMax = 12,
    // 恢复速度: stamina recovery.
    kStaminaHeal = 13,
    // 参拜速度: how often visitors come to the temple.
    kVisitors = 14,
    // 稀有频率: how often rare visitors come.
    kRareVisitors = 15,
    // 助人为乐: the villagers' order slots.
    kOrders = 16,
    kFever = 17,
    kGreet = 18,
    kTreasureFinder = 19,
    // 后退: the temple player takes no recoil.
    kNoRecoil = 20,
    kDance = 21,
    // 再生强化: the strengthened greening search.
    kStrengthened = 22,
};
