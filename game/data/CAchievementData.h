#pragma once

#include <cstdint>
#include <string>

// The title conditions of the achievement table ("条件"); a row's number is converted where it is read.
// The row's value is the threshold unless said otherwise.
enum class AchievementCondition : unsigned
{
    kNone = 0,
    kRank = 1,               // 等级
    kOfferings = 2,          // 祭祀次数
    kCombos = 3,             // 组合种类: festivals discovered
    kFevers = 4,             // FEVER次数
    kAbility = 5,            // 能力解放: the value is the upgrade's id
    kAllAbilities = 6,       // 能力全解放
    kItemCategory = 7,       // 获得所有种类: every item of the value's category got
    kItemBook = 8,           // 完成图鉴: percent of the item book
    kOrders = 9,             // 救援次数: villagers' orders given
    kEvents = 10,            // 事件次数
    kQuest = 11,             // 委托: the value is the quest's id
    kRocks = 12,             // 破坏岩石
    kMagma = 13,             // 破坏岩浆
    kIce = 14,               // 破坏冰块
    kMissions = 15,          // 任务次数
    kTreasures = 16,         // 宝箱次数
    kGreetings = 17,         // 问候次数
    kAllBonuses = 18,        // 完成奖励: every item's bonus taken
    kPopulation = 19,        // 人口
    kEarlyStrengthened = 20, // 马上超再生: strengthened greening unlocked at the first greening level
};

// One title: a milestone with its condition and reward.
class CAchievementData
{
public:
    virtual ~CAchievementData() = default;

    unsigned id = 0;
    std::string name = "invalid";
    // How the list shows it before it is earned: 1 name hidden, 2 with description and progress,
    // 3 not at all (a special title).
    unsigned display = 0;
    AchievementCondition type = AchievementCondition::kNone;
    // Threshold or argument of the condition; 64 bits for the population titles.
    uint64_t value = 0;
    unsigned reward = 0;
    std::string text = "invalid";
};
